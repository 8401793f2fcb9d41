// The attributes dialog: the hidden and hyperlink flags of one card row.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QString;

namespace keyvale {

class TForm3 : public QDialog {
    Q_OBJECT

public:
    // `caption` titles the check group (the row's field caption); the boxes start from `attr`.
    TForm3(QWidget* owner, const QString& caption, std::uint8_t attr);

    // The flags as the boxes show them now. Bits 2 to 7 are not carried over.
    std::uint8_t attr() const;
    // Whether the user clicked a box, whatever the boxes show now and however
    // the dialog closed: the card table counts as changed then.
    bool touched() const { return touched_; }

    // Item i of the check group stands for bit i of the attribute byte.
    QCheckBox* CheckGroup1Item(int index) const { return items_.at(index); }

    QGroupBox* CheckGroup1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

public slots:
    void CheckGroup1ItemClick(int index);

private:
    std::array<QCheckBox*, 2> items_{};
    bool touched_ = false;
};

} // namespace keyvale
