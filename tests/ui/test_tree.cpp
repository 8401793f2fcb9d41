// The section tree: its rebuild from the table and its commands.
#include "fixture.h"

#include "cardstore/cardtext.h"
#include "fileutil/fileio.h"
#include "ui/mainwindow/cardgridcells.h"
#include "ui/mainwindow/sectiontreemodel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <gtest/gtest.h>

using namespace keyvale;
using namespace keyvale::testing;

namespace {

// The worked example: Beta with the child Gamma with the child Delta.
karts_t workedExample() {
    return makeTable({{"Alpha"}, {"Beta"}, {"Gamma", 2}, {"Delta", 3}});
}

struct Names {
    std::vector<std::string> names;
    std::vector<int> parents;
};

Names namesAndParents(const karts_t& karts) {
    Names n;
    for (std::size_t i = 0; i < karts.size(); ++i) {
        EXPECT_EQ(karts[i].id, static_cast<int>(i + 1));
        n.names.push_back(karts[i].name);
        n.parents.push_back(karts[i].parent);
    }
    return n;
}

class Tree : public WindowTest {
protected:
    void start(const karts_t& karts) {
        if (karts.empty()) {
            dir.writeSettings(dir.cardPath());
        } else {
            dir.prepare(karts, "pw");
        }
        form = openProgram(dir, "pw");
    }
    void click(QToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
};

} // namespace

TEST_F(Tree, RebuildShowsTheTableAndItsRecordedExpansion) {
    karts_t k = workedExample();
    k[1].expanded = true; // Beta open, Gamma closed
    k[3].expanded = true; // a leaf that says "expanded" keeps saying it
    start(k);
    EXPECT_EQ(treeShape(*form), QStringLiteral("Alpha Beta(Gamma(Delta))"));
    EXPECT_EQ(nodeOf(*form, 3).data(Qt::ToolTipRole).toString(), QStringLiteral("Gamma"));
    EXPECT_TRUE(isExpanded(*form, 2));
    EXPECT_FALSE(isExpanded(*form, 3));
    EXPECT_TRUE(karts()[3].expanded);
    EXPECT_FALSE(modified());
    EXPECT_EQ(status(), QString());
    EXPECT_TRUE(nothingSelected(*form));
    EXPECT_FALSE(form->ToolBar2->isEnabled());
    // A right click selects nothing.
    const QRect r = form->TreeView1->visualRect(nodeOf(*form, 1));
    QTest::mouseClick(form->TreeView1->viewport(), Qt::RightButton, {}, r.center());
    EXPECT_TRUE(nothingSelected(*form));
}

TEST_F(Tree, DamagedParentsHideRecordsButKeepThem) {
    // First record under 3: shown at the top all the same. Record 3 names a
    // later parent, record 4 a missing one; record 5 hangs under hidden 3.
    karts_t k =
        makeTable({{"First", 3}, {"Top"}, {"Early", 4}, {"Lost", 99}, {"Orphan", 3}, {"Kid", 2}});
    start(k);
    EXPECT_EQ(treeShape(*form), QStringLiteral("First Top(Kid)"));
    EXPECT_EQ(karts().size(), 6u);
    // Adding beside the first record puts the new one where the tree shows it.
    clickNode(*form, nodeOf(*form, 1));
    click(form->ToolButton1);
    EXPECT_EQ(karts().back().parent, 0);
    form->RebuildTree();
    EXPECT_EQ(treeShape(*form), QStringLiteral("First Top(Kid) Новый"));
}

TEST_F(Tree, AddSectionAndSubsection) {
    start({});
    // Nothing selected, both commands add at the top level.
    click(form->ToolButton2);
    EXPECT_EQ(status(), QStringLiteral("*"));
    click(form->ToolButton1);
    EXPECT_EQ(treeShape(*form), QStringLiteral("Новый Новый"));
    EXPECT_EQ(namesAndParents(karts()).parents, (std::vector<int>{0, 0}));
    ASSERT_EQ(karts()[0].rows.size(), 1u);
    EXPECT_EQ(karts()[0].rows[0], tzapkart{});

    // Subsection of a collapsed node opens it and records that.
    clickNode(*form, nodeOf(*form, 1));
    click(form->ToolButton2);
    EXPECT_TRUE(isExpanded(*form, 1));
    EXPECT_TRUE(karts()[0].expanded);
    EXPECT_EQ(karts()[2].parent, 1);
    EXPECT_TRUE(isSelected(*form, nodeOf(*form, 1)));
    EXPECT_FALSE(isSelected(*form, nodeOf(*form, 3)));

    // A section beside a child is the last child of that child's parent,
    // whose expansion is recorded even when it was closed.
    form->TreeView1->collapse(nodeOf(*form, 1));
    EXPECT_FALSE(karts()[0].expanded);
    clickNode(*form, nodeOf(*form, 3));
    click(form->ToolButton1);
    EXPECT_EQ(karts()[3].parent, 1);
    EXPECT_TRUE(karts()[0].expanded);
    EXPECT_EQ(treeShape(*form), QStringLiteral("Новый(Новый Новый) Новый"));

    // A section beside a top-level node goes last on the top level.
    clickNode(*form, nodeOf(*form, 1));
    click(form->ToolButton1);
    EXPECT_EQ(karts()[4].parent, 0);
    EXPECT_EQ(form->TreeView1->model()->index(2, 0), nodeOf(*form, 5));
}

TEST_F(Tree, DeleteAsksAndRenumbersLikeTheWorkedExample) {
    start(workedExample());
    // A node with children: no question, nothing changes.
    clickNode(*form, nodeOf(*form, 3));
    click(form->ToolButton8);
    EXPECT_EQ(karts().size(), 4u);

    // Answer No: nothing changes, not even the modified flag.
    clickNode(*form, nodeOf(*form, 1));
    const karts_t before = karts();
    {
        ModalScript script;
        script.message(QStringLiteral("Подтверждение"), QMessageBox::No);
        click(form->ToolButton8);
        EXPECT_TRUE(QTest::qWaitFor([&] { return script.done(); }));
        EXPECT_EQ(script.messages,
                  QStringList{QStringLiteral("Вы уверены, что хотите удалить эту запись?")});
    }
    EXPECT_EQ(karts(), before);
    EXPECT_FALSE(modified());

    {
        ModalScript script;
        script.message(QStringLiteral("Подтверждение"), QMessageBox::Yes);
        click(form->ToolButton8);
        EXPECT_TRUE(QTest::qWaitFor([&] { return script.done(); }));
    }
    const Names after = namesAndParents(karts());
    EXPECT_EQ(after.names, (std::vector<std::string>{"Beta", "Gamma", "Delta"}));
    EXPECT_EQ(after.parents, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(treeShape(*form), QStringLiteral("Beta(Gamma(Delta))"));
    EXPECT_TRUE(nothingSelected(*form));
    EXPECT_EQ(status(), QStringLiteral("*"));

    // Deleting the last record moves nothing; then the rest, leaf first.
    for (int id : {3, 2, 1}) {
        clickNode(*form, nodeOf(*form, id));
        ModalScript script;
        script.message(QStringLiteral("Подтверждение"), QMessageBox::Yes);
        click(form->ToolButton8);
        EXPECT_TRUE(QTest::qWaitFor([&] { return script.done(); }));
        EXPECT_EQ(karts().size(), static_cast<std::size_t>(id - 1));
    }
    EXPECT_EQ(form->TreeView1->model()->rowCount(), 0);
}

TEST_F(Tree, RenameTakesTheEditedTextAndACancelledEditStillMarksModified) {
    start(workedExample());
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const auto edit = [&](int id, const QString& text, Qt::Key end) {
        clickNode(*form, nodeOf(*form, id));
        QTest::keyClick(form->TreeView1, Qt::Key_F2);
        QLineEdit* editor = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            editor = form->TreeView1->viewport()->findChild<QLineEdit*>();
            return editor && editor->isVisible();
        }));
        editor->setText(text);
        QTest::keyClick(editor, end);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return !form->TreeView1->viewport()->findChild<QLineEdit*>() ||
                   !form->TreeView1->viewport()->findChild<QLineEdit*>()->isVisible();
        }));
    };
    edit(1, QStringLiteral("Ignored"), Qt::Key_Escape);
    EXPECT_EQ(karts()[0].name, "Alpha");
    EXPECT_TRUE(modified());
    EXPECT_EQ(status(), QStringLiteral("*"));

    edit(3, QStringLiteral("Гамма"), Qt::Key_Return);
    EXPECT_EQ(karts()[2].name, "Гамма");
    EXPECT_EQ(nodeOf(*form, 3).data(Qt::ToolTipRole).toString(), QStringLiteral("Гамма"));
    edit(4, QString(), Qt::Key_Return);
    EXPECT_EQ(karts()[3].name, "");
    edit(2, QStringLiteral("two\nlines"), Qt::Key_Return);
    EXPECT_EQ(karts()[1].name.find('\n'), std::string::npos);
    EXPECT_EQ(nodeOf(*form, 2).data().toString().toStdString(), karts()[1].name);
}

