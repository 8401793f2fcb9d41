// The one way an unexpected error reaches the user: a modal box with its text.
#pragma once

#include <exception>

class QString;
class QWidget;

namespace keyvale {

void reportError(QWidget* parent, const std::exception& error);

// Runs a handler's work. An error it throws ends the work at the failing step
// and is reported; the program goes on. True when the work ran to its end.
template <class Work> bool reportingErrors(QWidget* parent, Work&& work) {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        reportError(parent, e);
        return false;
    }
}

// A box "Ошибка" with the error icon and this text.
void reportProblem(QWidget* parent, const QString& text);

// The one message for a card file that cannot be opened: a wrong password or a
// damaged file.
void reportCardFileError(QWidget* parent);

} // namespace keyvale
