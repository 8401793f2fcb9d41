// The card grid on the real main window: painting, modes, rows, writing back, copying.
#include "fixture.h"
#include "pixels.h"

#include "ui/dialogs/tform3.h"
#include "ui/mainwindow/cardgridcells.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace keyvale;
using namespace keyvale::testing;

namespace keyvale {
void PrintTo(const tzapkart& row, std::ostream* out) {
    *out << "{" << row.field << ", " << row.value << ", " << int(row.attr) << "}";
}
} // namespace keyvale

namespace {

// Section 1 "Mail" with rows of every kind of flags, section 2 "Bank" with one
// hidden row, section 3 "Empty" with no rows at all (only a file can give that).
karts_t cards() {
    karts_t k = makeTable({{"Mail"}, {"Bank"}, {"Empty"}});
    k[0].rows = {{"login", "bob", 0},
                 {"password", "s3cret", kAttrHidden},
                 {"site", "mail.example", kAttrHyperlink},
                 {"both", "linkpass", 3},
                 {"odd", "plain4", 4}};
    k[1].rows = {{"pin", "4321", kAttrHidden}};
    k[2].rows.clear();
    return k;
}

class Grid : public WindowTest {
protected:
    void SetUp() override {
        dir.prepare(cards(), "pw");
        form = openProgram(dir, "pw");
        grid = form->StringGrid1;
        form->resize(420, 560);
        form->Splitter1->setSizes({120, 380}); // every row of a card in sight
        grid->setColumnWidth(1, 120);
    }

    void select(int id) { clickNode(*form, nodeOf(*form, id)); }
    void click(QToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    QPoint cellCentre(int column, int row) {
        return grid->visualRect(grid->model()->index(row, column)).center();
    }
    void clickCell(int column, int row) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(column, row));
    }
    void doubleClickCell(int column, int row) {
        clickCell(column, row);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(column, row));
    }
    // Opens the cell editor as F2 does and replaces the cell's text.
    void typeIntoCell(int column, int row, const QString& text) {
        clickCell(column, row);
        // A click on the selected cell opens the editor after a pause for a double click.
        QTest::keyClick(grid, Qt::Key_F2);
        QLineEdit* editor = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return editor != nullptr;
        }));
        editor->selectAll();
        typeText(editor, text);
    }
    CellPixels pixels(const QImage& image, int column, int row, QColor colour) {
        return cellPixels(*grid, image, column, row, colour);
    }
    const std::vector<tzapkart>& rows(int id) const { return karts()[std::size_t(id - 1)].rows; }
    QString clipboardText() const { return QGuiApplication::clipboard()->text(); }

    QTableWidget* grid = nullptr;
};

TEST_F(Grid, ViewModeMasksHiddenValuesDrawsLinksAndLettersTheFlags) {
    select(1);
    clickCell(0, 1); // the hidden row is the current one: its highlight must not show through
    const QImage image = renderWidget(*grid);
    struct Expect {
        int row;
        bool masked, link;
    };
    for (const Expect& e : {Expect{0, false, false}, Expect{1, true, false}, Expect{2, false, true},
                            Expect{3, false, true}, Expect{4, false, false}}) {
        SCOPED_TRACE(e.row);
        const CellPixels yellow = pixels(image, 1, e.row, kYellow);
        const CellPixels blue = pixels(image, 1, e.row, kBlue);
        const CellPixels white = pixels(image, 1, e.row, kWhite);
        EXPECT_EQ(yellow.exact == yellow.total, e.masked);
        EXPECT_EQ(blue.exact > 0, e.link);
        if (e.link) {
            EXPECT_GT(white.exact, white.total / 2);
        } else {
            EXPECT_EQ(yellow.dark == 0, e.masked) << "a value is readable unless masked";
        }
        const CellPixels grey = pixels(image, 2, e.row, kGrey);
        EXPECT_GT(grey.exact, grey.total / 2);
        const bool letters = rows(1)[std::size_t(e.row)].attr & 3;
        EXPECT_EQ(grey.dark > 0, letters);
        EXPECT_EQ(attrFromText(grid->item(e.row, 2)->text()), rows(1)[std::size_t(e.row)].attr);
    }
    EXPECT_EQ(grid->item(1, 1)->text(), QString());

    // Edit mode shows every value as plain text.
    click(form->ToolButton5);
    ASSERT_EQ(grid->columnCount(), 2);
    const QImage edit = renderWidget(*grid);
    EXPECT_EQ(pixels(edit, 1, 1, kYellow).exact, 0);
    EXPECT_GT(pixels(edit, 1, 1, kYellow).dark, 0);
    EXPECT_EQ(pixels(edit, 1, 2, kBlue).exact, 0);
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("s3cret"));
}

