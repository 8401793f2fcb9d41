// The Edit menu's six commands on the three text controls of the window: the
// notes, the grid's cell editor and the tree's name editor.
#include "fixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>
#include <QTreeView>

#include <functional>
#include <gtest/gtest.h>

using namespace keyvale;
using namespace keyvale::testing;

namespace {

QString textOf(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    return qobject_cast<QPlainTextEdit*>(w)->toPlainText();
}

// Selects `count` characters from `from`; a count of 0 only places the cursor.
void select(QWidget* w, int from, int count) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setCursorPosition(from);
        if (count) e->cursorForward(true, count);
        return;
    }
    auto* p = qobject_cast<QPlainTextEdit*>(w);
    QTextCursor c = p->textCursor();
    c.setPosition(from);
    c.setPosition(from + count, QTextCursor::KeepAnchor);
    p->setTextCursor(c);
}

// Counts the Delete keys that reach a widget.
class DeleteCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete)
            ++count;
        return false;
    }
};

class EditCommands : public WindowTest {
protected:
    void SetUp() override {
        karts_t k = makeTable({{"Alpha"}, {"Beta"}});
        k[0].rows[0] = {"login", "name", 0};
        dir.prepare(k, "pw");
        start();
    }
    void start() {
        form = openProgram(dir, "pw");
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        clickNode(*form, nodeOf(*form, 1));
        QGuiApplication::clipboard()->clear();
    }

    // The text control each case works on, focused and empty.
    QWidget* openMemo() {
        form->PageControl1->setCurrentWidget(form->TabSheet2);
        QTest::mouseClick(form->Memo1->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        form->Memo1->setPlainText(QString()); // no undo history either
        return form->Memo1;
    }
    QWidget* openTreeEditor() {
        QTest::keyClick(form->TreeView1, Qt::Key_F2);
        return clearedEditor(form->TreeView1);
    }
    QWidget* openCellEditor() {
        QTest::mouseClick(form->ToolButton5, Qt::LeftButton); // edit mode
        QTableWidget* grid = form->StringGrid1;
        grid->setFocus(Qt::MouseFocusReason);
        grid->setCurrentCell(0, 1);
        QTest::keyClick(grid, Qt::Key_F2);
        return clearedEditor(grid);
    }
    QWidget* clearedEditor(QAbstractItemView* view) {
        QLineEdit* editor = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            editor = view->viewport()->findChild<QLineEdit*>();
            return editor && editor->hasFocus();
        }));
        if (editor) editor->setText(QString()); // no undo history either
        return editor;
    }

    // Enabled state of copy, cut, paste, select all, delete, undo.
    std::string states() const {
        std::string s;
        for (QAction* a : {form->EditCopy1, form->EditCut1, form->EditPaste1, form->EditSelectAll1,
                           form->EditDelete1, form->EditUndo1})
            s += a->isEnabled() ? '1' : '0';
        return s;
    }

    // The same session on any of the three controls.
    void exercise(QWidget* w) {
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(QApplication::focusWidget(), w);
        EXPECT_EQ(states(), "000100") << "a text control: select all only";

        typeText(w, QStringLiteral("hello world"));
        EXPECT_EQ(states(), "000101");

        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(states(), "110111") << "a selection: copy, cut and delete";
        QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hello world"));
        EXPECT_EQ(states(), "111111") << "the clipboard has text: paste";

        // One key press pastes once, through the control's own shortcut or the command.
        select(w, 11, 0);
        QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(textOf(w), QStringLiteral("hello worldhello world"));
        QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(textOf(w), QStringLiteral("hello world"));

        // A selection and the Delete key: the selection goes, nothing more.
        select(w, 0, 2);
        QTest::keyClick(w, Qt::Key_Delete);
        EXPECT_EQ(textOf(w), QStringLiteral("llo world"));
        // No selection: Delete still deletes one character in the control.
        select(w, 0, 0);
        QTest::keyClick(w, Qt::Key_Delete);
        EXPECT_EQ(textOf(w), QStringLiteral("lo world"));

        // The commands as the menu gives them.
        select(w, 0, 3);
        form->EditDelete1->trigger();
        EXPECT_EQ(textOf(w), QStringLiteral("world"));
        select(w, 0, 0);
        EXPECT_FALSE(form->EditDelete1->isEnabled());

        form->EditSelectAll1->trigger();
        form->EditCut1->trigger();
        EXPECT_EQ(textOf(w), QString());
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("world"));
        EXPECT_EQ(states(), "001101");
        form->EditPaste1->trigger();
        form->EditPaste1->trigger();
        EXPECT_EQ(textOf(w), QStringLiteral("worldworld"));
        form->EditUndo1->trigger();
        EXPECT_EQ(textOf(w), QStringLiteral("world"));
        form->EditSelectAll1->trigger();
        QGuiApplication::clipboard()->clear();
        form->EditCopy1->trigger();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("world"));
        QGuiApplication::clipboard()->clear();
        EXPECT_FALSE(form->EditPaste1->isEnabled()) << "an empty clipboard: no paste";
    }
};

} // namespace

