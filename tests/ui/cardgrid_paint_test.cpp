// The card grid's cells and painting on a real table widget, rendered offscreen.
#include "tests/ui/pixels.h"
#include "ui/mainwindow/cardgridcells.h"
#include "ui/mainwindow/cardgriddelegate.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace keyvale;

namespace {

// One row per attribute byte, value "VALUE<attr>", in view mode (three columns).
struct PaintedGrid : testing::Test {
    QTableWidget grid{0, 3};
    // Rows by attribute byte: 0 plain, 1 masked, 2 link, 3 both bits, 4 only a high bit, 0xFF all
    // bits, so the high bits are tested too.
    std::vector<std::uint8_t> attrs{0, 1, 2, 3, 4, 0xFF};

    void SetUp() override {
        grid.setHorizontalHeaderLabels({"Поле", "Значение", "Атрибуты"});
        // The grid is the delegate's parent, so the grid deletes it.
        grid.setItemDelegate(new DrawCellDelegate(paintCardCell, &grid));
        grid.setSelectionBehavior(QAbstractItemView::SelectRows);
        useGridItems(grid);
        grid.setRowCount(int(attrs.size()));
        for (int r = 0; r < grid.rowCount(); ++r) {
            setTextAt(grid, r, kFieldColumn, QString("field%1").arg(r));
            setTextAt(grid, r, kValueColumn, value(r));
            setRowAttr(grid, r, attrs[r]);
        }
        grid.setColumnWidth(1, 120);
        grid.resize(400, 300);
        grid.show();
        // Painting checks need a shown widget with real geometry, so the fixture waits until the
        // window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    QString value(int r) const { return QString("VALUE%1").arg(attrs[r]); }

    CellPixels cell(const QImage& image, int column, int row, QColor colour) {
        return cellPixels(grid, image, column, row, colour);
    }
};

TEST_F(PaintedGrid, ValueCellsAreMaskedLinkedOrPlainByTheLowTwoBits) {
    // The checks run twice; in the second pass every row is selected.
    for (bool selected : {false, true}) {
        // The selection highlight must not show through the mask or the link either.
        if (selected) {
            grid.setSelectionMode(QAbstractItemView::MultiSelection);
            grid.selectAll();
        }
        const QImage image = renderWidget(grid);
        for (int r = 0; r < grid.rowCount(); ++r) {
            SCOPED_TRACE(testing::Message() << "row " << r << (selected ? " selected" : ""));
            const std::uint8_t a = attrs[r];
            const CellPixels yellow = cell(image, 1, r, kYellow);
            const CellPixels blue = cell(image, 1, r, kBlue);
            const CellPixels white = cell(image, 1, r, kWhite);
            // Bit 1 is tested first, so for 3 and 0xFF the link wins over the mask: blue link
            // pixels, mostly white, no yellow.
            if (a & 2) {
                EXPECT_GT(blue.exact, 0);
                EXPECT_GT(white.exact, white.total / 2);
                EXPECT_EQ(yellow.exact, 0);
            } else if (a & 1) {
                // A masked cell is yellow in every pixel with no dark pixels, so no text is drawn
                // into it.
                EXPECT_EQ(yellow.exact, yellow.total);
                EXPECT_EQ(yellow.dark, 0);
            } else {
                EXPECT_EQ(yellow.exact, 0);
                EXPECT_EQ(blue.exact, 0);
                if (!selected) {
                    // Only unselected plain rows are checked for dark text pixels.
                    EXPECT_GT(yellow.dark, 0) << "a plain value is readable";
                }
            }
        }
    }
}

TEST_F(PaintedGrid, AttributeColumnIsGreyWithTheLettersOfTheLowTwoBits) {
    const QImage image = renderWidget(grid);
    int plainWidth = 0;
    for (int r = 0; r < grid.rowCount(); ++r) {
        SCOPED_TRACE(r);
        const CellPixels grey = cell(image, 2, r, kGrey);
        EXPECT_GT(grey.exact, grey.total / 2);
        if ((attrs[r] & 3) == 0) {
            EXPECT_EQ(grey.dark, 0);
        } else {
            EXPECT_GT(grey.dark, 0);
        }
        // Attr 1 sits at index 1, before attr 3 at index 3, so plainWidth is set by the time the
        // two-letter row is compared.
        if (attrs[r] == 1) plainWidth = grey.dark;
        if (attrs[r] == 3) {
            EXPECT_GT(grey.dark, plainWidth) << "two letters";
        }
    }
    // The title row keeps the header's painting.
    EXPECT_EQ(grid.horizontalHeaderItem(2)->text(), "Атрибуты");
}

TEST(AttrLetters, LettersAndTextOfTheByte) {
    struct Case {
        std::uint8_t attr;
        const char* letters;
    };
    // Letters come from the low two bits only: 4 gives none, 7 gives the same as 3, and 0xFE gives
    // just "г".
    for (const Case& c : {Case{0, ""}, Case{1, "с"}, Case{2, "г"}, Case{3, "сг"}, Case{4, ""},
                          Case{7, "сг"}, Case{0xFE, "г"}}) {
        EXPECT_EQ(attrLetters(c.attr), QString::fromUtf8(c.letters)) << int(c.attr);
        EXPECT_EQ(attrText(c.attr).size(), 1);
        // attrText is one character holding the whole byte, so even 0xFE comes back unchanged
        // through attrFromText.
        EXPECT_EQ(attrFromText(attrText(c.attr)), c.attr);
    }
    EXPECT_EQ(attrFromText(QString()), 0);
}

TEST_F(PaintedGrid, HiddenValueReachesNoRoleNorAccessibilityNorCopyKey) {
    const int r = 1; // attr 1
    const QString secret = value(r);
    const QModelIndex index = grid.model()->index(r, 1);
    // Every role below Qt::UserRole + 64 except kAttrRole is searched for the masked value.
    for (int role = 0; role < Qt::UserRole + 64; ++role) {
        if (role != kAttrRole) {
            EXPECT_FALSE(index.data(role).toString().contains(secret)) << "role " << role;
        }
    }
    EXPECT_EQ(grid.item(r, 1)->text(), QString());

    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&grid);
    ASSERT_TRUE(table && table->tableInterface());
    QAccessibleInterface* accessibleCell = table->tableInterface()->cellAt(r, 1);
    ASSERT_TRUE(accessibleCell);
    for (auto t :
         {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help})
        EXPECT_FALSE(accessibleCell->text(t).contains(secret)) << t;

