// The password dialog: opens the card file, or takes the password of a new one.
#pragma once

#include "ui/dialogs/runstate.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace keyvale {

class TForm2 : public QDialog {
    Q_OBJECT
public:
    TForm2(QWidget* owner, RunState& state);

    QLineEdit* Edit1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

public slots:
    void BitBtn1Click();

private:
    void acceptPassword();

    RunState& st_;
};

} // namespace keyvale
