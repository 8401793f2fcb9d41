// The password dialog: opens the card file, or takes the password of a new one.
#pragma once

#include "fileutil/filesystem.h"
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

    // The file calls the dialog looks through: the real ones unless a test
    // hands in its own.
    void setFileSystem(const FileSystem& fs) { fs_ = &fs; }

public slots:
    void BitBtn1Click();

private:
    void acceptPassword();

    RunState& st_;
    const FileSystem* fs_ = &realFileSystem();
};

} // namespace keyvale
