// The password dialog: opens the card file, or takes the password of a new one.
#pragma once

#include "cardstore/cardkey.h"
#include "fileutil/filesystem.h"

#include <QDialog>

#include <optional>
#include <string>

class QLineEdit;
class QPushButton;

namespace keyvale {

// What the password dialog opened, once it closed with OK.
struct OpenedCardFile {
    // The key the card file is saved with; a new card file's is in the old format.
    CardKey key{KeyTable{}};
    // The card text from the section count on; empty for a new card file.
    std::string text;
    // No card file was there: the table starts empty and is written at close.
    bool newFile = false;
    // The card file as it was read, for the backup archive of the save at close.
    std::optional<FileContent> image;
};

class TForm2 : public QDialog {
    Q_OBJECT
public:
    TForm2(QWidget* owner, std::string dbPath);

    // What OK opened; meaningful only after exec() returned Accepted.
    OpenedCardFile takeOpened() { return std::move(opened_); }
    // The file calls the dialog looks through: the real ones unless a test
    // hands in its own.
    void setFileSystem(const FileSystem& fs) { fs_ = &fs; }

    QLineEdit* Edit1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

public slots:
    void BitBtn1Click();

private:
    std::string dbPath_;
    OpenedCardFile opened_;
    const FileSystem* fs_ = &realFileSystem();
};

} // namespace keyvale
