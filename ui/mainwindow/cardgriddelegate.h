// The view-mode painting of the card grid: the attribute letters on grey, hidden
// values as a plain light-yellow box, hyperlink values blue and underlined on white.
#pragma once

#include <QStyledItemDelegate>

#include <functional>

namespace keyvale {

using DrawCellHandler =
    std::function<void(QPainter*, const QStyleOptionViewItem&, const QModelIndex&)>;

// Paints a cell the default way, then lets the handler, while one is attached, paint over it.
class DrawCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    DrawCellDelegate(DrawCellHandler drawCell, QObject* parent)
        : QStyledItemDelegate(parent), drawCell_(std::move(drawCell)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        if (drawCell_) drawCell_(painter, option, index);
    }

    void setDrawCell(DrawCellHandler drawCell) { drawCell_ = std::move(drawCell); }

private:
    DrawCellHandler drawCell_;
};

// Paints over a data cell of the card grid (the titles are the header). Needs
// nothing but the grid's own cells, so it also works when no section is selected.
void paintCardCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);

} // namespace keyvale
