// The section tree's model: a view of the card table, not a copy of it. It
// keeps only where each section's node stands (its parent node and its row);
// names, ids and tool tips are read from the table when the view asks.
#pragma once

#include "cardstore/cardtable.h"

#include <QAbstractItemModel>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace keyvale {

class SectionTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The id of a node's section.
    static constexpr int kIdRole = Qt::UserRole;
    // True for a node shown above its real depth.
    static constexpr int kDeepRole = Qt::UserRole + 1;

    // Sections nested deeper than `maxShownDepth` levels are shown on the last
    // level, under their ancestor on the level before.
    SectionTreeModel(const karts_t& karts, int maxShownDepth, QObject* parent = nullptr);

    // Places every section of the table anew: a reset of the model.
    void rebuild();
    // Places the section just appended at the end of the table as the last
    // node of its level; its node, or an invalid index when it gets none.
    QModelIndex placeLast();
    // The section's name changed in the table: its node shows it again.
    void nameChanged(const QModelIndex& node);

    // The node of the section at table position `pos`, or an invalid index.
    QModelIndex nodeAt(std::size_t pos) const;
    bool isDeep(const QModelIndex& node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& node, int role = Qt::DisplayRole) const override;
    // An edited name is handed on (nameEdited), not stored: the window's
    // handlers write the table.
    bool setData(const QModelIndex& node, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& node) const override;

signals:
    void nameEdited(const QModelIndex& node, const QString& text);

private:
    static std::size_t positionOf(const QModelIndex& node) { return node.internalId(); }
    const std::vector<std::uint32_t>& childrenOf(const QModelIndex& parent) const;
    // Places the section at position i; every earlier one is placed.
    void place(std::size_t i);

    const karts_t& karts_;
    int maxShownDepth_;
    // By table position: the parent node's position (kTopLevel, kHidden from
    // cardstore/tree.h), the row under it, the real depth, and the ancestor on
    // the level before the last, under which deeper descendants are shown.
    std::vector<std::ptrdiff_t> up_;
    std::vector<std::uint32_t> row_;
    std::vector<std::uint32_t> depth_;
    std::vector<std::uint32_t> anchor_;
    std::vector<std::vector<std::uint32_t>> children_;
    std::vector<std::uint32_t> roots_;
};

} // namespace keyvale
