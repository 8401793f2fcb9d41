// The view-mode painting of the card grid: the attribute letters on grey, hidden
// values as a plain light-yellow box, hyperlink values blue and underlined on white.
#pragma once

#include <QStyledItemDelegate>

namespace keyvale {

class CardGridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // Rows of the model before `firstDataRow` are title rows and keep the plain painting.
    explicit CardGridDelegate(int firstDataRow, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), firstDataRow_(firstDataRow) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    int firstDataRow_;
};

} // namespace keyvale
