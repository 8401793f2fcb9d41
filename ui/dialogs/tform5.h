// The password generator: length, character sets and a preview with its
// strength. OK hands the shown password to the caller.
#pragma once

#include "cardstore/passgen.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace keyvale {

class TForm5 : public QDialog {
    Q_OBJECT

public:
    explicit TForm5(QWidget* owner);

    QString password() const;
    PasswordRules rules() const;

    QSpinBox* SpinEdit1;                  // length
    std::array<QCheckBox*, 4> CheckBoxes; // a–z, A–Z, 0–9, symbols
    QCheckBox* CheckBox5;                 // "Без похожих символов"
    QLineEdit* Edit1;                     // the preview
    QLabel* Label1;                       // its strength
    QPushButton* Button1;                 // another password
    QPushButton* BitBtn1;                 // OK
    QPushButton* BitBtn2;                 // Отмена

public slots:
    // Draws a new password under the rules the controls show.
    void Generate();

private:
    void keepOneSet();
};

} // namespace keyvale
