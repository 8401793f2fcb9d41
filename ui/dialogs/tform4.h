// The change-password dialog: the current password, the new one twice and the
// format the card file is saved in from now on.
#pragma once

#include "ui/dialogs/runstate.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace keyvale {

class TForm4 : public QDialog {
    Q_OBJECT
public:
    TForm4(QWidget* owner, RunState& state);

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

    RunState& st_;
};

} // namespace keyvale