TEST_F(Grid, ModesSwitchOptionsColumnsAndTheAddButtonButNotModified) {
    select(1);
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectItems) << "the state at start";
    EXPECT_FALSE(form->ToolButton7->isEnabled());

    click(form->ToolButton5);
    EXPECT_EQ(grid->columnCount(), 2);
    EXPECT_NE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(form->ToolButton7->isEnabled());

    // Selecting another section keeps edit mode.
    select(2);
    EXPECT_EQ(grid->columnCount(), 2);
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("4321"));

    click(form->ToolButton5);
    EXPECT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grid->columnWidth(2), 40);
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), QStringLiteral("Атрибуты"));
    EXPECT_EQ(grid->item(0, 2)->text(), attrText(kAttrHidden));
    EXPECT_EQ(grid->item(0, 1)->text(), QString());
    EXPECT_FALSE(form->ToolButton7->isEnabled());
    EXPECT_FALSE(modified());
    EXPECT_EQ(status(), QString());
}

TEST_F(Grid, DeletingShiftsRowsOrEmptiesTheOnlyOne) {
    struct Case {
        const char* name;
        int section, row;
        bool editMode;
        std::vector<std::string> fields; // what stays, in order
    };
    for (const Case& c :
         {Case{"first", 1, 0, false, {"password", "site", "both", "odd"}},
          Case{"first in edit mode", 1, 0, true, {"password", "site", "both", "odd"}},
          Case{"middle", 1, 2, false, {"login", "password", "both", "odd"}},
          Case{"last", 1, 4, false, {"login", "password", "site", "both"}},
          Case{"only", 2, 0, false, {""}}}) {
        SCOPED_TRACE(c.name);
        form->TreeView1->setFocus(); // the grid writes its row back before the table is reset
        form->stateForTesting().karts = cards();
        select(3);
        select(c.section);
        if (c.editMode) click(form->ToolButton5);
        clickCell(0, c.row);
        click(form->ToolButton6);
        if (c.editMode) click(form->ToolButton5);

        const std::vector<tzapkart> before = cards()[std::size_t(c.section - 1)].rows;
        std::vector<tzapkart> expected;
        for (const tzapkart& row : before)
            for (const std::string& f : c.fields)
                if (row.field == f) expected.push_back(row);
        if (c.fields == std::vector<std::string>{""}) {
            expected = before;
            expected[0].field.clear();
            expected[0].value.clear(); // the flags stay
        }
        EXPECT_EQ(rows(c.section), expected);
        ASSERT_EQ(grid->rowCount(), int(expected.size()));
        for (int r = 0; r < grid->rowCount(); ++r) {
            const tzapkart& row = expected[std::size_t(r)];
            EXPECT_EQ(textAt(*grid, r, kFieldColumn), QString::fromStdString(row.field));
            EXPECT_EQ(textAt(*grid, r, kValueColumn), QString::fromStdString(row.value));
            EXPECT_EQ(grid->item(r, 2)->text(), attrText(row.attr)) << r;
            EXPECT_EQ(grid->item(r, 1)->text().isEmpty(), (row.attr & 3) == 1 || row.value.empty());
        }
        EXPECT_TRUE(modified());
        EXPECT_EQ(status(), QStringLiteral("*"));
    }
}

TEST_F(Grid, AddedRowIsEmptyInCardAndGridAndHasNoLetters) {
    select(2);
    click(form->ToolButton5);
    click(form->ToolButton7);
    ASSERT_EQ(rows(2).size(), 2u);
    EXPECT_EQ(rows(2)[1], tzapkart{});
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_TRUE(modified());
    click(form->ToolButton5);
    EXPECT_EQ(grid->item(1, 2)->text(), QString(QChar(0)));
    const QImage image = renderWidget(*grid);
    EXPECT_EQ(pixels(image, 2, 1, kGrey).dark, 0);
    EXPECT_GT(pixels(image, 2, 0, kGrey).dark, 0);
}

TEST_F(Grid, EnteringWithoutASelectedSectionSendsTheFocusBackToTheTree) {
    ModalScript script;
    script.message(QStringLiteral("Не активно"));
    form->ToolBar2->setEnabled(true); // as after a deleted section
    clickCell(0, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return script.done(); }));
    EXPECT_EQ(script.messages, QStringList{QStringLiteral("Сначала выберите раздел")});
    EXPECT_EQ(form->focusWidget(), form->TreeView1);
    // The window active again is not the grid entered again.
    form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_TRUE(form->TreeView1->hasFocus());
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(modified());
    // The handlers of the toolbar touch nothing without a section either.
    for (QToolButton* b : {form->ToolButton10, form->ToolButton6, form->ToolButton5})
        click(b);
    EXPECT_FALSE(form->ToolButton5->isChecked());
    EXPECT_EQ(form->state().karts, cards());
    EXPECT_FALSE(modified());
}

