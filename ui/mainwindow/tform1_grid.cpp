#include "ui/mainwindow/tform1.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>

namespace keyvale {

namespace {

// The grid's painting: the default first, then the form's own over it.
class GridPainter : public QStyledItemDelegate {
public:
    explicit GridPainter(TForm1* form) : QStyledItemDelegate(form), form_(form) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        form_->StringGrid1DrawCell(painter, option, index);
    }

private:
    TForm1* form_;
};

void setCellText(QTableWidget* grid, int row, int column, const QString& text) {
    if (QTableWidgetItem* item = grid->item(row, column))
        item->setText(text);
    else
        grid->setItem(row, column, new QTableWidgetItem(text));
}

} // namespace

void TForm1::connectGridHandlers() {
    StringGrid1->setItemDelegate(new GridPainter(this));
    connect(StringGrid1, &QTableWidget::clicked, this, &TForm1::StringGrid1Click);
    connect(StringGrid1, &QTableWidget::doubleClicked, this, &TForm1::StringGrid1DblClick);
    connect(StringGrid1->model(), &QAbstractItemModel::rowsInserted, this,
            &TForm1::StringGrid1ColRowInserted);
    connect(StringGrid1->model(), &QAbstractItemModel::columnsInserted, this,
            &TForm1::StringGrid1ColRowInserted);
    connect(ToolButton10, &QToolButton::clicked, this, &TForm1::ToolButton10Click);
    connect(ToolButton5, &QToolButton::clicked, this, &TForm1::ToolButton5Click);
    connect(ToolButton7, &QToolButton::clicked, this, &TForm1::ToolButton7Click);
    connect(ToolButton6, &QToolButton::clicked, this, &TForm1::ToolButton6Click);
}

bool TForm1::gridEventFilter(QObject*, QEvent*) {
    return false;
}

void TForm1::loadCardIntoGrid(const tkart& section) {
    StringGrid1->setRowCount(gridRowOf(section.rows.size()));
    Memo1->setPlainText(QString::fromStdString(section.notes));
    const bool attrColumn = StringGrid1->columnCount() > 2;
    for (std::size_t i = 0; i < section.rows.size(); ++i) {
        const tzapkart& row = section.rows[i];
        const int r = gridRowOf(i);
        setCellText(StringGrid1, r, 0, QString::fromStdString(row.field));
        setCellText(StringGrid1, r, 1, QString::fromStdString(row.value));
        if (attrColumn) setCellText(StringGrid1, r, 2, QString(QChar(row.attr)));
    }
}

// Hidden values are covered whole, so the default painting of their text
// never shows. Without a selected section (it was just deleted) the flags
// come from the attribute column.
void TForm1::StringGrid1DrawCell(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
    if (index.column() != 1) return;
    std::uint8_t attr = 0;
    const std::size_t i = rowIndexOf(index.row());
    if (const tkart* section = selectedSection(); section && i < section->rows.size()) {
        attr = section->rows[i].attr;
    } else if (const QTableWidgetItem* cell = StringGrid1->item(index.row(), 2)) {
        const QString text = cell->text();
        attr = text.isEmpty() ? 0 : static_cast<std::uint8_t>(text.front().unicode());
    }
    if (attr & kAttrHidden) painter->fillRect(option.rect, QColor(0xFF, 0xFF, 0xBB));
}

void TForm1::ToolButton10Click() {}
void TForm1::ToolButton5Click() {}
void TForm1::ToolButton7Click() {}
void TForm1::ToolButton6Click() {}
void TForm1::StringGrid1Click() {}
void TForm1::StringGrid1DblClick() {}
void TForm1::StringGrid1EditingDone() {}
void TForm1::StringGrid1Enter() {}
void TForm1::StringGrid1ColRowInserted() {}

} // namespace keyvale
