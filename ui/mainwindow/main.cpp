#include "settings/places.h"
#include "ui/dialogs/errorreport.h"
#include "ui/mainwindow/keyvaleapplication.h"
#include "ui/mainwindow/tform1.h"

#include <QIcon>

#include <exception>

int main(int argc, char** argv) {
    keyvale::KeyvaleApplication app(argc, argv);
    app.installTranslations();
    app.setWindowIcon(QIcon(QStringLiteral(":/keyvale.png")));
    keyvale::Places places;
    try {
        places = keyvale::findPlaces(QCoreApplication::applicationDirPath().toStdString());
    } catch (const std::exception& e) {
        keyvale::reportError(nullptr, e);
        return 1;
    }
    keyvale::TForm1 form(QString::fromStdString(places.settingsDir),
                         QString::fromStdString(places.cardDir));
    form.show();
    const int rc = app.exec();
    form.shutDown();
    return rc;
}
