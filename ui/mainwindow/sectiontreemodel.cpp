/*
 * Maps the flat card table onto a Qt tree without copying names. A node's internal id is its table
 * position, and parallel vectors indexed by position hold its shown parent, row, real depth and
 * anchor. place() asks placeSection for the real parent and appends the position to its shown
 * parent's child list or to roots_. rebuild() places every row under a model reset, while
 * placeLast() places only the newest row inside an insert-rows notice. Sections deeper than
 * maxShownDepth hang under an anchor ancestor and are reported as deep.
 */
#include "ui/mainwindow/sectiontreemodel.h"

#include "cardstore/tree.h"

#include <QFont>

namespace keyvale {

SectionTreeModel::SectionTreeModel(const karts_t& karts, int maxShownDepth, QObject* parent)
    : QAbstractItemModel(parent), karts_(karts), maxShownDepth_(maxShownDepth) {}

// A node's row is the size of its shown parent's child list when it is placed. This is why
// positions must be placed in ascending order.
void SectionTreeModel::place(std::size_t i) {
    const std::ptrdiff_t p = placeSection(karts_, i, up_);
    if (p == kHidden) return;
    if (p == kTopLevel) {
        up_[i] = kTopLevel;
        anchor_[i] = static_cast<std::uint32_t>(i);
        row_[i] = static_cast<std::uint32_t>(roots_.size());
        roots_.push_back(static_cast<std::uint32_t>(i));
        return;
    }
    const auto parent = static_cast<std::size_t>(p);
    const std::uint32_t depth = depth_[parent] + 1;
    depth_[i] = depth;
    // An example with maxShownDepth 3: a depth-1 node anchors itself (1+2 <= 3). A depth-2 node
    // inherits its parent's anchor, the depth-1 node, and so do all deeper nodes.
    anchor_[i] = depth + 2 <= static_cast<std::uint32_t>(maxShownDepth_)
                     ? static_cast<std::uint32_t>(i)
                     : anchor_[parent];
    // In the same example, depth 2 (2 < 3) stays under its real parent, while depths 3, 4 and so
    // on go under the depth-1 anchor. The view therefore never shows more than three levels.
    const std::size_t shownParent =
        depth < static_cast<std::uint32_t>(maxShownDepth_) ? parent : anchor_[parent];
    up_[i] = static_cast<std::ptrdiff_t>(shownParent);
    auto& siblings = children_[shownParent];
    row_[i] = static_cast<std::uint32_t>(siblings.size());
    siblings.push_back(static_cast<std::uint32_t>(i));
}

void SectionTreeModel::rebuild() {
    beginResetModel();
    const std::size_t n = karts_.size();
    // Every entry starts hidden, and place() overwrites it only for sections that get a node.
    up_.assign(n, kHidden);
    row_.assign(n, 0);
    depth_.assign(n, 0);
    anchor_.assign(n, 0);
    children_.clear();
    children_.resize(n);
    roots_.clear();
    for (std::size_t i = 0; i < n; ++i)
        place(i);
    endResetModel();
}

QModelIndex SectionTreeModel::placeLast() {
    // Expects the table to hold at least one section, the one just appended. The vectors grow by
    // that one entry.
    const std::size_t i = karts_.size() - 1;
    up_.resize(i + 1, kHidden);
    row_.resize(i + 1, 0);
    depth_.resize(i + 1, 0);
    anchor_.resize(i + 1, 0);
    children_.resize(i + 1);
    // The parent is looked up here as well as in place(), because the row must be announced before
    // place() changes anything.
    const std::ptrdiff_t p = placeSection(karts_, i, up_);
    if (p == kHidden) return {};
    // Where it will go, to announce the row before it is there.
    const QModelIndex parentNode =
        p == kTopLevel ? QModelIndex()
        : depth_[static_cast<std::size_t>(p)] + 1 < static_cast<std::uint32_t>(maxShownDepth_)
            ? nodeAt(static_cast<std::size_t>(p))
            : nodeAt(anchor_[static_cast<std::size_t>(p)]);
    // place() appends, so the new row is the parent's current row count.
    const int row = rowCount(parentNode);
    beginInsertRows(parentNode, row, row);
    place(i);
    endInsertRows();
    return nodeAt(i);
}

void SectionTreeModel::nameChanged(const QModelIndex& node) {
    if (node.isValid()) emit dataChanged(node, node);
}

QModelIndex SectionTreeModel::nodeAt(std::size_t pos) const {
    if (pos >= up_.size() || up_[pos] == kHidden) return {};
    // The table position rides in the index as its internal id, which positionOf reads back.
    return createIndex(static_cast<int>(row_[pos]), 0, static_cast<quintptr>(pos));
}

bool SectionTreeModel::isDeep(const QModelIndex& node) const {
    return node.isValid() && depth_[positionOf(node)] >= static_cast<std::uint32_t>(maxShownDepth_);
}

const std::vector<std::uint32_t>& SectionTreeModel::childrenOf(const QModelIndex& parent) const {
    return parent.isValid() ? children_[positionOf(parent)] : roots_;
}

QModelIndex SectionTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0 || parent.column() > 0) return {};
    const auto& siblings = childrenOf(parent);
    if (static_cast<std::size_t>(row) >= siblings.size()) return {};
    return createIndex(row, 0, static_cast<quintptr>(siblings[static_cast<std::size_t>(row)]));
}

QModelIndex SectionTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    // A parent entry below zero gives the invisible root.
    const std::ptrdiff_t up = up_[positionOf(child)];
    return up < 0 ? QModelIndex() : nodeAt(static_cast<std::size_t>(up));
}

int SectionTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) return 0;
    return static_cast<int>(childrenOf(parent).size());
}

int SectionTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool SectionTreeModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant SectionTreeModel::data(const QModelIndex& node, int role) const {
    if (!node.isValid()) return {};
    const std::size_t pos = positionOf(node);
    // Ids are position plus one, so the first section is id 1 and 0 stays free for no node. Id and
    // deep role need no table access, so they are answered before the size check.
    if (role == kIdRole) return static_cast<int>(pos + 1);
    const bool deep = isDeep(node);
    if (role == kDeepRole) return deep;
    // A node outlives its section only while the table is being changed.
    if (pos >= karts_.size()) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return QString::fromStdString(karts_[pos].name);
    case Qt::ToolTipRole: {
        // A long name in a narrow tree can still be read whole.
        const QString name = QString::fromStdString(karts_[pos].name);
        if (!deep) return name;
        // The real level is shown one-based; a node at depth 100 reads "уровень вложенности 101".
        return name +
               QStringLiteral("\n(уровень вложенности %1, показан выше)").arg(depth_[pos] + 1);
    }
    case Qt::FontRole: {
        if (!deep) return {};
        QFont font;
        font.setItalic(true);
        return font;
    }
    default:
        return {};
    }
}

bool SectionTreeModel::setData(const QModelIndex& node, const QVariant& value, int role) {
    if (!node.isValid() || role != Qt::EditRole) return false;
    // The model itself changes nothing. The window's handler writes the table and then calls
    // nameChanged to repaint the node.
    emit nameEdited(node, value.toString());
    return true;
}

Qt::ItemFlags SectionTreeModel::flags(const QModelIndex& node) const {
    if (!node.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

} // namespace keyvale
