// The application object: every error that escapes an event handler is shown
// to the user, and the program goes on.
#pragma once

#include <QApplication>

namespace keyvale {

class KeyvaleApplication : public QApplication {
public:
    KeyvaleApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Qt's own Russian texts for standard buttons and dialogs, when installed.
    void installTranslations();
};

} // namespace keyvale