TEST_F(Tree, ExpansionIsSavedOnlyWithTheSaveStateButton) {
    start(workedExample());
    const std::string before = readFileBytes(dir.cardPath());
    form->TreeView1->expand(nodeOf(*form, 2));
    EXPECT_TRUE(karts()[1].expanded);
    EXPECT_FALSE(modified());
    closeProgram(*form);
    form.reset();
    EXPECT_EQ(readFileBytes(dir.cardPath()), before);

    form = openProgram(dir, "pw");
    EXPECT_FALSE(isExpanded(*form, 2));
    form->TreeView1->expand(nodeOf(*form, 2));
    click(form->ToolButton9);
    EXPECT_EQ(status(), QStringLiteral("*"));
    closeProgram(*form);
    form.reset();
    EXPECT_TRUE(dir.readCard("pw")[1].expanded);
}

TEST_F(Tree, SelectingASectionLoadsItsCardAndNotes) {
    karts_t k = workedExample();
    k[1].rows = {{"login", "bob", 0}, {"password", "s3cret", kAttrHidden}, {"site", "x.org", 2}};
    k[1].notes = "first\nsecond\n";
    k[2].rows.clear();
    start(k);
    clickNode(*form, nodeOf(*form, 2));
    EXPECT_TRUE(form->ToolBar2->isEnabled());
    QTableWidget* grid = form->StringGrid1;
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("login"));
    // The hidden value is in the grid, but no view role gives it out.
    EXPECT_EQ(textAt(*grid, 1, kValueColumn), QStringLiteral("s3cret"));
    EXPECT_EQ(grid->item(1, 1)->text(), QString());
    EXPECT_EQ(grid->item(2, 2)->text(), QString(QChar(2)));
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("first\nsecond\n"));

    // The hidden value's cell is one flat light-yellow box.
    const QImage shot = grid->viewport()->grab().toImage();
    const QRect cell = grid->visualItemRect(grid->item(1, 1)).adjusted(1, 1, -2, -2);
    const QColor mask(0xFF, 0xFF, 0xBB);
    for (int x = cell.left(); x <= cell.right(); ++x)
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            ASSERT_EQ(shot.pixelColor(x, y), mask) << x << "," << y;

    // A section with no rows shows the titles only.
    clickNode(*form, nodeOf(*form, 3));
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_EQ(form->Memo1->toPlainText(), QString());
    EXPECT_FALSE(modified());
}