TEST_F(EditCommands, ActOnTheNotes) {
    exercise(openMemo());
    form->TreeView1->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(karts()[0].notes, "world");
    EXPECT_EQ(states(), "000000") << "the tree is no text control";
}

TEST_F(EditCommands, ActOnTheTreesNameEditor) {
    exercise(openTreeEditor());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return karts()[0].name == "world"; }));
    EXPECT_EQ(states(), "000000");
}

TEST_F(EditCommands, ActOnTheGridsCellEditor) {
    exercise(openCellEditor());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return karts()[0].rows[0].value == "world"; }));
    EXPECT_EQ(states(), "000000");
}

TEST_F(EditCommands, DeleteKeyElsewhereIsNotTaken) {
    DeleteCounter counter;
    form->TreeView1->installEventFilter(&counter);
    form->TreeView1->setFocus(Qt::MouseFocusReason);
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    EXPECT_EQ(states(), "000000");
    QTest::keyClick(form->TreeView1, Qt::Key_Delete);
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(karts().size(), 2u);
}

// The Edit menu opening over the notes does not end their editing, and its
// commands reach the notes; also after Escape has taken the menu back to the
// menu bar, which then holds the keyboard.
TEST_F(EditCommands, MenuWorksOnTheNotesWithoutEndingTheirEditing) {
    QWidget* memo = openMemo();
    typeText(memo, QStringLiteral("abc"));
    QMenuBar* bar = form->menuBar();
    const auto openMenu = [&] {
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(form->MenuItem1->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->MenuItem1->isVisible(); }));
    };
    openMenu();
    EXPECT_FALSE(modified());
    QTest::mouseClick(form->MenuItem1, Qt::LeftButton, {},
                      form->MenuItem1->actionGeometry(form->EditSelectAll1).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->MenuItem1->isVisible(); }));
    EXPECT_EQ(QApplication::focusWidget(), memo);
    EXPECT_TRUE(form->Memo1->textCursor().hasSelection());

    openMenu();
    QTest::keyClick(form->MenuItem1, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->MenuItem1->isVisible(); }));
    ASSERT_EQ(QApplication::focusWidget(), bar);
    EXPECT_EQ(states(), "110111");
    form->EditCopy1->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("abc"));
    QTest::keyClick(bar, Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), memo);
    EXPECT_FALSE(modified());
}

// Destroying the window while a text control holds the focus closes an open
// editor of a form already partly gone; nothing may reach the form then.
TEST_F(EditCommands, AWindowDestroyedWithTheFocusInATextControlTouchesNothing) {
    const std::function<QWidget*()> openers[] = {[this] { return openTreeEditor(); },
                                                 [this] { return openCellEditor(); },
                                                 [this] { return openMemo(); }};
    for (const auto& open : openers) {
        QWidget* control = open();
        ASSERT_NE(control, nullptr);
        typeText(control, QStringLiteral("x"));
        form->shutDown(); // what closing would write, so the destructor alone is left
        form.reset();
        start();
    }
}
