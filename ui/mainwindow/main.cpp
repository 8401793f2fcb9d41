#include "ui/mainwindow/keyvaleapplication.h"
#include "ui/mainwindow/tform1.h"

#include <QIcon>

int main(int argc, char** argv) {
    keyvale::KeyvaleApplication app(argc, argv);
    app.installTranslations();
    app.setWindowIcon(QIcon(QStringLiteral(":/keyvale.png")));
    keyvale::TForm1 form(QCoreApplication::applicationDirPath());
    form.show();
    const int rc = app.exec();
    form.shutDown();
    return rc;
}