// A node whose id names no section (the table changed under the tree without
// a rebuild) makes every handler leave the table alone.
TEST_F(Tree, NodesNamingNoSectionTouchNothing) {
    start(workedExample());
    const karts_t full = karts();
    for (std::size_t kept : {0u, 1u}) {
        SCOPED_TRACE(kept);
        const QModelIndex node = nodeOf(*form, 2);
        ASSERT_TRUE(node.isValid());
        form->stateForTesting().karts.resize(kept); // node 2 and its branch now name no section
        const karts_t before = karts();
        clickNode(*form, node);
        form->TreeView1->expand(node);
        form->TreeView1->collapse(node);
        click(form->ToolButton1);
        click(form->ToolButton2);
        click(form->ToolButton8);
        form->TreeView1->edit(node);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(karts(), before);
        EXPECT_EQ(form->selectedSection(), nullptr);
        form->RebuildTree(); // an editor still open is committed to no section
        EXPECT_EQ(karts(), before);
        form->stateForTesting().karts = full;
        form->RebuildTree();
        EXPECT_EQ(karts(), workedExample());
    }
    EXPECT_FALSE(modified());
}

// A section on the last shown level has its subsections hung beside it rather
// than under its node; it still has them, so it is not deleted and no question
// is asked (the script fails the test on an unexpected dialog).
TEST_F(Tree, ASectionOnTheLastShownLevelKeepsItsSubsections) {
    karts_t chain;
    for (int i = 0; i < TForm1::kMaxShownDepth + 2; ++i) {
        appendSection(chain, i); // under the previous section
        chain.back().name = "S" + std::to_string(i + 1);
        chain.back().expanded = true;
    }
    start(chain);
    const QModelIndex last = nodeOf(*form, TForm1::kMaxShownDepth);
    ASSERT_TRUE(last.isValid());
    ASSERT_EQ(form->TreeView1->model()->rowCount(last), 0);
    form->TreeView1->setCurrentIndex(last);
    ASSERT_EQ(form->selectedSection(), &karts()[TForm1::kMaxShownDepth - 1]);
    {
        ModalScript script;
        click(form->ToolButton8);
    }
    EXPECT_EQ(karts(), chain);
    EXPECT_FALSE(modified());
}

