// Edits that are still open when something else needs their text.
#pragma once

class QAbstractItemView;

namespace keyvale {

// Commits the item editor open in the view and closes it, as leaving it would,
// wherever the focus is (the menu bar may hold it). The delegate's signals
// carry it, so the handlers of editing end run as for the user's own end.
// False when no editor is open.
bool commitOpenEditor(QAbstractItemView& view);

} // namespace keyvale
