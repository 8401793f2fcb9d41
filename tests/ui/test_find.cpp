// Find: the query above the tree filters it and gives it back unchanged.
#include "fixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace keyvale;
using namespace keyvale::testing;

namespace {

// Почта(Work(Server) Home) Банк(Карта): something in every place a query
// looks, and secrets in hidden values. Почта is open, the others closed.
karts_t cards() {
    karts_t k = makeTable(
        {{"Почта", 0, true}, {"Work", 1}, {"Server", 2}, {"Home", 1}, {"Банк"}, {"Карта", 5}});
    k[1].rows = {{"Логин", "ivan.petrov", 0}, {"Пароль", "Sekret", kAttrHidden}};
    k[2].notes = "ключ\nв сейфе\n";
    k[3].rows = {{"site", "home.example", kAttrHyperlink}};
    k[5].rows = {{"PIN", "1234", kAttrHidden}, {"Банк", "visa", 0}};
    return k;
}

// The tree as the user sees it: nodes not hidden, under open parents;
// matches marked with "*".
void visible(const TForm1& form, const QModelIndex& node, QStringList& out) {
    const QTreeView& tree = *form.TreeView1;
    if (tree.isRowHidden(node.row(), node.parent())) return;
    out << node.data().toString() +
               (form.isFindMatch(TForm1::nodeId(node)) ? QStringLiteral("*") : QString());
    if (tree.isExpanded(node))
        for (int i = 0; i < tree.model()->rowCount(node); ++i)
            visible(form, tree.model()->index(i, 0, node), out);
}

class Find : public WindowTest {
protected:
    void SetUp() override {
        dir.prepare(cards(), "pw");
        form = openProgram(dir, "pw");
        form->resize(420, 560);
    }
    QString shown() const {
        QStringList out;
        for (int i = 0; i < form->TreeView1->model()->rowCount(); ++i)
            visible(*form, form->TreeView1->model()->index(i, 0), out);
        return out.join(QLatin1Char(' '));
    }
    void openFind() {
        QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(form->FindBar->isVisible());
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->FindEdit1->hasFocus(); }));
    }
    void query(const QString& text) {
        form->FindEdit1->selectAll();
        QTest::keyClick(form->FindEdit1, Qt::Key_Backspace);
        typeText(form->FindEdit1, text);
    }
    int selectedId() const { return TForm1::nodeId(form->selectedNode()); }
    std::vector<bool> expansion() {
        std::vector<bool> e;
        for (const tkart& s : karts())
            e.push_back(s.expanded);
        return e;
    }
    bool toolsEnabled() const {
        return form->ToolButton1->isEnabled() && form->ToolButton2->isEnabled() &&
               form->ToolButton8->isEnabled() && form->ToolButton9->isEnabled();
    }
};

} // namespace

TEST_F(Find, FiltersAsTheUserTypesNeverByHiddenValues) {
    const QString before = shown();
    ASSERT_EQ(before, QStringLiteral("Почта Work Home Банк"));
    EXPECT_TRUE(form->FindBar->isHidden());
    openFind();
    EXPECT_EQ(form->FindEdit1->placeholderText(), QStringLiteral("Поиск"));
    EXPECT_TRUE(form->FindEdit1->isClearButtonEnabled());
    const struct {
        const char* query;
        const char* shown;
    } cases[] = {
        {"WORK", "Почта Work*"},         // name, another case
        {"логин", "Почта Work*"},        // caption, Cyrillic case
        {"Petrov", "Почта Work*"},       // visible value
        {"СЕЙФЕ", "Почта Work Server*"}, // notes; the closed path opens
        {"example", "Почта Home*"},      // a hyperlink value is visible
        {"банк", "Банк* Карта*"},        // a caption; the match's parent opens
        {"банк visa", "Банк Карта*"},    // every word
        {"sekret", ""},                  // hidden values are never searched
        {"1234", ""},
        {"o", "Почта Work* Home*"}, // Latin o, not the Cyrillic one of Почта
    };
    for (const auto& c : cases) {
        query(QString::fromUtf8(c.query));
        EXPECT_EQ(shown(), QString::fromUtf8(c.shown)) << c.query;
    }
    // A query of spaces is no filter.
    query(QStringLiteral("  "));
    EXPECT_EQ(shown(), before);

    EXPECT_EQ(karts(), cards());
    EXPECT_FALSE(modified());
    EXPECT_EQ(status(), QString());
}

