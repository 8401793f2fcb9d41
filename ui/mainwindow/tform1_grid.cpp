#include "ui/mainwindow/tform1.h"

#include "fileutil/lines.h"
#include "ui/dialogs/tform3.h"
#include "ui/mainwindow/cardgridcells.h"
#include "ui/mainwindow/cardgriddelegate.h"
#include "ui/mainwindow/clipboardguard.h"
#include "ui/mainwindow/openedits.h"
#include "ui/mainwindow/sectiontreemodel.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace keyvale {

namespace {

constexpr int kViewColumns = 3;
constexpr int kEditColumns = 2;
constexpr auto kEditTriggers = QAbstractItemView::DoubleClicked |
                               QAbstractItemView::SelectedClicked |
                               QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed;

DrawCellDelegate& gridDelegate(QTableWidget& grid) {
    return *static_cast<DrawCellDelegate*>(grid.itemDelegate());
}

// The grid itself or its cell editor.
bool isGridWidget(const QTableWidget& grid, const QWidget* w) {
    return w && (w == &grid || grid.isAncestorOf(w));
}

// The row of the card that grid row `r` shows, or nullptr when there is none.
// The grid holds the data rows only (the titles are its header), so grid row r
// is the card's row r.
tzapkart* cardRow(tkart* section, int r) {
    return section ? findRow(*section, r) : nullptr;
}

// Selects what the selection behaviour asks for: the current row or the current cell.
void selectCurrent(QTableWidget& grid) {
    const QModelIndex current = grid.currentIndex();
    if (!current.isValid()) return;
    QItemSelectionModel::SelectionFlags how = QItemSelectionModel::ClearAndSelect;
    if (grid.selectionBehavior() == QAbstractItemView::SelectRows) how |= QItemSelectionModel::Rows;
    grid.selectionModel()->select(current, how);
}

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

void TForm1::connectGridHandlers() {
    useGridItems(*StringGrid1);
    // Rows as high as a line of text: texts drawn 2 pixels below a cell's top
    // then sit where the centred ones do. Titles start at the left, so a narrow
    // column shows the beginning of its title.
    StringGrid1->verticalHeader()->setMinimumSectionSize(1);
    StringGrid1->verticalHeader()->setDefaultSectionSize(StringGrid1->fontMetrics().height() + 6);
    StringGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* painter = new DrawCellDelegate({}, StringGrid1);
    // Connected before the grid's own slots: the current row is still the edited one
    // when the editor closes with Tab and the grid moves on.
    connect(painter, &QAbstractItemDelegate::closeEditor, this, &TForm1::StringGrid1EditingDone);
    StringGrid1->setItemDelegate(painter);
    attachDrawCell();
    connect(StringGrid1, &QTableWidget::clicked, this, &TForm1::StringGrid1Click,
            Qt::UniqueConnection);
    connect(StringGrid1, &QTableWidget::doubleClicked, this, &TForm1::StringGrid1DblClick);
    connect(StringGrid1->model(), &QAbstractItemModel::rowsInserted, this,
            &TForm1::StringGrid1ColRowInserted);
    connect(StringGrid1->model(), &QAbstractItemModel::columnsInserted, this,
            &TForm1::StringGrid1ColRowInserted);
    // Cells leave the grid only through the copy command, marked secret: the
    // view's own copy keys are taken here, and it has no drag.
    StringGrid1->installEventFilter(this);
    StringGrid1->setDragEnabled(false);
    StringGrid1->setDragDropMode(QAbstractItemView::NoDragDrop);
    connect(ToolButton10, &QToolButton::clicked, this, &TForm1::ToolButton10Click);
    connect(ToolButton5, &QToolButton::clicked, this, &TForm1::ToolButton5Click);
    connect(ToolButton7, &QToolButton::clicked, this, &TForm1::ToolButton7Click);
    connect(ToolButton6, &QToolButton::clicked, this, &TForm1::ToolButton6Click);

    // Entering and leaving are moves of the focus between the grid (with its cell
    // editor) and another control of this window; a dialog or another program
    // taking the focus is neither. This runs before the clicked control sees the
    // press, so a row is written back before the tree can select another section.
    gridFocusHandler_ =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            const bool wasIn = isGridWidget(*StringGrid1, old);
            const bool isIn = isGridWidget(*StringGrid1, now);
            if (wasIn && !isIn && now && now->window() == this)
                StringGrid1EditingDone();
            else if (isIn && !wasIn && old && old->window() == this)
                QMetaObject::invokeMethod(this, &TForm1::StringGrid1Enter, Qt::QueuedConnection);
        });
}

// Ctrl+C and Ctrl+Insert on the grid itself; an open cell editor keeps its own.
bool TForm1::gridEventFilter(QObject* watched, QEvent* event) {
    if (watched != StringGrid1 || event->type() != QEvent::KeyPress) return false;
    if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) return false;
    ToolButton10Click();
    return true;
}

void TForm1::loadCardIntoGrid(const tkart& section) {
    const bool sameCard = shownSection_ == section.id;
    const int keptRow = StringGrid1->currentRow();
    const int keptColumn = StringGrid1->currentColumn();
    shownSection_ = section.id;
    loadNotes(section);
    showRows(*StringGrid1, section.rows, 0);
    // The grid always has a current cell, so copy and delete work at once:
    // the first row, or the row that was current when the same card comes again.
    if (StringGrid1->rowCount() > 0) {
        const int row = sameCard ? std::clamp(keptRow, 0, StringGrid1->rowCount() - 1) : 0;
        const int column = sameCard ? std::clamp(keptColumn, 0, StringGrid1->columnCount() - 1) : 0;
        StringGrid1->setCurrentCell(row, column);
        selectCurrent(*StringGrid1);
    }
}

