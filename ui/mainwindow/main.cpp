#include "cardstore/coredump.h"
#include "ui/mainwindow/keyvaleapplication.h"
#include "ui/mainwindow/terminationsignals.h"
#include "ui/mainwindow/tform1.h"

#include <QIcon>
#include <QSessionManager>

int main(int argc, char** argv) {
    keyvale::disableCoreDumps();
    keyvale::KeyvaleApplication app(argc, argv);
    app.installTranslations();
    app.setWindowIcon(QIcon(QStringLiteral(":/keyvale.png")));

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

    keyvale::TForm1 form(QCoreApplication::applicationDirPath());
    window = &form;
#ifndef QT_NO_SESSIONMANAGER
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form,
                     [&form](QSessionManager&) { form.commitData(); });
#endif
    if (terminated) return 0;
    form.show();
    const int rc = app.exec();
    form.shutDown();
    return rc;
}
