#include "ui/mainwindow/openedits.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>

namespace keyvale {

bool commitOpenEditor(QAbstractItemView& view) {
    // The view gives the editor of an index as its index widget.
    QWidget* editor = view.indexWidget(view.currentIndex());
    QAbstractItemDelegate* delegate = view.itemDelegateForIndex(view.currentIndex());
    if (!editor || !delegate) return false;
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

} // namespace keyvale
