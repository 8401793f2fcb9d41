// Where a card row lives in the grid, and how a hidden value is kept unreadable.
//
// A value cell keeps the row's attribute byte beside its text. While the grid shows
// the attribute column (view mode), a row with the hidden flag and without the
// hyperlink flag gives its value to no role at all: not to the painting, the
// selection, a tooltip or an accessibility client. The masking needs nothing but the
// grid, so rows left over from a deleted section stay masked too. In view mode no
// cell is editable, so no editor can open on a masked value and write it over.
#pragma once

#include <QString>
#include <QTableWidgetItem>

#include <cstddef>
#include <cstdint>
#include <vector>

class QTableWidget;

namespace keyvale {

struct tzapkart;

inline constexpr int kFieldColumn = 0;
inline constexpr int kValueColumn = 1;
inline constexpr int kAttrColumn = 2;
// The attribute byte of a value cell, as an int.
inline constexpr int kAttrRole = Qt::UserRole + 1;

// Every cell of the card grid.
class GridItem : public QTableWidgetItem {
public:
    GridItem() : QTableWidgetItem(UserType) {}
    QTableWidgetItem* clone() const override { return new GridItem(*this); }
    QVariant data(int role) const override;

    QString plainText() const;
    std::uint8_t attr() const;
    void setAttr(std::uint8_t attr);
    // True while the value must not be shown.
    bool masked() const;
};

// Letters of the flags in bit order: "с" for hidden, "г" for hyperlink.
QString attrLetters(std::uint8_t attr);
// The attribute column's text: one character whose code is the byte.
QString attrText(std::uint8_t attr);
// The byte of an attribute column text: its first character's code, 0 when empty.
std::uint8_t attrFromText(const QString& text);

// Makes cells come from GridItem also when the grid's own editor creates one.
void useGridItems(QTableWidget& grid);
// Lets the cells be edited (edit mode) or not (view mode).
void setCellsEditable(QTableWidget& grid, bool editable);

// The text of a cell as stored, a masked value included: what editing done writes
// back. Empty for a cell outside the grid. Rows and columns in Qt's order.
QString textAt(const QTableWidget& grid, int row, int column);
// Sets a cell's text; a value cell keeps its attribute byte.
void setTextAt(QTableWidget& grid, int row, int column, const QString& text);

std::uint8_t rowAttr(const QTableWidget& grid, int row);
// Stores the flags in the value cell and, while the grid has it, in the attribute column.
void setRowAttr(QTableWidget& grid, int row, std::uint8_t attr);

// Shows a card's row in grid row `row`: its flags first, so that a hidden value
// is masked from the moment it is in the grid, then its caption and value.
void showRow(QTableWidget& grid, int row, const tzapkart& cardRow);
// Makes the grid as long as the card and shows the card's rows from `first` on.
void showRows(QTableWidget& grid, const std::vector<tzapkart>& rows, std::size_t first);

} // namespace keyvale
