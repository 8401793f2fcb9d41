/*
 * Gives the card grid cells that carry each row's attribute byte and hide flagged values. The
 * grid's column count decides the mode: with the attribute column present it is view mode, where a
 * masked GridItem answers only the attribute role and cells are not editable. The free functions
 * read and write through GridItem, turning a plain cell into one on first write, so flags and text
 * stay together, while textAt reads the stored text past the mask.
 */
#include "ui/mainwindow/cardgridcells.h"

#include "cardstore/cardtable.h"

#include <QTableWidget>

namespace keyvale {

namespace {

// Only a grid without the attribute column (edit mode) shows hidden values and lets
// cells be edited. A cell outside any grid counts as shown in view mode.
bool viewMode(const QTableWidget* grid) {
    // With three columns the grid is in view mode; with two, and so no attribute column, it is in
    // edit mode.
    return !grid || grid->columnCount() > kAttrColumn;
}

Qt::ItemFlags editableFlags(Qt::ItemFlags flags, bool editable) {
    return editable ? flags | Qt::ItemIsEditable : flags & ~Qt::ItemIsEditable;
}

bool cellExists(const QTableWidget& grid, int row, int column) {
    return column >= 0 && column < grid.columnCount() && row >= 0 && row < grid.rowCount();
}

// The cell at (row, column), made a GridItem if it is not one yet.
GridItem& gridItem(QTableWidget& grid, int row, int column) {
    QTableWidgetItem* item = grid.item(row, column);
    // An existing GridItem is returned as it is; a plain cell is replaced by a new one that keeps
    // only its text, and the grid takes ownership of it.
    if (auto* cell = dynamic_cast<GridItem*>(item)) return *cell;
    auto* cell = new GridItem;
    // Flags follow the grid's current mode, because setCellsEditable only reached the cells that
    // existed when it ran.
    cell->setFlags(editableFlags(cell->flags(), !viewMode(&grid)));
    if (item) cell->setText(item->text());
    grid.setItem(row, column, cell);
    return *cell;
}

} // namespace

QVariant GridItem::data(int role) const {
    // Every role except the attribute byte, display and edit text included, comes back empty while
    // masked, so the byte stays readable for painting.
    if (role != kAttrRole && masked()) return {};
    return QTableWidgetItem::data(role);
}

QString GridItem::plainText() const {
    // Reads the base class directly to step around the mask in data().
    return QTableWidgetItem::data(Qt::DisplayRole).toString();
}

std::uint8_t GridItem::attr() const {
    return std::uint8_t(QTableWidgetItem::data(kAttrRole).toUInt());
}

void GridItem::setAttr(std::uint8_t attr) {
    setData(kAttrRole, unsigned(attr));
}

bool GridItem::masked() const {
    const std::uint8_t a = attr();
    // The hyperlink flag overrides hiding: a byte with both flags set is never masked.
    return (a & kAttrHidden) && !(a & kAttrHyperlink) && viewMode(tableWidget());
}

QString attrLetters(std::uint8_t attr) {
    QString letters;
    if (attr & kAttrHidden) letters += QChar(0x0441);
    if (attr & kAttrHyperlink) letters += QChar(0x0433);
    return letters;
}

QString attrText(std::uint8_t attr) {
    return QString(QChar(char16_t(attr)));
}

std::uint8_t attrFromText(const QString& text) {
    // Only the low byte of the first character counts: a first character of code 0x0103 gives 3,
    // and attrText(3) gives a character of code 3 back.
    return text.isEmpty() ? 0 : std::uint8_t(text.front().unicode() & 0xFF);
}

void useGridItems(QTableWidget& grid) {
    grid.setItemPrototype(new GridItem);
}

void setCellsEditable(QTableWidget& grid, bool editable) {
    for (int r = 0; r < grid.rowCount(); ++r)
        for (int c = 0; c < grid.columnCount(); ++c)
            if (QTableWidgetItem* item = grid.item(r, c))
                item->setFlags(editableFlags(item->flags(), editable));
}

QString textAt(const QTableWidget& grid, int row, int column) {
    if (!cellExists(grid, row, column)) return {};
    const QTableWidgetItem* item = grid.item(row, column);
    if (const auto* cell = dynamic_cast<const GridItem*>(item)) return cell->plainText();
    return item ? item->text() : QString();
}

void setTextAt(QTableWidget& grid, int row, int column, const QString& text) {
    if (cellExists(grid, row, column)) gridItem(grid, row, column).setText(text);
}

std::uint8_t rowAttr(const QTableWidget& grid, int row) {
    // A missing row, or a value cell that is not a GridItem, yields no flags, that is 0.
    if (!cellExists(grid, row, kValueColumn)) return 0;
    const auto* cell = dynamic_cast<const GridItem*>(grid.item(row, kValueColumn));
    return cell ? cell->attr() : 0;
}

void setRowAttr(QTableWidget& grid, int row, std::uint8_t attr) {
    if (!cellExists(grid, row, kValueColumn)) return;
    // The byte goes to the value cell first, so masking holds before any text is set; the
    // attribute column text is written only in view mode.
    gridItem(grid, row, kValueColumn).setAttr(attr);
    if (grid.columnCount() > kAttrColumn) setTextAt(grid, row, kAttrColumn, attrText(attr));
}

void showRow(QTableWidget& grid, int row, const tzapkart& cardRow) {
    setRowAttr(grid, row, cardRow.attr);
    setTextAt(grid, row, kFieldColumn, QString::fromStdString(cardRow.field));
    setTextAt(grid, row, kValueColumn, QString::fromStdString(cardRow.value));
}

void showRows(QTableWidget& grid, const std::vector<tzapkart>& rows, std::size_t first) {
    // Shrinks or grows the grid to the card's length; rows before `first` keep whatever they
    // already show.
    grid.setRowCount(static_cast<int>(rows.size()));
    for (std::size_t i = first; i < rows.size(); ++i)
        showRow(grid, static_cast<int>(i), rows[i]);
}

} // namespace keyvale
