// What is typed is kept wherever the focus went: in the memo, a grid cell or a
// section name, when the menu bar took the keyboard and another section was
// clicked or the window closed. Text the user did not change keeps its bytes.
#include "fixture.h"

#include "cardstore/fileio.h"
#include "ui/mainwindow/cardgridcells.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <functional>
#include <gtest/gtest.h>

using namespace keyvale;
using namespace keyvale::testing;

namespace {

karts_t table() {
    karts_t k = makeTable({{"Alpha"}, {"Beta"}});
    k[0].rows = {{"login", "bob", 0}, {"password", "s3cret", kAttrHidden}};
    k[0].notes = "alpha\n";
    k[1].rows = {{"pin", "4321", 0}};
    k[1].notes = "beta\n";
    return k;
}

class Pending : public WindowTest {
protected:
    void SetUp() override {
        dir.prepare(table(), "pw");
        start();
    }
    void start() {
        form = openProgram(dir, "pw");
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void select(int id) { clickNode(*form, nodeOf(*form, id)); }

    QWidget* openMemo() {
        QTabBar* tabs = form->PageControl1->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QTest::mouseClick(form->Memo1->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(form->Memo1, Qt::Key_End, Qt::ControlModifier);
        return form->Memo1;
    }
    QWidget* openCellEditor() {
        // Clicked only when not yet checked, so a second call in the same test leaves the button
        // checked instead of toggling it off again.
        if (!form->ToolButton5->isChecked()) QTest::mouseClick(form->ToolButton5, Qt::LeftButton);
        QTableWidget* grid = form->StringGrid1;
        // Row 0, column 1 is Alpha's first value, "bob", so typing "+cell" at its end must give
        // "bob+cell".
        const QRect cell = grid->visualRect(grid->model()->index(0, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::keyClick(grid, Qt::Key_F2);
        return waitEditor();
    }
    QWidget* openNameEditor() {
        form->TreeView1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form->TreeView1, Qt::Key_F2);
        return waitEditor();
    }
    // Polls until a QLineEdit holds the focus, then end(false) puts the cursor after the text
    // without selecting, so typing appends. EXPECT_TRUE rather than ASSERT_TRUE because gtest's
    // ASSERT macros only work in functions returning void; if no editor appears, this returns
    // null.
    QWidget* waitEditor() {
        QLineEdit* editor = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return editor != nullptr;
        }));
        if (editor) editor->end(false);
        return editor;
    }

    // The two real ways to hand the keyboard to the menu bar.
    void pressAlt(QWidget* control) {
        // A bare Alt press and release hands the keyboard to the menu bar; the wait makes sure the
        // bar, not the editor, has the focus before the test goes on.
        QTest::keyClick(control, Qt::Key_Alt, Qt::AltModifier);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return QApplication::focusWidget() == form->menuBar(); }));
    }
    // The second way: MenuItem1 is opened by clicking its title in the bar, and Escape closes the
    // popup but leaves the bar with the focus. The unused parameter lets both ways fit the same
    // std::function<void(QWidget*)>.
    void escapeFromMenu(QWidget*) {
        QMenuBar* bar = form->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(form->MenuItem1->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->MenuItem1->isVisible(); }));
        QTest::keyClick(form->MenuItem1, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == bar; }));
    }
};

} // namespace

// The whole scenario runs once for each way of reaching the menu bar. The end of the loop body
// resets the card file and reopens the window, so the second pass starts from table() again.
TEST_F(Pending, NotesTypedBeforeTheMenuBarTookTheKeyboardGoToTheirSection) {
    for (const auto& toMenuBar :
         {std::function<void(QWidget*)>([this](QWidget* w) { pressAlt(w); }),
          std::function<void(QWidget*)>([this](QWidget* w) { escapeFromMenu(w); })}) {
        select(1);
        QWidget* memo = openMemo();
        typeText(memo, QStringLiteral("typed"));
        // Here the memo loses the focus to the menu bar, not to the tree, before another section
        // is clicked.
        toMenuBar(memo);
        // Another section: the typed text stays with the first one.
        select(2);
        // Stored as the memo holds it, with no final newline; the newline shows up only in the
        // saved file, as checked further down.
        EXPECT_EQ(karts()[0].notes, "alpha\ntyped");
        EXPECT_EQ(karts()[1].notes, "beta\n");
        EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("beta\n"));
        EXPECT_TRUE(modified());

        // Closing the window: what was typed reaches the card file.
        memo = openMemo();
        typeText(memo, QStringLiteral("last"));
        toMenuBar(memo);
        closeProgram(*form);
        const karts_t saved = dir.readCard("pw");
        EXPECT_EQ(saved[0].notes, "alpha\ntyped\n");
        EXPECT_EQ(saved[1].notes, "beta\nlast\n");
        dir.prepare(table(), "pw");
        start();
    }
}

