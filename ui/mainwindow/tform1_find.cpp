// Find: a query above the tree filters it as the user types. The filter only
// hides and shows nodes; the table, the recorded expansion state and
// `modified` stay as they were, and Escape gives the tree back.
#include "ui/mainwindow/tform1.h"

#include "cardstore/search.h"
#include "ui/mainwindow/sectiontreemodel.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <functional>

namespace keyvale {

namespace {

// Draws matches in bold from the filter's own record: a font set on each
// node would make the view lay itself out again for every node.
class FindDelegate : public QStyledItemDelegate {
public:
    FindDelegate(std::function<bool(int)> isMatch, QObject* parent)
        : QStyledItemDelegate(parent), isMatch_(std::move(isMatch)) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (isMatch_(index.data(SectionTreeModel::kIdRole).toInt())) option->font.setBold(true);
    }

private:
    std::function<bool(int)> isMatch_;
};

} // namespace

bool TForm1::isFindMatch(int id) const {
    return find_.filtering && id >= 1 && static_cast<std::size_t>(id) <= find_.bold.size() &&
           find_.bold[static_cast<std::size_t>(id - 1)];
}

void TForm1::createFind() {
    // The rename handler listens to the tree's delegate: it moves with it.
    detachTreeHandlers();
    TreeView1->setItemDelegate(
        new FindDelegate([this](int id) { return isFindMatch(id); }, TreeView1));
    attachTreeHandlers();

    FindBar = new QToolBar(this);
    FindBar->setObjectName(QStringLiteral("FindBar"));
    FindBar->setMovable(false);
    FindBar->setFloatable(false);
    FindBar->toggleViewAction()->setEnabled(false);
    FindBar->toggleViewAction()->setVisible(false);
    FindEdit1 = new QLineEdit(FindBar);
    FindEdit1->setObjectName(QStringLiteral("FindEdit1"));
    FindEdit1->setPlaceholderText(QStringLiteral("Поиск"));
    FindEdit1->setToolTip(QStringLiteral("Поиск"));
    FindEdit1->setClearButtonEnabled(true);
    FindEdit1->installEventFilter(this);
    FindBar->addWidget(FindEdit1);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, FindBar);
    FindBar->hide();
    TreeView1->installEventFilter(this);

    MenuItem1->addSeparator();
    EditFind1 = MenuItem1->addAction(QStringLiteral("Найти..."));
    EditFind1->setObjectName(QStringLiteral("EditFind1"));
    EditFind1->setToolTip(QStringLiteral("Найти"));
    EditFind1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    FindNext1 = new QAction(this);
    FindNext1->setObjectName(QStringLiteral("FindNext1"));
    FindNext1->setShortcut(QKeySequence(Qt::Key_F3));
    FindPrevious1 = new QAction(this);
    FindPrevious1->setObjectName(QStringLiteral("FindPrevious1"));
    FindPrevious1->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    addAction(FindNext1);
    addAction(FindPrevious1);

    connect(EditFind1, &QAction::triggered, this, &TForm1::EditFind1Click);
    connect(FindNext1, &QAction::triggered, this, &TForm1::FindNext1Click);
    connect(FindPrevious1, &QAction::triggered, this, &TForm1::FindPrevious1Click);
    connect(FindEdit1, &QLineEdit::textChanged, this, &TForm1::FindEdit1Change);
}

void TForm1::EditFind1Click() {
    FindBar->show();
    FindEdit1->setFocus(Qt::ShortcutFocusReason);
    FindEdit1->selectAll();
}

void TForm1::FindClose() {
    FindEdit1->clear(); // gives the tree back
    FindBar->hide();
    TreeView1->setFocus(Qt::OtherFocusReason);
}

void TForm1::FindNext1Click() {
    selectMatch(1);
}

void TForm1::FindPrevious1Click() {
    selectMatch(-1);
}

bool TForm1::findEventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !FindBar || FindBar->isHidden()) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (watched == FindEdit1) {
        if (key == Qt::Key_Escape) {
            FindClose();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
            selectMatch(0);
            if (find_.filtering && !find_.matches.empty())
                TreeView1->setFocus(Qt::OtherFocusReason);
            return true;
        }
    } else if (watched == TreeView1 && key == Qt::Key_Escape) {
        // The tree's name editor is a child of its own and gets its Escape first.
        FindClose();
        return true;
    }
    return false;
}

