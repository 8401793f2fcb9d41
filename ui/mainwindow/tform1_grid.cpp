#include "ui/mainwindow/tform1.h"

#include "cardstore/lines.h"
#include "ui/dialogs/tform3.h"
#include "ui/mainwindow/cardgridcells.h"
#include "ui/mainwindow/cardgriddelegate.h"
#include "ui/mainwindow/clipboardguard.h"
#include "ui/mainwindow/openedits.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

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

bool inGrid(const QTableWidget& grid, const QWidget* w) {
    return w && (w == &grid || grid.isAncestorOf(w));
}

// The row of the card that grid row `r` shows, or nullptr when there is none.
tzapkart* cardRow(tkart* section, int r) {
    if (!section || r < 0 || TForm1::rowIndexOf(r) >= section->rows.size()) return nullptr;
    return &section->rows[TForm1::rowIndexOf(r)];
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
            const bool wasIn = inGrid(*StringGrid1, old);
            const bool isIn = inGrid(*StringGrid1, now);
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
    StringGrid1->setRowCount(gridRowOf(section.rows.size()));
    loadNotes(section);
    for (std::size_t i = 0; i < section.rows.size(); ++i) {
        const tzapkart& row = section.rows[i];
        const int r = gridRowOf(i);
        // The flags first, so a hidden value is masked from the moment it is in the grid.
        setRowAttr(*StringGrid1, r, row.attr);
        setCellText(*StringGrid1, kFieldColumn, r, qs(row.field));
        setCellText(*StringGrid1, kValueColumn, r, qs(row.value));
    }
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
    tkart* section = selectedSection();
    if (!section) return;
    // Growing only: an insertion never drops rows of the card.
    const auto shown = static_cast<std::size_t>(StringGrid1->rowCount());
    if (section->rows.size() < shown) section->rows.resize(shown);
}

void TForm1::StringGrid1EditingDone() {
    const int r = StringGrid1->currentRow();
    tzapkart* row = cardRow(shownSection(), r);
    if (!row) return;
    // A line break pasted into a cell would split the card file's line. A cell
    // left as it was keeps its bytes, also those that are not UTF-8.
    const auto store = [&](int column, std::string& to) {
        const QString typed = cellText(*StringGrid1, column, r);
        if (typed == qs(to)) return;
        to = oneLine(typed.toStdString());
        if (qs(to) != typed) setCellText(*StringGrid1, column, r, qs(to));
    };
    store(kFieldColumn, row->field);
    store(kValueColumn, row->value);
    MarkModified();
}

void TForm1::StringGrid1Enter() {
    if (TreeView1->topLevelItemCount() > 0 && selectedNode()) return;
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
    const int r = StringGrid1->currentRow();
    if (!cardRow(selectedSection(), r)) return;
    clipboardGuard_->copy(cellText(*StringGrid1, kValueColumn, r));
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
    if (!selectedSection()) return;
    // The inserted event gives the card its new empty row.
    StringGrid1->setRowCount(StringGrid1->rowCount() + 1);
    MarkModified();
}

void TForm1::ToolButton6Click() {
    finishGridEdit();
    tkart* section = selectedSection();
    const int r = StringGrid1->currentRow();
    if (!cardRow(section, r)) return;
    std::vector<tzapkart>& rows = section->rows;
    if (rows.size() > 1) {
        const int last = StringGrid1->rowCount() - 1;
        for (int i = r; i < last; ++i) {
            setRowAttr(*StringGrid1, i, rowAttr(*StringGrid1, i + 1));
            setCellText(*StringGrid1, kFieldColumn, i, cellText(*StringGrid1, kFieldColumn, i + 1));
            setCellText(*StringGrid1, kValueColumn, i, cellText(*StringGrid1, kValueColumn, i + 1));
        }
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(rowIndexOf(r)));
        StringGrid1->setRowCount(StringGrid1->rowCount() - 1);
    } else {
        // A card keeps its last row: emptied, its flags left as they are.
        rows[0].field.clear();
        rows[0].value.clear();
        setCellText(*StringGrid1, kFieldColumn, 0, QString());
        setCellText(*StringGrid1, kValueColumn, 0, QString());
    }
    MarkModified();
}

void TForm1::StringGrid1Click() {
    const int r = StringGrid1->currentRow();
    if (StringGrid1->currentColumn() != kAttrColumn || !cardRow(selectedSection(), r)) return;
    TForm3 dialog(this, cellText(*StringGrid1, kFieldColumn, r),
                  cardRow(selectedSection(), r)->attr);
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
