#include "ui/mainwindow/tform1.h"

namespace keyvale {

void TForm1::connectNotesHandlers() {}

bool TForm1::notesEventFilter(QObject*, QEvent*) {
    return false;
}

void TForm1::Memo1EditingDone() {}

void TForm1::ToolButton4Click() {}

} // namespace keyvale
