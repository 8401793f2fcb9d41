#include "ui/mainwindow/tform1.h"

#include "cardstore/cardlock.h"
#include "cardstore/cardtext.h"
#include "cardstore/save.h"
#include "fileutil/fileio.h"
#include "settings/settings.h"
#include "ui/dialogs/errorreport.h"
#include "ui/dialogs/tform2.h"
#include "ui/mainwindow/cardgridcells.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLockFile>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <cstdio>
#include <stdexcept>

namespace keyvale {

void TForm1::FormCreate() {
    st_.textList.clear();
    const bool settingsRead = readSettingsFile();
    if (settingsRead && lockCardFile())
        askPassword();
    else
        setEnabled(false); // nothing may be opened: the run ends and writes nothing

    StringGrid1->setColumnWidth(kAttrColumn, kAttrColumnWidth);
    StringGrid1->setHorizontalHeaderLabels(
        {QStringLiteral("Поле"), QStringLiteral("Значение"), QStringLiteral("Атрибуты")});

    loadCardText();
}

// False when a settings file is there but cannot be opened or read at all.
// A file that reads only in part keeps the designed sizes from the bad line on;
// one without a card file path is a first run.
bool TForm1::readSettingsFile() {
    const std::string path = settingsPath().toStdString();
    SettingsRead read;
    bool firstRun = false;
    try {
        // Only "no such file" is a first run; any other error is reported.
        firstRun = !fileExists(path);
        if (!firstRun) read = readSettings(path);
    } catch (const std::exception& e) {
        reportError(this, e);
        return false;
    }
    if (firstRun || read.dbPath.empty()) {
        chooseCardFile();
        return true;
    }
    st_.paths = splitCardPath(read.dbPath);
    for (int i = 0; i < read.numbersRead && i < kNumberCount; ++i)
        applySettingsNumber(i, read.numbers[static_cast<std::size_t>(i)]);
    // At its stored size, so that the password dialog centres on where it will show.
    centreOnScreen();
    if (read.error) reportError(this, std::runtime_error(read.error->message()));
    return true;
}

// First run: the card file is asked for, and only then is the settings file
// written, so that a run stopped in the dialog leaves nothing half-made.
void TForm1::chooseCardFile() {
    QFileDialog dialog(this, QStringLiteral("Укажите файл базы паролей или напишите новое имя"),
                       cardDir_);
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("Keyvale (*.kvn)"), QStringLiteral("Все файлы (*)")});
    dialog.setDefaultSuffix(QStringLiteral("kvn"));

    std::string dbPath;
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        dbPath = dialog.selectedFiles().constFirst().toStdString();
    else
        dbPath = (cardDir_ + QStringLiteral("/my.kvn")).toStdString();
    st_.paths = splitCardPath(dbPath);

    try {
        writeSettings(settingsPath().toStdString(), firstRunSettings(dbPath), *fs_);
    } catch (const std::exception& e) {
        // The card file is still known; shut-down tries the settings file again.
        reportError(this, e);
    }
}

void TForm1::applySettingsNumber(int which, int value) {
    switch (which) {
    case kWidth:
        resize(std::max(1, value), height());
        break;
    case kHeight:
        resize(width(), std::max(1, value));
        break;
    case kPageControlHeight:
        setPageControlHeight(value);
        break;
    case kCol0Width:
        StringGrid1->setColumnWidth(kFieldColumn, std::max(0, value));
        break;
    case kCol1Width:
        StringGrid1->setColumnWidth(kValueColumn, std::max(0, value));
        break;
    default:
        break;
    }
}

