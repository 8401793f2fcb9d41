/*
 * Starts the program. Core dumps are turned off, then come the application, its translations and
 * its icon, and then the settings and card folders are found; if that throws, the error is shown
 * and the run exits with 1. The window is built and started up, shown unless a termination signal
 * came during start-up, and shut down explicitly after the event loop ends.
 */
#include "cardstore/coredump.h"
#include "settings/places.h"
#include "ui/dialogs/errorreport.h"
#include "ui/mainwindow/keyvaleapplication.h"
#include "ui/mainwindow/terminationsignals.h"
#include "ui/mainwindow/tform1.h"

#include <QIcon>
#include <QSessionManager>

#include <exception>

int main(int argc, char** argv) {
    keyvale::disableCoreDumps();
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

    // A signal may come while start-up still asks for the password: then the
    // run ends there, having opened nothing.
    keyvale::TerminationSignals terminationSignals;
    keyvale::TForm1* window = nullptr;
    bool terminated = false;
    QObject::connect(&terminationSignals, &keyvale::TerminationSignals::received, [&] {
        terminated = true;
        if (window)
            window->terminate();
        else
            QCoreApplication::quit();
    });

    keyvale::TForm1 form(QString::fromStdString(places.settingsDir),
                         QString::fromStdString(places.cardDir));
    form.startUp();
    // Set only after startUp returns, so a signal during start-up quits the application rather
    // than calling terminate on a half-started form.
    window = &form;
#ifndef QT_NO_SESSIONMANAGER
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form,
                     [&form](QSessionManager&) { form.commitData(); });
#endif
    if (terminated) return 0;
    form.show();
    const int rc = app.exec();
    // Returns at once if closing the window already ran the shut-down, since shutDown checks and
    // clears destroyAttached_.
    form.shutDown();
    return rc;
}
