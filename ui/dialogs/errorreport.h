// The one way an unexpected error reaches the user: a modal box with its text.
#pragma once

#include <exception>

class QWidget;

namespace keyvale {

void reportError(QWidget* parent, const std::exception& error);

// The one message for a card file that cannot be opened: a wrong password or a
// damaged file.
void reportCardFileError(QWidget* parent);

} // namespace keyvale