// Only the focus moves, nothing is typed. Closing must therefore write nothing, and the absence of
// lb1.zip is taken as the sign that no save happened.
TEST_F(Pending, AnUnchangedMemoStoresAndMarksNothing) {
    select(1);
    pressAlt(openMemo());
    select(2);
    EXPECT_FALSE(modified());
    pressAlt(openMemo());
    closeProgram(*form);
    EXPECT_FALSE(fileExists(dir.file("lb1.zip"))) << "nothing changed, nothing was saved";
}

TEST_F(Pending, ACellOrANameBeingTypedIsKeptWhenTheMenuBarHasTheKeyboard) {
    select(1);
    QWidget* cell = openCellEditor();
    typeText(cell, QStringLiteral("+cell"));
    pressAlt(cell);
    select(2);
    EXPECT_EQ(karts()[0].rows[0].value, "bob+cell");
    EXPECT_EQ(karts()[1].rows, table()[1].rows);

    select(1);
    cell = openCellEditor();
    typeText(cell, QStringLiteral("+again"));
    // The second cell edit ends with Escape out of a menu. Then the name editor is opened on the
    // same section, so one close has to keep both pending edits.
    escapeFromMenu(cell);
    QWidget* name = openNameEditor();
    typeText(name, QStringLiteral(" 2"));
    pressAlt(name);
    closeProgram(*form);
    const karts_t saved = dir.readCard("pw");
    // The cell's two edits add up: "bob" with "+cell" and then "+again".
    EXPECT_EQ(saved[0].rows[0].value, "bob+cell+again");
    EXPECT_EQ(saved[0].name, "Alpha 2");
}

// Bytes that are not UTF-8 come from other tools; merely passing through the
// grid, the notes or a name editor must not turn them into U+FFFD.
TEST(NotUtf8, TextTheUserDidNotChangeKeepsItsBytes) {
    // The name, the field, both values and the notes hold bytes that are not UTF-8.
    karts_t k = makeTable({{"Caf\xe9"}, {"Plain"}});
    k[0].rows = {{"fi\xe9ld", "v\x80lue", 0}, {"ok", "\xff\xfe", kAttrHidden}};
    k[0].notes = "not \xc3 utf-8\n";
    ProgramDir dir;
    dir.prepare(k, "pw");
    auto form = openProgram(dir, "pw");
    clickNode(*form, nodeOf(*form, 1));
    QTableWidget* grid = form->StringGrid1;
    // Into the grid and out again writes the row back.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(1, 0)).center());
    // Each time the focus leaves the grid, the row is written back into the section. This is why
    // the state ends up modified.
    form->TreeView1->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(0, 0)).center());
    form->TreeView1->setFocus(Qt::MouseFocusReason);
    // The notes entered and left.
    form->Memo1->setFocus(Qt::MouseFocusReason);
    form->TreeView1->setFocus(Qt::MouseFocusReason);
    // A name edit cancelled: the name is stored again.
    QTest::keyClick(form->TreeView1, Qt::Key_F2);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == form->TreeView1; }));
    // The section was stored again, so it counts as modified, yet the data still equals k byte for
    // byte.
    EXPECT_TRUE(form->state().modified);
    EXPECT_EQ(form->state().karts, k);

    // Only what the user edits is converted.
    QTest::mouseClick(form->ToolButton5, Qt::LeftButton);
    // Row 1, column 1 is the value of the "ok" row, the one entry this test edits.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(1, 1)).center());
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }));
    qobject_cast<QLineEdit*>(QApplication::focusWidget())->end(false);
    typeText(QApplication::focusWidget(), QStringLiteral("x"));
    closeProgram(*form);
    karts_t expected = k;
    // Only the edited value changes: its two bytes come back converted, with the typed x after
    // them. The other fields keep their original bytes.
    expected[0].rows[1].value = "\xef\xbf\xbd\xef\xbf\xbdx";
    EXPECT_EQ(dir.readCard("pw"), expected);
}
