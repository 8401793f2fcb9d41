#include "ui/mainwindow/tform1.h"

#include "cardstore/lines.h"
#include "cardstore/tree.h"

#include <QAbstractItemDelegate>
#include <QList>
#include <QMessageBox>
#include <QMouseEvent>
#include <QToolBar>
#include <QTreeWidget>

#include <vector>

namespace keyvale {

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

tkart* TForm1::selectedSection() {
    const int id = nodeId(selectedNode());
    return validId(st_.karts, id) ? &st_.karts[static_cast<std::size_t>(id - 1)] : nullptr;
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

void TForm1::RebuildTree() {
    detachTreeHandlers();
    TreeView1->clear();

    const karts_t& karts = st_.karts;
    const std::vector<std::ptrdiff_t> place = treePlacement(karts);
    // Nodes are linked while still outside the tree, then inserted at once.
    std::vector<QTreeWidgetItem*> nodes(karts.size(), nullptr);
    QList<QTreeWidgetItem*> topLevel;
    for (std::size_t i = 0; i < karts.size(); ++i) {
        if (place[i] == kHidden) continue;
        nodes[i] = newNode(karts[i]);
        if (place[i] == kTopLevel)
            topLevel.append(nodes[i]);
        else
            nodes[static_cast<std::size_t>(place[i])]->addChild(nodes[i]);
    }
    TreeView1->addTopLevelItems(topLevel);
    for (std::size_t i = 0; i < karts.size(); ++i)
        if (nodes[i] && karts[i].expanded && nodes[i]->childCount() > 0)
            nodes[i]->setExpanded(true);

    attachTreeHandlers();
}

// The new section goes where its node goes: beside the selected node (under
// that node's parent) or, as a subsection, under the selected node itself.
void TForm1::addSection(bool asChild) {
    QTreeWidgetItem* selected = selectedNode();
    QTreeWidgetItem* parentNode = nullptr;
    if (selected) {
        if (!validId(st_.karts, nodeId(selected))) return;
        parentNode = asChild ? selected : selected->parent();
    }
    const int parentId = nodeId(parentNode);
    if (parentNode && !validId(st_.karts, parentId)) return;

    appendSection(st_.karts, parentId);
    QTreeWidgetItem* node = newNode(st_.karts.back());
    if (parentNode) {
        parentNode->addChild(node);
        // Expanding raises itemExpanded, which records the parent as expanded.
        parentNode->setExpanded(true);
    } else {
        TreeView1->addTopLevelItem(node);
    }
    if (!st_.modified) MarkModified();
}

void TForm1::ToolButton1Click() {
    addSection(false);
}

void TForm1::ToolButton2Click() {
    addSection(true);
}

void TForm1::ToolButton8Click() {
    QTreeWidgetItem* node = selectedNode();
    if (!node || node->childCount() > 0) return;
    const int id = nodeId(node);
    if (!validId(st_.karts, id)) return;
    if (QMessageBox::question(this, QStringLiteral("Подтверждение"),
                              QStringLiteral("Вы уверены, что хотите удалить эту запись?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    deleteSection(st_.karts, static_cast<std::size_t>(id - 1));
    RebuildTree();
    if (!st_.modified) MarkModified();
}

void TForm1::ToolButton9Click() {
    if (!st_.modified) MarkModified();
}

// Runs when the in-place editor closes, committed or cancelled: the node's
// text, whatever it is now, becomes the section's name.
void TForm1::TreeView1EditingEnd() {
    QTreeWidgetItem* node = TreeView1->currentItem();
    const int id = nodeId(node);
    if (!validId(st_.karts, id)) return;
    const QString text = node->text(0);
    std::string name = oneLine(text.toStdString());
    const QString shown = QString::fromStdString(name);
    if (shown != text) node->setText(0, shown);
    node->setToolTip(0, shown);
    st_.karts[static_cast<std::size_t>(id - 1)].name = std::move(name);
    if (!st_.modified) MarkModified();
}

void TForm1::TreeView1Expanded(QTreeWidgetItem* node) {
    const int id = nodeId(node);
    if (validId(st_.karts, id)) st_.karts[static_cast<std::size_t>(id - 1)].expanded = true;
}

void TForm1::TreeView1Collapsed(QTreeWidgetItem* node) {
    const int id = nodeId(node);
    if (validId(st_.karts, id)) st_.karts[static_cast<std::size_t>(id - 1)].expanded = false;
}

void TForm1::TreeView1SelectionChanged() {
    if (TreeView1->topLevelItemCount() == 0) return;
    if (!selectedNode()) return;
    if (!ToolBar2->isEnabled()) ToolBar2->setEnabled(true);
    if (const tkart* section = selectedSection()) loadCardIntoGrid(*section);
}

} // namespace keyvale