TEST_F(Grid, EnteringAndLeavingTheGridWritesTheRowBackAndMarksModified) {
    select(1);
    EXPECT_FALSE(modified());
    clickCell(0, 1);
    ASSERT_TRUE(grid->hasFocus());
    EXPECT_FALSE(modified());
    select(1);
    EXPECT_TRUE(modified());
    EXPECT_EQ(status(), QStringLiteral("*"));
    EXPECT_EQ(form->state().karts, cards()) << "the masked value went back unchanged";
}

TEST_F(Grid, AnEditIsStoredInItsOwnSectionWhenAnotherIsClicked) {
    select(1);
    click(form->ToolButton5);
    typeIntoCell(1, 1, "n3w");
    select(2); // the focus leaves the editor for the tree
    EXPECT_EQ(rows(1)[1].value, "n3w");
    EXPECT_EQ(rows(1)[1].attr, kAttrHidden);
    EXPECT_EQ(rows(2), cards()[1].rows);
    EXPECT_EQ(textAt(*grid, 0, kValueColumn), QStringLiteral("4321"));

    // Tab moves on to the next row: the edited row is the one written.
    select(1);
    typeIntoCell(1, 0, "alice");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(rows(1)[0].value, "alice");
    EXPECT_EQ(rows(1)[1].value, "n3w");
}

TEST_F(Grid, ACellStillBeingEditedIsSavedAtExit) {
    select(1);
    click(form->ToolButton5);
    typeIntoCell(1, 0, "typed");
    closeProgram(*form);
    form.reset();
    EXPECT_EQ(dir.readCard("pw")[0].rows[0].value, "typed");
}

// Destroying the window while the grid holds the focus moves the focus away from
// a form already partly gone; the grid must not react to it.
TEST_F(Grid, AWindowDestroyedWithTheFocusInTheGridTouchesNothing) {
    select(1);
    clickCell(0, 1);
    ASSERT_TRUE(grid->hasFocus());
    form->shutDown(); // what closing would write, so the destructor alone is left
    form.reset();
}

TEST_F(Grid, LineBreaksNeverReachAField) {
    select(1);
    click(form->ToolButton5);
    QGuiApplication::clipboard()->setText(QStringLiteral("a\nb\r\nc"));
    typeIntoCell(0, 0, "x");
    QTest::keySequence(QApplication::focusWidget(), QKeySequence::Paste);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The editor commits from the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows(1)[0].field != "login"; }));
    const std::string field = rows(1)[0].field;
    EXPECT_EQ(field.find_first_of("\r\n"), std::string::npos) << field;
    EXPECT_EQ(field.substr(0, 2), "xa");
    EXPECT_EQ(textAt(*grid, 0, kFieldColumn).toStdString(), field);
}

TEST_F(Grid, CopyPutsTheValueOnTheClipboardAsASecretInBothModes) {
    select(1);
    clickCell(0, 1);
    click(form->ToolButton10);
    EXPECT_EQ(clipboardText(), QStringLiteral("s3cret"));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));

    doubleClickCell(0, 2);
    EXPECT_EQ(clipboardText(), QStringLiteral("mail.example"));

    click(form->ToolButton5);
    doubleClickCell(0, 4);
    EXPECT_EQ(clipboardText(), QStringLiteral("plain4"));
    EXPECT_EQ(form->state().karts, cards());
}

TEST_F(Grid, ACardWithoutRowsIsLeftAloneUntilARowIsAdded) {
    select(1);
    clickCell(0, 1); // a current row that the empty card does not have
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    select(3);
    EXPECT_EQ(grid->rowCount(), 0);
    for (QToolButton* b : {form->ToolButton10, form->ToolButton6})
        click(b);
    grid->setFocus();
    select(3);
    EXPECT_EQ(clipboardText(), QStringLiteral("before"));
    EXPECT_TRUE(rows(3).empty());

    click(form->ToolButton5);
    click(form->ToolButton7);
    EXPECT_EQ(rows(3), std::vector<tzapkart>{tzapkart{}});
    EXPECT_EQ(grid->rowCount(), 1);
}