// A chain of sections each under the previous one, all expanded, deeper than a
// tree view can lay out or destroy by recursion: the window opens, every
// section has its node (the deep ones shown on the last level, marked), and
// the table is saved unchanged.
TEST_F(Tree, AVeryDeepChainOfSectionsIsShownWithoutCrashingAndSavedUnchanged) {
    constexpr int kSections = 100000;
    karts_t chain;
    chain.reserve(kSections);
    for (int i = 0; i < kSections; ++i) {
        appendSection(chain, i); // under the previous section
        chain.back().name = "S" + std::to_string(i + 1);
        chain.back().expanded = true;
    }
    start(chain);
    ASSERT_TRUE(form->isEnabled());

    const QAbstractItemModel& model = *form->TreeView1->model();
    int deepest = 0;
    // Depth first from the top, as far as a few sections past the last level.
    std::vector<std::pair<QModelIndex, int>> stack{{model.index(0, 0), 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, depth);
        const int id = TForm1::nodeId(node);
        EXPECT_EQ(node.data(Qt::FontRole).value<QFont>().italic(), id > TForm1::kMaxShownDepth);
        if (id > TForm1::kMaxShownDepth + 2) break; // the rest are alike
        for (int i = model.rowCount(node) - 1; i >= 0; --i)
            stack.push_back({model.index(i, 0, node), depth + 1});
    }
    EXPECT_LT(deepest, TForm1::kMaxShownDepth);
    EXPECT_EQ(model.rowCount(), 1);
    // Every section is reachable: the deep ones under their shown ancestor.
    const QModelIndex last = nodeOf(*form, TForm1::kMaxShownDepth - 1);
    ASSERT_TRUE(last.isValid());
    EXPECT_EQ(model.rowCount(last), kSections - TForm1::kMaxShownDepth + 1);
    EXPECT_EQ(nodeOf(*form, kSections).data(Qt::ToolTipRole).toString(),
              QStringLiteral("S%1\n(уровень вложенности %1, показан выше)").arg(kSections));

    // A subsection of the deepest section joins them.
    const QModelIndex bottom = model.index(model.rowCount(last) - 1, 0, last);
    form->TreeView1->setCurrentIndex(bottom);
    click(form->ToolButton2);
    ASSERT_EQ(karts().size(), std::size_t(kSections + 1));
    EXPECT_EQ(karts().back().parent, kSections);
    EXPECT_EQ(model.rowCount(last), kSections - TForm1::kMaxShownDepth + 2);
    chain = karts();

    click(form->ToolButton9);
    closeProgram(*form);
    form.reset();
    EXPECT_EQ(dir.readCard("pw"), chain);
}
