#include "ui/mainwindow/tform1.h"

#include "cardstore/lines.h"
#include "cardstore/tree.h"
#include "ui/mainwindow/openedits.h"

#include <QAbstractItemDelegate>
#include <QList>
#include <QMessageBox>
#include <QMouseEvent>
#include <QToolBar>
#include <QTreeWidget>

#include <vector>

namespace keyvale {

namespace {

// A node shown above its real depth (see RebuildTree).
constexpr int kDeepRole = Qt::UserRole + 1;

bool isDeep(const QTreeWidgetItem* node) {
    return node && node->data(0, kDeepRole).toBool();
}

int depthOf(const QTreeWidgetItem* node) {
    int depth = 0;
    for (; node && node->parent(); node = node->parent())
        ++depth;
    return depth;
}

void markDeep(QTreeWidgetItem* node, int depth) {
    node->setData(0, kDeepRole, true);
    QFont font = node->font(0);
    font.setItalic(true);
    node->setFont(0, font);
    node->setToolTip(0,
                     node->text(0) +
                         QStringLiteral("\n(уровень вложенности %1, показан выше)").arg(depth + 1));
}

} // namespace

int TForm1::nodeId(const QTreeWidgetItem* node) {
    return node ? node->data(0, Qt::UserRole).toInt() : 0;
}

QTreeWidgetItem* TForm1::selectedNode() const {
    // selectedItems() leaves out hidden nodes, and a node that a find filter
    // hides is still the selected section. The selection is the current node
    // whenever the user or the program selects one.
    QTreeWidgetItem* current = TreeView1->currentItem();
    if (current && current->isSelected()) return current;
    const QList<QTreeWidgetItem*> selected = TreeView1->selectedItems();
    return selected.isEmpty() ? nullptr : selected.constFirst();
}

tkart* TForm1::shownSection() {
    return findSection(st_.karts, shownSection_);
}

tkart* TForm1::selectedSection() {
    return findSection(st_.karts, nodeId(selectedNode()));
}

QTreeWidgetItem* TForm1::newNode(const tkart& section) const {
    auto* node = new QTreeWidgetItem;
    const QString name = QString::fromStdString(section.name);
    node->setText(0, name);
    node->setToolTip(0, name); // a long name in a narrow tree can still be read whole
    node->setData(0, Qt::UserRole, section.id);
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    return node;
}

void TForm1::attachTreeHandlers() {
    treeHandlers_ = {
        connect(TreeView1, &QTreeWidget::itemSelectionChanged, this,
                &TForm1::TreeView1SelectionChanged),
        connect(TreeView1->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
                &TForm1::TreeView1EditingEnd),
        connect(TreeView1, &QTreeWidget::itemExpanded, this, &TForm1::TreeView1Expanded),
        connect(TreeView1, &QTreeWidget::itemCollapsed, this, &TForm1::TreeView1Collapsed),
        // The view itself commits a name when the current node changes under an
        // open editor, without the editing-end signal.
        connect(TreeView1, &QTreeWidget::itemChanged, this,
                [this](QTreeWidgetItem* node) {
                    const tkart* section = findSection(st_.karts, nodeId(node));
                    if (section && node->text(0) != QString::fromStdString(section->name))
                        storeName(node);
                }),
    };
}

void TForm1::detachTreeHandlers() {
    for (auto& c : treeHandlers_)
        disconnect(c);
}

// A right click leaves the selection alone.
bool TForm1::treeEventFilter(QObject* watched, QEvent* event) {
    if (watched != TreeView1->viewport()) return false;
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
        return false;
    return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
}

// Sections nested deeper than kMaxShownDepth levels are shown on the last
// level, under their ancestor on the level before, in italics: a tree view
// lays out and destroys its nodes recursively, and a chain of a hundred
// thousand sections would overflow the stack. The table is not changed.
void TForm1::RebuildTree() {
    // The tree's name editor goes with the nodes; the shown card loses its node.
    storePendingEdits();
    shownSection_ = 0;
    detachTreeHandlers();
    TreeView1->clear();

    const karts_t& karts = st_.karts;
    const std::vector<std::ptrdiff_t> place = treePlacement(karts);
    // Nodes are linked while still outside the tree, then inserted at once.
    std::vector<QTreeWidgetItem*> nodes(karts.size(), nullptr);
    std::vector<int> depth(karts.size(), 0);
    // For a section on the level before the last, itself; for a deeper one,
    // that ancestor. Parents stand before their children, so one pass does.
    std::vector<std::size_t> anchor(karts.size(), 0);
    QList<QTreeWidgetItem*> topLevel;
    for (std::size_t i = 0; i < karts.size(); ++i) {
        if (place[i] == kHidden) continue;
        nodes[i] = newNode(karts[i]);
        if (place[i] == kTopLevel) {
            topLevel.append(nodes[i]);
            anchor[i] = i;
            continue;
        }
        const auto p = static_cast<std::size_t>(place[i]);
        depth[i] = depth[p] + 1;
        anchor[i] = depth[i] <= kMaxShownDepth - 2 ? i : anchor[p];
        if (depth[i] < kMaxShownDepth) {
            nodes[p]->addChild(nodes[i]);
        } else {
            nodes[anchor[p]]->addChild(nodes[i]);
            markDeep(nodes[i], depth[i]);
        }
    }
    TreeView1->addTopLevelItems(topLevel);
    for (std::size_t i = 0; i < karts.size(); ++i)
        if (nodes[i] && karts[i].expanded && nodes[i]->childCount() > 0)
            nodes[i]->setExpanded(true);

    attachTreeHandlers();
}

// The new section goes where its node goes: beside the selected node (under
// that node's parent) or, as a subsection, under the selected node itself.
// A section that would stand deeper than the tree shows is placed as the
// deep ones of RebuildTree are.
void TForm1::addSection(bool asChild) {
    QTreeWidgetItem* selected = selectedNode();
    const int chosen = nodeId(selected);
    QTreeWidgetItem* parentNode = nullptr;
    bool deep = false;
    if (selected) {
        if (!findSection(st_.karts, chosen)) return;
        deep = isDeep(selected) || (asChild && depthOf(selected) >= kMaxShownDepth - 1);
        parentNode = asChild && !deep ? selected : selected->parent();
        if (parentNode && !findSection(st_.karts, nodeId(parentNode))) return;
    }

    const std::int32_t id = keyvale::addSection(
        st_.karts, chosen, asChild ? SectionPlace::Under : SectionPlace::Beside);
    if (id == 0) return;
    QTreeWidgetItem* node = newNode(*findSection(st_.karts, id));
    if (parentNode) {
        parentNode->addChild(node);
        // Expanding raises itemExpanded, which records the parent as expanded.
        parentNode->setExpanded(true);
        if (deep) {
            markDeep(node, depthOf(node));
            if (asChild) findSection(st_.karts, chosen)->expanded = true;
        }
    } else {
        TreeView1->addTopLevelItem(node);
    }
    MarkModified();
}

void TForm1::ToolButton1Click() {
    addSection(false);
}

void TForm1::ToolButton2Click() {
    addSection(true);
}

void TForm1::ToolButton8Click() {
    // A section with subsections stays (the button's hint says so), also one
    // shown on the last level, whose subsections hang beside it.
    const int id = nodeId(selectedNode());
    if (!findSection(st_.karts, id) || hasSubsections(st_.karts, id)) return;
    if (QMessageBox::question(this, QStringLiteral("Подтверждение"),
                              QStringLiteral("Вы уверены, что хотите удалить эту запись?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    storePendingEdits();
    // The shown section goes: what the grid and the memo still show belongs to none.
    shownSection_ = 0;
    deleteBranch(st_.karts, id);
    RebuildTree();
    MarkModified();
}

void TForm1::ToolButton9Click() {
    MarkModified();
}

// Runs when the in-place editor closes, committed or cancelled: the node's
// text, whatever it is now, becomes the section's name.
void TForm1::TreeView1EditingEnd() {
    storeName(TreeView1->currentItem());
}

// A name left as it was keeps its bytes, also those that are not UTF-8.
void TForm1::storeName(QTreeWidgetItem* node) {
    tkart* section = findSection(st_.karts, nodeId(node));
    if (!section) return;
    std::string& name = section->name;
    const QString text = node->text(0);
    if (text != QString::fromStdString(name)) {
        name = oneLine(text.toStdString());
        const QString shown = QString::fromStdString(name);
        if (shown != text) node->setText(0, shown);
        node->setToolTip(0, shown);
    }
    MarkModified();
}

void TForm1::TreeView1Expanded(QTreeWidgetItem* node) {
    if (tkart* section = findSection(st_.karts, nodeId(node))) section->expanded = true;
}

void TForm1::TreeView1Collapsed(QTreeWidgetItem* node) {
    if (tkart* section = findSection(st_.karts, nodeId(node))) section->expanded = false;
}

void TForm1::TreeView1SelectionChanged() {
    // What was typed for the section shown until now goes to it, not to the next one.
    storePendingEdits();
    if (TreeView1->topLevelItemCount() == 0 || !selectedNode()) {
        shownSection_ = 0;
        return;
    }
    if (!ToolBar2->isEnabled()) ToolBar2->setEnabled(true);
    if (const tkart* section = selectedSection()) loadCardIntoGrid(*section);
}

} // namespace keyvale