// The expansion of the tree's nodes before the filter, by table position.
void TForm1::startFiltering() {
    const std::size_t n = st_.karts.size();
    find_.wasExpanded.assign(n, 0);
    find_.hidden.assign(n, 0);
    find_.bold.assign(n, 0);
    for (std::size_t p = 0; p < n; ++p) {
        const QModelIndex node = treeModel_->nodeAt(p);
        if (node.isValid()) find_.wasExpanded[p] = TreeView1->isExpanded(node);
    }
    find_.selectedBefore = nodeId(selectedNode());
    find_.index = SearchIndex(st_.karts);
    find_.touched.clear();
    find_.touching = connect(TreeView1->selectionModel(), &QItemSelectionModel::selectionChanged,
                             this, [this] { find_.touched.push_back(nodeId(selectedNode())); });
    // What the filter expands is not the user's expansion: it is not recorded.
    disconnect(treeHandlers_[2]);
    disconnect(treeHandlers_[3]);
    // The tree's structure stays as it was while part of it is out of sight.
    for (QToolButton* b : {ToolButton1, ToolButton2, ToolButton8, ToolButton9})
        b->setEnabled(false);
    find_.filtering = true;
}

void TForm1::stopFiltering() {
    if (!find_.filtering) return;
    find_.filtering = false;
    disconnect(find_.touching);
    find_.index = SearchIndex();
    detachTreeHandlers();
    for (std::size_t p = 0; p < find_.wasExpanded.size(); ++p) {
        const QModelIndex node = treeModel_->nodeAt(p);
        if (!node.isValid()) continue;
        if (find_.hidden[p]) TreeView1->setRowHidden(node.row(), node.parent(), false);
        if (TreeView1->isExpanded(node) != static_cast<bool>(find_.wasExpanded[p]))
            TreeView1->setExpanded(node, find_.wasExpanded[p]);
    }
    attachTreeHandlers();
    for (QToolButton* b : {ToolButton1, ToolButton2, ToolButton8, ToolButton9})
        b->setEnabled(true);
    // A section chosen while filtering stays chosen and in sight: opening the
    // branches on its path is the user's expansion and is recorded as such.
    const QModelIndex selected = selectedNode();
    if (selected.isValid() && nodeId(selected) != find_.selectedBefore)
        TreeView1->scrollTo(selected);
    find_.wasExpanded.clear();
    find_.matches.clear();
    TreeView1->viewport()->update(); // no node is bold any more
}

void TForm1::FindEdit1Change(const QString& text) {
    const std::string query = text.toStdString();
    if (queryWords(query).empty()) {
        stopFiltering();
        return;
    }
    if (!find_.filtering) startFiltering();
    // Sections added or deleted elsewhere would leave the nodes behind: start afresh.
    if (find_.wasExpanded.size() != st_.karts.size()) {
        stopFiltering();
        startFiltering();
    }
    find_.touched.push_back(nodeId(selectedNode()));
    find_.touched.push_back(nodeId(TreeView1->currentIndex())); // a name edited in place
    for (std::int32_t id : find_.touched)
        find_.index.refresh(st_.karts, id);
    find_.touched.clear();
    find_.touched.push_back(nodeId(selectedNode()));
    const FindResult result = find_.index.find(st_.karts, query);
    const std::size_t n = find_.wasExpanded.size();
    std::vector<char> shown(n, 0), match(n, 0);
    for (std::int32_t id : result.shown)
        shown[static_cast<std::size_t>(id - 1)] = 1;
    for (std::int32_t id : result.matches)
        match[static_cast<std::size_t>(id - 1)] = 1;
    for (std::size_t p = 0; p < n; ++p) {
        const QModelIndex node = treeModel_->nodeAt(p);
        if (node.isValid() && find_.hidden[p] != !shown[p]) {
            find_.hidden[p] = !shown[p];
            TreeView1->setRowHidden(node.row(), node.parent(), find_.hidden[p]);
        }
    }
    // A shown node below another keeps its path open. Hiding first lets the
    // view lay out once, after all of it.
    for (std::size_t p = 0; p < n; ++p) {
        if (!shown[p]) continue;
        const QModelIndex parent = treeModel_->nodeAt(p).parent();
        if (parent.isValid() && !TreeView1->isExpanded(parent)) TreeView1->expand(parent);
    }
    find_.bold = std::move(match);
    TreeView1->viewport()->update();
    find_.matches = result.matches;
}

// Step 0 goes to the first match; 1 and -1 to the next and previous one after
// the selected node, round the end.
void TForm1::selectMatch(int step) {
    if (!find_.filtering || find_.matches.empty()) return;
    const auto& m = find_.matches;
    const auto count = static_cast<std::ptrdiff_t>(m.size());
    const auto at = std::find(m.begin(), m.end(), nodeId(selectedNode()));
    std::ptrdiff_t k = 0;
    if (step != 0 && at != m.end())
        k = ((at - m.begin()) + step + count) % count;
    else if (step < 0)
        k = count - 1;
    const QModelIndex node =
        treeModel_->nodeAt(static_cast<std::size_t>(m[static_cast<std::size_t>(k)] - 1));
    TreeView1->setCurrentIndex(node);
    TreeView1->scrollTo(node);
}

} // namespace keyvale
