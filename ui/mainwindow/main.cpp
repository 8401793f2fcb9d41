#include "ui/mainwindow/keyvaleapplication.h"
#include "ui/mainwindow/tform1.h"

int main(int argc, char** argv) {
    keyvale::KeyvaleApplication app(argc, argv);
    app.installTranslations();
    keyvale::TForm1 form(QCoreApplication::applicationDirPath());
    form.show();
    const int rc = app.exec();
    form.shutDown();
    return rc;
}
