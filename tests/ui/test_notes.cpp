// The notes page and the stay-on-top switch on the real window.
#include "fixture.h"

#include "cardstore/fileio.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace keyvale;
using namespace keyvale::testing;

namespace {

karts_t notedTable() {
    karts_t k = makeTable({{"Alpha"}, {"Beta"}, {"Gamma"}});
    k[0].notes = "alpha one\nalpha two\n";
    k[1].notes = "beta\n";
    k[2].notes = "no\u00A0break\n"; // a no-break space
    return k;
}

class Notes : public WindowTest {
protected:
    void SetUp() override {
        dir.prepare(notedTable(), "pw");
        start();
    }
    void start() {
        form = openProgram(dir, "pw");
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void restart() {
        closeProgram(*form);
        form.reset();
        start();
    }
    // Shows the notes page by clicking its tab, and clicks into the memo.
    void enterNotes() {
        QTabBar* tabs = form->PageControl1->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        ASSERT_EQ(form->PageControl1->currentWidget(), form->TabSheet2);
        QTest::mouseClick(form->Memo1->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_TRUE(form->Memo1->hasFocus());
    }
    void typeAtEnd(const QString& text) {
        QTest::keyClick(form->Memo1, Qt::Key_End, Qt::ControlModifier);
        typeText(form->Memo1, text);
    }
};

} // namespace

TEST_F(Notes, LeavingTheNotesStoresThemAndMarksModifiedAlsoWhenUnchanged) {
    clickNode(*form, nodeOf(*form, 1));
    enterNotes();
    EXPECT_FALSE(modified()) << "entering alone changes nothing";
    clickNode(*form, nodeOf(*form, 1));
    EXPECT_TRUE(modified());
    EXPECT_EQ(status(), QStringLiteral("*"));
    EXPECT_EQ(karts()[0].notes, "alpha one\nalpha two\n");

    // Typed text, line breaks and letters beyond ASCII included, is stored whole.
    enterNotes();
    typeAtEnd(QStringLiteral("третья"));
    QTest::keyClick(form->Memo1, Qt::Key_Return);
    typeText(form->Memo1, QStringLiteral("x"));
    form->TreeView1->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(karts()[0].notes, "alpha one\nalpha two\nтретья\nx");
    EXPECT_EQ(karts()[1].notes, "beta\n");

    // The text is taken as it stands, without the plain-text tidying of spaces.
    clickNode(*form, nodeOf(*form, 3));
    enterNotes();
    clickNode(*form, nodeOf(*form, 3));
    EXPECT_EQ(karts()[2].notes, "no\u00A0break\n");

    // What was stored reaches the card file and comes back.
    restart();
    EXPECT_EQ(karts()[0].notes, "alpha one\nalpha two\nтретья\nx\n");
}

TEST_F(Notes, NotesTypedForOneSectionStayWithItWhenAnotherIsClicked) {
    clickNode(*form, nodeOf(*form, 1));
    enterNotes();
    typeAtEnd(QStringLiteral("typed for alpha"));
    // A real click on the other node: the memo loses the focus before the tree
    // selects Beta and loads its notes.
    const QModelIndex beta = nodeOf(*form, 2);
    QTest::mouseClick(form->TreeView1->viewport(), Qt::LeftButton, {},
                      form->TreeView1->visualRect(beta).center());
    ASSERT_TRUE(isSelected(*form, beta));
    EXPECT_EQ(karts()[0].notes, "alpha one\nalpha two\ntyped for alpha");
    EXPECT_EQ(karts()[1].notes, "beta\n");
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("beta\n"));

    // Back on Alpha, the memo shows what was typed for it.
    clickNode(*form, nodeOf(*form, 1));
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("alpha one\nalpha two\ntyped for alpha"));
}

TEST_F(Notes, WithoutASelectedSectionNothingIsStored) {
    // At start nothing is selected.
    enterNotes();
    typeText(form->Memo1, QStringLiteral("orphan"));
    form->TreeView1->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(modified());
    EXPECT_EQ(status(), QString());
    EXPECT_EQ(form->state().karts, notedTable());
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("orphan")) << "the text stays in the memo";

    // After deleting the shown section its notes stay in the memo; editing them
    // changes no section, not the one that took its place.
    clickNode(*form, nodeOf(*form, 2));
    {
        ModalScript script;
        script.message(QStringLiteral("Подтверждение"), QMessageBox::Yes);
        QTest::mouseClick(form->ToolButton8, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return script.done(); }));
    }
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_EQ(karts().size(), 2u);
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("beta\n"));
    const karts_t afterDelete = karts();
    enterNotes();
    typeText(form->Memo1, QStringLiteral("gone"));
    form->TreeView1->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(karts(), afterDelete);
}

TEST_F(Notes, NotesOrANameBeingTypedAreSavedWhenTheWindowCloses) {
    // Only the focus in the notes, nothing typed: the card file is not written.
    const std::string before = readFileBytes(dir.cardPath());
    clickNode(*form, nodeOf(*form, 2));
    enterNotes();
    closeProgram(*form);
    EXPECT_EQ(readFileBytes(dir.cardPath()), before);
    EXPECT_FALSE(fileExists(dir.file("lb1.zip")));

    start();
    clickNode(*form, nodeOf(*form, 2));
    enterNotes();
    typeAtEnd(QStringLiteral("last words"));
    closeProgram(*form);
    EXPECT_EQ(dir.readCard("pw")[1].notes, "beta\nlast words\n");

    // The tree's name editor still open.
    start();
    clickNode(*form, nodeOf(*form, 3));
    QTest::keyClick(form->TreeView1, Qt::Key_F2);
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return editor != nullptr;
    }));
    editor->selectAll();
    typeText(editor, QStringLiteral("Gamma 2"));
    closeProgram(*form);
    EXPECT_EQ(dir.readCard("pw")[2].name, "Gamma 2");
}

TEST_F(Notes, StayOnTopSwitchTogglesTheHintKeepingTheWindowWhereItWas) {
    EXPECT_FALSE(form->ToolButton4->isChecked());
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    form->resize(300, 450);
    form->move(40, 30);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->size() == QSize(300, 450); }));
    const QRect geometry = form->geometry();

    for (bool on : {true, false, true}) {
        QTest::mouseClick(form->ToolButton4, Qt::LeftButton);
        EXPECT_EQ(form->ToolButton4->isChecked(), on);
        EXPECT_EQ(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint), on);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        EXPECT_EQ(form->geometry(), geometry);
    }
    EXPECT_FALSE(modified()) << "the switch changes nothing of the cards";

    // Every start is normal, with the switch up.
    restart();
    EXPECT_FALSE(form->ToolButton4->isChecked());
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}