// A second copy on one card file would overwrite the other's changes at exit.
// Without a place for the lock (no private folder) the run goes on unlocked:
// working beats not working.
bool TForm1::lockCardFile() {
    try {
        cardLock_ =
            std::make_unique<QLockFile>(QString::fromStdString(cardLockPath(st_.paths.dbPath)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "keyvale: the card file is not locked: %s\n", e.what());
        return true;
    }
    // Held as long as the window lives; only a dead holder's lock is taken over.
    cardLock_->setStaleLockTime(0);
    if (cardLock_->tryLock(0)) return true;
    if (cardLock_->error() != QLockFile::LockFailedError) {
        std::fprintf(stderr, "keyvale: the card file is not locked: %s\n",
                     cardLock_->fileName().toLocal8Bit().constData());
        return true;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Ошибка"),
                    QString::fromUtf8(kCardHeldMessage), QMessageBox::Ok, this);
    box.exec();
    return false;
}

void TForm1::askPassword() {
    TForm2 dialog(this, st_.paths.dbPath);
    cardOpened_ = dialog.exec() == QDialog::Accepted;
    setEnabled(cardOpened_);
    if (!cardOpened_) return;
    OpenedCardFile opened = dialog.takeOpened();
    st_.key = std::move(opened.key);
    st_.textList = std::move(opened.text);
    st_.cardImage = std::move(opened.image);
    // A new card file is written at close even if nothing is added.
    if (opened.newFile) MarkModified();
}

void TForm1::loadCardText() {
    if (!isEnabled() || st_.textList.empty()) return;
    const auto error = readCardText(st_.textList, st_.karts);
    st_.textList.clear();
    st_.textList.shrink_to_fit();
    if (error) {
        setEnabled(false);
        reportCardFileError(this);
        return;
    }
    // From here on the archive of the file as opened is packed beside the
    // session, so that the save at exit has only its writing left.
    if (st_.cardImage)
        st_.backup = std::make_unique<PreparedBackup>(st_.paths.dbName, std::move(*st_.cardImage));
    st_.cardImage.reset();
    RebuildTree();
}

void TForm1::FormShow() {
    if (!isEnabled()) {
        // Nothing was opened: the run ends here and writes nothing.
        destroyAttached_ = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
    showAttached_ = false;
}

void TForm1::FormDestroy() {
    try {
        writeSettingsFile();
    } catch (const std::exception& e) {
        // The card file does not depend on the settings file: it is still saved.
        reportError(this, e);
    }
    saveCardFile();
}

void TForm1::writeSettingsFile() {
    Settings settings;
    settings.dbPath = st_.paths.dbPath;
    settings.numbers = {width(), height(), PageControl1->height(),
                        StringGrid1->columnWidth(kFieldColumn),
                        StringGrid1->columnWidth(kValueColumn)};
    writeSettings(settingsPath().toStdString(), settings, *fs_);
}

// The archive, then the card file. Throws when either cannot be written; the
// card file then is as it was.
void TForm1::saveCardFile() {
    if (!st_.modified || !cardOpened_) return;
    saveCard(st_.karts, st_.key, st_.paths, st_.backup.get(), *fs_);
}

namespace {

enum class AfterFailedSave { Retry, GoOn, Quit };

AfterFailedSave askAfterFailedSave(QWidget* parent, const std::exception& error) {
    for (;;) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Ошибка"),
                        QStringLiteral("Изменения не сохранены:\n") +
                            QString::fromUtf8(error.what()),
                        QMessageBox::NoButton, parent);
        QPushButton* retry = box.addButton(QStringLiteral("Повторить"), QMessageBox::AcceptRole);
        QPushButton* goOn =
            box.addButton(QStringLiteral("Продолжить работу"), QMessageBox::RejectRole);
        QPushButton* quit =
            box.addButton(QStringLiteral("Выйти без сохранения"), QMessageBox::DestructiveRole);
        box.setDefaultButton(retry);
        box.setEscapeButton(goOn);
        box.exec();
        if (box.clickedButton() == retry) return AfterFailedSave::Retry;
        if (box.clickedButton() != quit) return AfterFailedSave::GoOn;
        if (QMessageBox::question(parent, QStringLiteral("Подтверждение"),
                                  QStringLiteral("Выйти без сохранения? Изменения этого сеанса "
                                                 "будут потеряны."),
                                  QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No) == QMessageBox::Yes)
            return AfterFailedSave::Quit;
    }
}

} // namespace

// The save of a close: true when the window may go. A failed archive or card
// file leaves the choice to try again, to go on working, or to quit without saving.
bool TForm1::saveAsking() {
    try {
        writeSettingsFile();
    } catch (const std::exception& e) {
        reportError(this, e);
    }
    for (;;) {
        try {
            saveCardFile();
            return true;
        } catch (const std::exception& e) {
            switch (askAfterFailedSave(this, e)) {
            case AfterFailedSave::Retry:
                continue;
            case AfterFailedSave::GoOn:
                return false;
            case AfterFailedSave::Quit:
                return true;
            }
        }
    }
}

// The save of a run ended from outside: no one may be there to answer.
bool TForm1::saveQuietly() {
    if (!cardOpened_) return true; // a run that opened nothing writes nothing
    bool saved = true;
    for (void (TForm1::*step)() : {&TForm1::writeSettingsFile, &TForm1::saveCardFile}) {
        try {
            (this->*step)();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "keyvale: %s\n", e.what());
            saved = false;
        }
    }
    return saved;
}

void TForm1::commitData() {
    storePendingEdits();
    if (destroyAttached_) saveQuietly();
}

void TForm1::terminate() {
    storePendingEdits();
    if (destroyAttached_) {
        destroyAttached_ = false;
        saveQuietly();
    }
    releaseCardFile();
    // Not quit(): it may be refused by a window that will not close.
    QCoreApplication::exit(0);
}

} // namespace keyvale
