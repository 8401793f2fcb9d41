// The section tree's model on its own: where it places the sections, the deep
// ones included, and that placing appended sections one by one gives what a
// rebuild gives. Qt's model tester checks every step against the model rules.
#include "ui/mainwindow/sectiontreemodel.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QStringList>

#include <gtest/gtest.h>
#include <vector>

using namespace keyvale;

namespace {

// Three levels shown, so that short chains reach below them.
constexpr int kLevels = 3;

// Names are ids; "~" marks a node shown above its depth.
QString shape(const QAbstractItemModel& m, const QModelIndex& parent = {}) {
    QStringList parts;
    for (int i = 0; i < m.rowCount(parent); ++i) {
        const QModelIndex n = m.index(i, 0, parent);
        EXPECT_EQ(n.parent(), parent);
        QString s = n.data().toString();
        if (n.data(SectionTreeModel::kDeepRole).toBool()) s += QLatin1Char('~');
        if (m.rowCount(n) > 0) s += QLatin1Char('(') + shape(m, n) + QLatin1Char(')');
        parts << s;
    }
    return parts.join(QLatin1Char(' '));
}

tkart section(std::size_t pos, std::int32_t parent) {
    tkart s;
    s.id = static_cast<std::int32_t>(pos + 1);
    s.parent = parent;
    s.name = std::to_string(pos + 1);
    return s;
}

karts_t withParents(const std::vector<std::int32_t>& parents) {
    karts_t karts;
    for (std::size_t i = 0; i < parents.size(); ++i)
        karts.push_back(section(i, parents[i]));
    return karts;
}

const struct {
    const char* what;
    std::vector<std::int32_t> parents;
    const char* shape;
} kCases[] = {
    {"empty", {}, ""},
    {"siblings in table order", {0, 0, 1, 2, 1}, "1(3 5) 2(4)"},
    {"first at the top whatever its parent", {3, 0, 1}, "1(3) 2"},
    {"later, missing or negative parents hide a branch", {3, 0, 4, 99, 3, 2, -1}, "1 2(6)"},
    {"a chain below the last level stands on it, under its ancestor one level up",
     {0, 1, 2, 3, 4, 5},
     "1(2(3 4~ 5~ 6~))"},
    {"deep branches beside shallow ones", {0, 1, 2, 3, 2, 4, 1}, "1(2(3 4~ 5 6~) 7)"},
};

TEST(SectionTreeModel, PlacesSectionsAsTheTreeShowsThem) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const karts_t karts = withParents(c.parents);
        SectionTreeModel model(karts, kLevels);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.rebuild();
        EXPECT_EQ(shape(model), QString::fromLatin1(c.shape));
        // Every shown section's node is found by its position and names its id.
        for (std::size_t p = 0; p < karts.size(); ++p) {
            const QModelIndex n = model.nodeAt(p);
            if (n.isValid()) {
                EXPECT_EQ(n.data(SectionTreeModel::kIdRole).toInt(), karts[p].id);
            }
        }
    }
}

TEST(SectionTreeModel, PlacingAppendedSectionsGivesWhatARebuildGives) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        karts_t karts;
        karts.reserve(c.parents.size());
        SectionTreeModel model(karts, kLevels);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.rebuild();
        for (std::size_t i = 0; i < c.parents.size(); ++i) {
            karts.push_back(section(i, c.parents[i]));
            const QModelIndex placed = model.placeLast();
            EXPECT_EQ(placed, model.nodeAt(i));
            const karts_t sofar = karts;
            SectionTreeModel rebuilt(sofar, kLevels);
            rebuilt.rebuild();
            EXPECT_EQ(shape(model), shape(rebuilt)) << "after " << i + 1;
        }
    }
}

TEST(SectionTreeModel, ShowsNamesToolTipsAndTheDepthOfDeepSections) {
    karts_t karts = withParents({0, 1, 2, 3, 4});
    karts[0].name = "Почта";
    SectionTreeModel model(karts, kLevels);
    model.rebuild();
    const QModelIndex top = model.nodeAt(0);
    EXPECT_EQ(top.data(Qt::DisplayRole).toString(), QStringLiteral("Почта"));
    EXPECT_EQ(top.data(Qt::EditRole).toString(), QStringLiteral("Почта"));
    EXPECT_EQ(top.data(Qt::ToolTipRole).toString(), QStringLiteral("Почта"));
    EXPECT_FALSE(top.data(Qt::FontRole).isValid());
    EXPECT_TRUE(top.flags().testFlag(Qt::ItemIsEditable));

    const QModelIndex deep = model.nodeAt(4);
    EXPECT_TRUE(deep.data(Qt::FontRole).value<QFont>().italic());
    EXPECT_EQ(deep.data(Qt::ToolTipRole).toString(),
              QStringLiteral("5\n(уровень вложенности 5, показан выше)"));

    // An edit is handed on, not stored: the table is the window's to change.
    QString edited;
    QObject::connect(&model, &SectionTreeModel::nameEdited,
                     [&](const QModelIndex& n, const QString& text) {
                         EXPECT_EQ(n, top);
                         edited = text;
                     });
    EXPECT_TRUE(model.setData(top, QStringLiteral("Банк")));
    EXPECT_EQ(edited, QStringLiteral("Банк"));
    EXPECT_EQ(karts[0].name, "Почта");

    // A node whose section the table no longer holds shows nothing and
    // still names its id, which no section has.
    karts.resize(2);
    EXPECT_EQ(deep.data().toString(), QString());
    EXPECT_EQ(deep.data(SectionTreeModel::kIdRole).toInt(), 5);
}

} // namespace