TEST_F(Grid, AttributesDialogChangesTheRowsFlags) {
    select(1);
    struct Case {
        int row;
        std::vector<int> clicks;
        bool ok;
        std::uint8_t attr;
        bool modified;
    };
    // OK without a click changes nothing; Cancel after a click keeps the flags but marks.
    for (const Case& c : {Case{3, {}, true, 3, false}, Case{2, {0}, false, 2, true},
                          Case{3, {0}, true, 2, true}, Case{4, {}, true, 0, true}}) {
        SCOPED_TRACE(c.row);
        QString title;
        ModalScript script;
        script.step([](QWidget* w) { return qobject_cast<TForm3*>(w) != nullptr; },
                    [&](QWidget* w) {
                        auto* d = qobject_cast<TForm3*>(w);
                        title = d->CheckGroup1->title();
                        for (int i : c.clicks) {
                            QCheckBox* box = d->CheckGroup1Item(i);
                            QTest::mouseClick(box, Qt::LeftButton, {},
                                              QPoint(6, box->height() / 2));
                        }
                        QTest::mouseClick(c.ok ? d->BitBtn1 : d->BitBtn2, Qt::LeftButton);
                    });
        clickCell(2, c.row);
        EXPECT_TRUE(QTest::qWaitFor([&] { return script.done(); }));
        EXPECT_EQ(title, QString::fromStdString(rows(1)[std::size_t(c.row)].field));
        EXPECT_EQ(rows(1)[std::size_t(c.row)].attr, c.attr);
        EXPECT_EQ(grid->item(c.row, 2)->text(), attrText(c.attr));
        EXPECT_EQ(modified(), c.modified);
        EXPECT_EQ(status(), c.modified ? QStringLiteral("*") : QString());
    }
    // A click on a value opens nothing.
    clickCell(1, 2);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(Grid, HiddenRowsOfADeletedSectionStayMasked) {
    select(2);
    {
        ModalScript script;
        script.message(QStringLiteral("Подтверждение"), QMessageBox::Yes);
        click(form->ToolButton8);
    }
    ASSERT_EQ(form->selectedSection(), nullptr);
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 1)->text(), QString());

    // Neither edit mode nor any view role gives the value out.
    click(form->ToolButton5);
    EXPECT_FALSE(form->ToolButton5->isChecked());
    EXPECT_EQ(grid->columnCount(), 3);
    const QModelIndex index = grid->model()->index(0, 1);
    for (int role = 0; role < Qt::UserRole; ++role) {
        EXPECT_FALSE(index.data(role).toString().contains(QStringLiteral("4321"))) << role;
    }
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
    ASSERT_TRUE(table && table->tableInterface());
    EXPECT_FALSE(table->tableInterface()->cellAt(0, 1)->text(QAccessible::Name).contains("4321"));

    const QImage image = renderWidget(*grid);
    const CellPixels yellow = pixels(image, 1, 0, kYellow);
    EXPECT_EQ(yellow.exact, yellow.total);
}

} // namespace

// The view's own copy keys would put the shown text on the clipboard without
// the secret mark (in edit mode a hidden value in plain text): every copy of
// the grid goes through the one copy command.
TEST_F(Grid, CopyKeysOnTheGridGoThroughTheCopyCommand) {
    select(1);
    const auto secretOnClipboard = [&](const QString& value) {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->text(), value);
        EXPECT_EQ(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    };
    for (bool editMode : {false, true}) {
        SCOPED_TRACE(editMode ? "edit mode" : "view mode");
        // The caption of the hidden row is current: its value is what is copied.
        if (editMode)
            click(form->ToolButton5); // a tool button leaves the focus in the grid
        else
            clickCell(0, 1);
        ASSERT_TRUE(grid->hasFocus());
        ASSERT_EQ(grid->currentRow(), 1);
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        secretOnClipboard(QStringLiteral("s3cret"));
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(grid, Qt::Key_Insert, Qt::ControlModifier);
        secretOnClipboard(QStringLiteral("s3cret"));
    }
    EXPECT_FALSE(grid->dragEnabled()) << "no drag carries a cell off";

    // Text selected in an open cell editor keeps the editor's own copy.
    typeIntoCell(0, 0, "abc");
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("abc"));
}

// The grid always has a current row: right after a section is chosen, copy and
// delete act on its first row without a click into the grid.
TEST_F(Grid, LoadingACardMakesItsFirstRowCurrent) {
    select(2);
    select(1);
    click(form->ToolButton10);
    EXPECT_EQ(clipboardText(), QStringLiteral("bob"));
    click(form->ToolButton6);
    ASSERT_EQ(rows(1).size(), 4u);
    EXPECT_EQ(rows(1)[0].field, "password");

    // Another card starts at its first row again.
    clickCell(0, 2);
    select(2);
    EXPECT_EQ(grid->currentRow(), 0);
    click(form->ToolButton10);
    EXPECT_EQ(clipboardText(), QStringLiteral("4321"));
}
