#include "ui/mainwindow/keyvaleapplication.h"

#include "ui/dialogs/errorreport.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

#include <stdexcept>

namespace keyvale {

KeyvaleApplication::KeyvaleApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Keyvale"));
    // Qt's own file dialog keeps its history, the card file's folder included,
    // in QtProject.conf under the user's configuration. The program keeps no
    // Qt settings of its own, so they are sent where nothing can be written.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
}

bool KeyvaleApplication::notify(QObject* receiver, QEvent* event) {
    // Exceptions must not cross Qt's event loop: they end here.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        reportError(activeModalWidget() ? activeModalWidget() : activeWindow(), e);
    } catch (...) {
        reportError(activeModalWidget() ? activeModalWidget() : activeWindow(),
                    std::runtime_error("Неизвестная ошибка"));
    }
    return true;
}

void KeyvaleApplication::installTranslations() {
    auto* translator = new QTranslator(this);
    if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    else
        delete translator;
}

} // namespace keyvale