// Commits a cell edit still open, as leaving the cell would: the card toolbar's
// buttons do not take the focus, and a row must not change under an open editor.
void TForm1::finishGridEdit() {
    commitOpenEditor(*StringGrid1);
}

void TForm1::StringGrid1DrawCell(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
    paintCardCell(painter, option, index);
}

void TForm1::StringGrid1ColRowInserted() {
    // Growing only: an insertion never drops rows of the card.
    if (tkart* section = selectedSection())
        growRows(*section, static_cast<std::size_t>(StringGrid1->rowCount()));
}

void TForm1::StringGrid1EditingDone() {
    const int r = StringGrid1->currentRow();
    tzapkart* row = cardRow(shownSection(), r);
    if (!row) return;
    // A line break pasted into a cell would split the card file's line. A cell
    // left as it was keeps its bytes, also those that are not UTF-8.
    const auto store = [&](int column, std::string& to) {
        const QString typed = textAt(*StringGrid1, r, column);
        if (typed == qs(to)) return;
        to = oneLine(typed.toStdString());
        if (qs(to) != typed) setTextAt(*StringGrid1, r, column, qs(to));
    };
    store(kFieldColumn, row->field);
    store(kValueColumn, row->value);
    MarkModified();
}

void TForm1::StringGrid1Enter() {
    if (treeModel_->rowCount() > 0 && selectedNode().isValid()) return;
    QMessageBox box(QMessageBox::Information, QStringLiteral("Не активно"),
                    QStringLiteral("Сначала выберите раздел"), QMessageBox::Ok, this);
    box.exec();
    TreeView1->setFocus(Qt::OtherFocusReason);
}

void TForm1::StringGrid1DblClick() {
    ToolButton10Click();
}

// The guard marks the value as a secret for clipboard managers and clears it
// again after a while.
void TForm1::ToolButton10Click() {
    finishGridEdit();
    if (const tzapkart* row = cardRow(selectedSection(), StringGrid1->currentRow()))
        clipboardGuard_->copy(qs(row->value));
}

void TForm1::ToolButton5Click() {
    finishGridEdit();
    const bool editMode = ToolButton5->isChecked();
    if (editMode && !selectedSection()) {
        // Rows left from a deleted section stay masked.
        ToolButton5->setChecked(false);
        return;
    }
    if (editMode) {
        StringGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
        StringGrid1->setEditTriggers(kEditTriggers);
        StringGrid1->setColumnCount(kEditColumns);
        setCellsEditable(*StringGrid1, true);
        gridDelegate(*StringGrid1).setDrawCell({});
        disconnect(StringGrid1, &QTableWidget::clicked, this, &TForm1::StringGrid1Click);
        ToolButton7->setEnabled(true);
        selectCurrent(*StringGrid1);
        return;
    }
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setColumnCount(kViewColumns);
    setCellsEditable(*StringGrid1, false);
    // From the card; rows whose section is gone keep the flags the grid holds.
    tkart* section = selectedSection();
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        const tzapkart* row = cardRow(section, r);
        setRowAttr(*StringGrid1, r, row ? row->attr : rowAttr(*StringGrid1, r));
    }
    StringGrid1->setColumnWidth(kAttrColumn, kAttrColumnWidth);
    StringGrid1->setHorizontalHeaderItem(kAttrColumn,
                                         new QTableWidgetItem(QStringLiteral("Атрибуты")));
    ToolButton7->setEnabled(false);
    attachDrawCell();
    connect(StringGrid1, &QTableWidget::clicked, this, &TForm1::StringGrid1Click,
            Qt::UniqueConnection);
    selectCurrent(*StringGrid1);
    StringGrid1->viewport()->update();
}

void TForm1::attachDrawCell() {
    gridDelegate(*StringGrid1)
        .setDrawCell([this](QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) {
            StringGrid1DrawCell(p, o, i);
        });
}

void TForm1::ToolButton7Click() {
    finishGridEdit();
    tkart* section = selectedSection();
    if (!section) return;
    showRows(*StringGrid1, section->rows, appendRow(*section));
    MarkModified();
}

void TForm1::ToolButton6Click() {
    finishGridEdit();
    tkart* section = selectedSection();
    const int r = StringGrid1->currentRow();
    if (!section || deleteRow(*section, r) == RowDeletion::None) return;
    // The rows from the deleted one on have moved up (or the only one was emptied).
    showRows(*StringGrid1, section->rows, static_cast<std::size_t>(r));
    MarkModified();
}

void TForm1::StringGrid1Click() {
    const int r = StringGrid1->currentRow();
    const tzapkart* clicked = cardRow(selectedSection(), r);
    if (StringGrid1->currentColumn() != kAttrColumn || !clicked) return;
    TForm3 dialog(this, qs(clicked->field), clicked->attr);
    if (dialog.exec() == QDialog::Accepted) {
        if (tzapkart* row = cardRow(selectedSection(), r)) {
            row->attr = dialog.attr();
            setRowAttr(*StringGrid1, r, row->attr);
        }
    }
    // A click on a box counts as a change, even when Cancel undid it.
    if (dialog.touched()) MarkModified();
}

} // namespace keyvale