    // The clipboard is cleared first so that leftover contents cannot make the check below fail.
    QGuiApplication::clipboard()->clear();
    grid.setFocus();
    grid.setCurrentCell(r, 1);
    QTest::keySequence(&grid, QKeySequence::Copy);
    EXPECT_FALSE(QGuiApplication::clipboard()->text().contains(secret));

    // The program's own reading still has it.
    EXPECT_EQ(textAt(grid, r, kValueColumn), secret);
    // So does the next row's link with the hidden flag: a link covers the mask.
    EXPECT_EQ(grid.item(3, 1)->text(), value(3));
}

// Dropping the attribute column shows every value and keeps each row's attribute; adding it back
// hides the masked value again.
TEST_F(PaintedGrid, TwoColumnGridShowsEveryValueAndKeepsTheFlags) {
    grid.setColumnCount(2);
    for (int r = 0; r < grid.rowCount(); ++r) {
        EXPECT_EQ(grid.item(r, 1)->text(), value(r));
        EXPECT_EQ(rowAttr(grid, r), attrs[r]);
    }
    grid.setColumnCount(3);
    EXPECT_EQ(grid.item(1, 1)->text(), QString()) << "masked again with the attribute column";
}

// An editor opened on a masked cell would show it empty and write the empty text back.
TEST_F(PaintedGrid, NoEditorOpensInViewMode) {
    const QModelIndex hidden = grid.model()->index(1, 1);
    const auto editorOpen = [&] { return !grid.viewport()->findChildren<QLineEdit*>().isEmpty(); };
    // With the attribute column shown, an edit request on a masked cell opens no editor.
    grid.edit(hidden);
    EXPECT_FALSE(editorOpen());

    grid.setColumnCount(2);
    // With two columns and editable cells the editor opens and holds the real value.
    setCellsEditable(grid, true);
    grid.setCurrentIndex(hidden);
    grid.edit(hidden);
    EXPECT_TRUE(editorOpen());
    EXPECT_EQ(grid.viewport()->findChild<QLineEdit*>()->text(), value(1));
}

TEST(CardGridCells, CellsOutsideTheGridAreEmptyAndUntouched) {
    QTableWidget grid(1, 2);
    // Writes outside the grid are ignored and do not add rows; reads outside it give empty text or
    // attribute 0.
    setTextAt(grid, 5, kValueColumn, "x");
    setTextAt(grid, 0, kAttrColumn, "x");
    setRowAttr(grid, -1, 1);
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(textAt(grid, 5, kValueColumn), QString());
    EXPECT_EQ(textAt(grid, 0, kFieldColumn), QString());
    EXPECT_EQ(rowAttr(grid, 3), 0);
    // An editor's commit into a cell without an item still gives a value item.
    useGridItems(grid);
    // After useGridItems, a setData on a cell with no item still leaves a value item; setting
    // attribute 1 on this two-column grid keeps the typed text readable.
    grid.model()->setData(grid.model()->index(0, 1), "typed");
    setRowAttr(grid, 0, 1);
    EXPECT_EQ(textAt(grid, 0, kValueColumn), "typed");
}

} // namespace
