/*
 * Paints over the default rendering of the attribute and value columns, under a saved painter
 * state clipped to the cell so nothing spills into neighbouring cells. The attribute column turns
 * its one-character text back into the byte and shows that byte's letters. The value column reads
 * the byte through the attribute role, which a masked GridItem still answers while its display
 * text comes back empty.
 */
#include "ui/mainwindow/cardgriddelegate.h"

#include "cardstore/cardtable.h"
#include "ui/mainwindow/cardgridcells.h"

#include <QPainter>

namespace keyvale {

namespace {

const QColor kAttrBackground(0xCC, 0xCC, 0xCC);
const QColor kHiddenBackground(0xFF, 0xFF, 0xBB);
const QColor kLinkText(0x00, 0x00, 0xFF);
const QColor kLinkBackground(0xFF, 0xFF, 0xFF);

void drawCellText(QPainter& painter, const QRect& cell, const QString& text) {
    // Inset two pixels from the left and top, on a single line.
    painter.drawText(cell.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     text);
}

} // namespace

void paintCardCell(QPainter* painter, const QStyleOptionViewItem& option,
                   const QModelIndex& index) {
    if (index.column() != kAttrColumn && index.column() != kValueColumn) return;
    const QRect cell = option.rect;
    painter->save();
    // The clip and the font and pen set below are undone by restore, so the next cell starts from
    // the default state.
    painter->setClipRect(cell);
    if (index.column() == kAttrColumn) {
        painter->fillRect(cell, kAttrBackground);
        painter->setFont(option.font);
        painter->setPen(option.palette.color(QPalette::Text));
        drawCellText(*painter, cell, attrLetters(attrFromText(index.data().toString())));
    } else if (index.column() == kValueColumn) {
        // The flags come from the grid, so rows whose card is gone are still masked.
        const auto attr = std::uint8_t(index.data(kAttrRole).toUInt());
        // The fill covers whatever the default painting drew; a masked value has no text to draw
        // in any case.
        if (attr & kAttrHidden) painter->fillRect(cell, kHiddenBackground);
        if (attr & kAttrHyperlink) {
            QFont font = option.font;
            font.setBold(false);
            font.setItalic(false);
            font.setStrikeOut(false);
            font.setUnderline(true);
            painter->setFont(font);
            painter->setPen(kLinkText);
            // White over any hidden fill, because a value with both flags is not masked and is
            // drawn as a link.
            painter->fillRect(cell, kLinkBackground);
            drawCellText(*painter, cell, index.data().toString());
        }
    }
    painter->restore();
}

} // namespace keyvale
