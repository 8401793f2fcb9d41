#include "ui/mainwindow/tform1.h"

#include "fileutil/lines.h"
#include "ui/mainwindow/sectiontreemodel.h"

#include <QAbstractItemDelegate>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QToolBar>
#include <QTreeView>

namespace keyvale {

int TForm1::nodeId(const QModelIndex& node) {
    return node.isValid() ? node.data(SectionTreeModel::kIdRole).toInt() : 0;
}

QModelIndex TForm1::selectedNode() const {
    // A node that a find filter hides is still the selected section. The
    // selection is the current node whenever the user or the program selects one.
    const QModelIndex current = TreeView1->currentIndex();
    if (current.isValid() && TreeView1->selectionModel()->isSelected(current)) return current;
    const QModelIndexList selected = TreeView1->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : selected.constFirst();
}

tkart* TForm1::shownSection() {
    return findSection(st_.karts, shownSection_);
}

tkart* TForm1::selectedSection() {
    return findSection(st_.karts, nodeId(selectedNode()));
}

void TForm1::attachTreeHandlers() {
    treeHandlers_ = {
        connect(TreeView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &TForm1::TreeView1SelectionChanged),
        connect(TreeView1->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
                &TForm1::TreeView1EditingEnd),
        connect(TreeView1, &QTreeView::expanded, this, &TForm1::TreeView1Expanded),
        connect(TreeView1, &QTreeView::collapsed, this, &TForm1::TreeView1Collapsed),
        // The view itself commits a name when the current node changes under an
        // open editor, without the editing-end signal.
        connect(treeModel_, &SectionTreeModel::nameEdited, this,
                [this](const QModelIndex& node, const QString& text) {
                    const tkart* section = findSection(st_.karts, nodeId(node));
                    if (section && text != QString::fromStdString(section->name))
                        storeName(node, text);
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

// The model places the nodes; the view is told to expand the recorded ones
// while its layout is still pending, so that it lays out once, after all of them.
void TForm1::RebuildTree() {
    // The tree's name editor goes with the nodes; the shown card loses its node.
    storePendingEdits();
    shownSection_ = 0;
    detachTreeHandlers();
    treeModel_->rebuild();
    const karts_t& karts = st_.karts;
    for (std::size_t i = 0; i < karts.size(); ++i) {
        if (!karts[i].expanded) continue;
        const QModelIndex node = treeModel_->nodeAt(i);
        if (node.isValid() && treeModel_->hasChildren(node)) TreeView1->expand(node);
    }
    attachTreeHandlers();
}

// The new section goes where its node goes: beside the selected node (under
// that node's parent) or, as a subsection, under the selected node itself.
// A section that would stand deeper than the tree shows is placed as the
// deep ones of RebuildTree are.
void TForm1::addSection(bool asChild) {
    const QModelIndex selected = selectedNode();
    const int chosen = selected.isValid() ? nodeId(selected) : 0;
    if (selected.isValid()) {
        if (!findSection(st_.karts, chosen)) return;
        const QModelIndex parentNode = selected.parent();
        if (parentNode.isValid() && !findSection(st_.karts, nodeId(parentNode))) return;
    }

    if (keyvale::addSection(st_.karts, chosen,
                            asChild ? SectionPlace::Under : SectionPlace::Beside) == 0)
        return;
    const QModelIndex node = treeModel_->placeLast();
    if (node.parent().isValid()) {
        // Expanding raises the expanded signal, which records the parent as expanded.
        TreeView1->expand(node.parent());
        // A deep subsection stands beside its parent, which has no node to expand.
        if (asChild && treeModel_->isDeep(node)) findSection(st_.karts, chosen)->expanded = true;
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
    // shown on the last level, whose subsections stand beside it.
    const QModelIndex node = selectedNode();
    const int id = node.isValid() ? nodeId(node) : 0;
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
    const QModelIndex node = TreeView1->currentIndex();
    storeName(node, node.data(Qt::EditRole).toString());
}

// A name left as it was keeps its bytes, also those that are not UTF-8.
void TForm1::storeName(const QModelIndex& node, const QString& text) {
    tkart* section = findSection(st_.karts, nodeId(node));
    if (!section) return;
    std::string& name = section->name;
    if (text != QString::fromStdString(name)) {
        name = oneLine(text.toStdString());
        treeModel_->nameChanged(node);
    }
    MarkModified();
}

void TForm1::TreeView1Expanded(const QModelIndex& node) {
    if (tkart* section = findSection(st_.karts, nodeId(node))) section->expanded = true;
}

void TForm1::TreeView1Collapsed(const QModelIndex& node) {
    if (tkart* section = findSection(st_.karts, nodeId(node))) section->expanded = false;
}

void TForm1::TreeView1SelectionChanged() {
    // What was typed for the section shown until now goes to it, not to the next one.
    storePendingEdits();
    if (treeModel_->rowCount() == 0 || !selectedNode().isValid()) {
        shownSection_ = 0;
        return;
    }
    if (!ToolBar2->isEnabled()) ToolBar2->setEnabled(true);
    if (const tkart* section = selectedSection()) loadCardIntoGrid(*section);
}

} // namespace keyvale