TEST_F(Find, EscapeGivesBackTheTreeItsExpansionAndSelection) {
    clickNode(*form, nodeOf(*form, 4)); // Home
    openFind();
    query(QStringLiteral("server"));
    EXPECT_EQ(shown(), QStringLiteral("Почта Work Server*"));
    EXPECT_FALSE(toolsEnabled());
    // Neither what the filter opens nor what the user closes under it is recorded.
    EXPECT_EQ(karts(), cards());
    form->TreeView1->collapse(nodeOf(*form, 1));
    EXPECT_EQ(shown(), QStringLiteral("Почта"));
    EXPECT_EQ(karts(), cards());
    QTest::keyClick(form->FindEdit1, Qt::Key_Escape);
    EXPECT_TRUE(form->FindBar->isHidden());
    EXPECT_EQ(shown(), QStringLiteral("Почта Work Home Банк"));
    EXPECT_EQ(selectedId(), 4);
    EXPECT_TRUE(toolsEnabled());
    EXPECT_EQ(karts(), cards());

    // Clearing the field gives the tree back as well, and the field stays.
    openFind();
    query(QStringLiteral("карта"));
    EXPECT_EQ(shown(), QStringLiteral("Банк Карта*"));
    form->FindEdit1->clear(); // what the clear button does
    EXPECT_TRUE(form->FindBar->isVisible());
    EXPECT_EQ(shown(), QStringLiteral("Почта Work Home Банк"));
    EXPECT_TRUE(toolsEnabled());
    EXPECT_EQ(karts(), cards());
    EXPECT_FALSE(modified());
    EXPECT_EQ(status(), QString());
}

TEST_F(Find, EnterChoosesTheFirstMatchAndF3StepsThroughThem) {
    openFind();
    query(QStringLiteral("o"));
    ASSERT_EQ(shown(), QStringLiteral("Почта Work* Home*"));
    QTest::keyClick(form->FindEdit1, Qt::Key_Return);
    EXPECT_EQ(selectedId(), 2);
    EXPECT_TRUE(form->TreeView1->hasFocus());
    // The card of the match is loaded as on any selection.
    EXPECT_EQ(form->StringGrid1->rowCount(), 2);
    EXPECT_TRUE(form->ToolBar2->isEnabled());
    const struct {
        Qt::KeyboardModifiers modifiers;
        int id;
    } steps[] = {
        {Qt::NoModifier, 4}, {Qt::NoModifier, 2}, {Qt::ShiftModifier, 4}, {Qt::ShiftModifier, 2}};
    for (const auto& s : steps) {
        QTest::keyClick(form->TreeView1, Qt::Key_F3, s.modifiers);
        EXPECT_EQ(selectedId(), s.id);
    }
    EXPECT_EQ(form->StringGrid1->rowCount(), 2);

    // Down in the field goes to the first match too.
    form->FindEdit1->setFocus();
    query(QStringLiteral("сейфе"));
    QTest::keyClick(form->FindEdit1, Qt::Key_Down);
    EXPECT_EQ(selectedId(), 3);
    EXPECT_EQ(form->StringGrid1->rowCount(), 1);
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("ключ\nв сейфе\n"));

    // Escape from the tree keeps the match chosen and in sight; opening its
    // path is recorded as any opening by the user is.
    QTest::keyClick(form->TreeView1, Qt::Key_Escape);
    EXPECT_TRUE(form->FindBar->isHidden());
    EXPECT_EQ(selectedId(), 3);
    EXPECT_EQ(shown(), QStringLiteral("Почта Work Server Home Банк"));
    karts_t expected = cards();
    expected[1].expanded = true;
    EXPECT_EQ(karts(), expected);
    EXPECT_FALSE(modified());
    EXPECT_EQ(status(), QString());
}

TEST_F(Find, NothingToChooseWithoutMatchesAndNothingSavedAfterFiltering) {
    clickNode(*form, nodeOf(*form, 1));
    openFind();
    query(QStringLiteral("nothing like this"));
    EXPECT_EQ(shown(), QString());
    QTest::keyClick(form->FindEdit1, Qt::Key_Return);
    QTest::keyClick(form->FindEdit1, Qt::Key_F3);
    EXPECT_EQ(selectedId(), 1);
    EXPECT_TRUE(form->FindEdit1->hasFocus());
    const std::string card = readFileBytes(dir.cardPath());
    closeProgram(*form); // with the filter still shown
    EXPECT_EQ(readFileBytes(dir.cardPath()), card);
}

TEST_F(Find, WhatTheUserChangesWhileFilteringIsFoundByTheNextKey) {
    openFind();
    query(QStringLiteral("work"));
    QTest::keyClick(form->FindEdit1, Qt::Key_Return);
    ASSERT_EQ(selectedId(), 2);
    form->PageControl1->setCurrentIndex(1);
    form->Memo1->setFocus();
    typeText(form->Memo1, QStringLiteral("zebra"));
    form->FindEdit1->setFocus(); // leaving the notes stores them
    ASSERT_EQ(karts()[1].notes, "zebra");
    query(QStringLiteral("ZEBRA"));
    EXPECT_EQ(shown(), QStringLiteral("Почта Work*"));
}
