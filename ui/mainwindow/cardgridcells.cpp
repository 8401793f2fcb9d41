#include "ui/mainwindow/cardgridcells.h"

#include "cardstore/cardtable.h"

#include <QTableWidget>

namespace keyvale {

QVariant ValueItem::data(int role) const {
    if (role != kAttrRole && masked()) return {};
    return QTableWidgetItem::data(role);
}

QString ValueItem::plainText() const {
    return QTableWidgetItem::data(Qt::DisplayRole).toString();
}

std::uint8_t ValueItem::attr() const {
    return std::uint8_t(QTableWidgetItem::data(kAttrRole).toUInt());
}

void ValueItem::setAttr(std::uint8_t attr) {
    setData(kAttrRole, unsigned(attr));
}

bool ValueItem::masked() const {
    const std::uint8_t a = attr();
    if (!(a & kAttrHidden) || (a & kAttrHyperlink)) return false;
    // Only a grid without the attribute column (edit mode) shows hidden values.
    const QTableWidget* grid = tableWidget();
    return !grid || grid->columnCount() > kAttrColumn;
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
    return text.isEmpty() ? 0 : std::uint8_t(text.front().unicode() & 0xFF);
}

void useValueItems(QTableWidget& grid) {
    grid.setItemPrototype(new ValueItem);
}

namespace {

bool inGrid(const QTableWidget& grid, int column, int row) {
    return column >= 0 && column < grid.columnCount() && row >= 0 && row < grid.rowCount();
}

// The value cell of `row`, made a ValueItem if it is not one yet.
ValueItem& valueItem(QTableWidget& grid, int row) {
    QTableWidgetItem* item = grid.item(row, kValueColumn);
    if (auto* value = dynamic_cast<ValueItem*>(item)) return *value;
    auto* value = new ValueItem;
    if (item) value->setText(item->text());
    grid.setItem(row, kValueColumn, value);
    return *value;
}

} // namespace

QString cellText(const QTableWidget& grid, int column, int row) {
    if (!inGrid(grid, column, row)) return {};
    const QTableWidgetItem* item = grid.item(row, column);
    if (const auto* value = dynamic_cast<const ValueItem*>(item)) return value->plainText();
    return item ? item->text() : QString();
}

void setCellText(QTableWidget& grid, int column, int row, const QString& text) {
    if (!inGrid(grid, column, row)) return;
    if (column == kValueColumn) {
        valueItem(grid, row).setText(text);
    } else if (QTableWidgetItem* item = grid.item(row, column)) {
        item->setText(text);
    } else {
        grid.setItem(row, column, new QTableWidgetItem(text));
    }
}

std::uint8_t rowAttr(const QTableWidget& grid, int row) {
    if (!inGrid(grid, kValueColumn, row)) return 0;
    const auto* value = dynamic_cast<const ValueItem*>(grid.item(row, kValueColumn));
    return value ? value->attr() : 0;
}

void setRowAttr(QTableWidget& grid, int row, std::uint8_t attr) {
    if (!inGrid(grid, kValueColumn, row)) return;
    valueItem(grid, row).setAttr(attr);
    if (grid.columnCount() > kAttrColumn) setCellText(grid, kAttrColumn, row, attrText(attr));
}

} // namespace keyvale
