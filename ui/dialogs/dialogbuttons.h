// The OK and cancel buttons of the program's dialogs.
#pragma once

class QDialog;
class QPushButton;

namespace keyvale {

struct DialogButtons {
    QPushButton* ok;     // "BitBtn1"
    QPushButton* cancel; // "BitBtn2"
};

// "OK" with the style's OK glyph, the default button (Enter); the platform's own
// cancel caption and glyph, which closes the dialog with Cancel (Escape). What
// OK does is the dialog's to connect.
DialogButtons okCancelButtons(QDialog* dialog);

} // namespace keyvale
