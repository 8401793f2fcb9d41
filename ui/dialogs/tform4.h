// The change-password dialog: the current password, the new one twice and the
// format the card file is saved in from now on.
#pragma once

#include "cardstore/cardkey.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace keyvale {

class TForm4 : public QDialog {
    Q_OBJECT
public:
    // `current` is the key the card file is open with; the dialog only reads it.
    TForm4(QWidget* owner, const CardKey& current);

    // The key of the new password in the chosen format; meaningful only after
    // exec() returned Accepted.
    CardKey takeNewKey() { return std::move(newKey_); }

    QLabel* Label1;
    QLineEdit* Edit1; // current password
    QLabel* Label2;
    QLineEdit* Edit2; // new password
    QLabel* Label3;
    QLineEdit* Edit3; // the new one again
    QCheckBox* CheckBox1;
    QLabel* Label4;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

public slots:
    void BitBtn1Click();
    void CheckBox1Click(bool checked);

private:
    void refuse(QLineEdit* edit, const QString& why);

    const CardKey& current_;
    CardKey newKey_{KeyTable{}};
};

} // namespace keyvale
