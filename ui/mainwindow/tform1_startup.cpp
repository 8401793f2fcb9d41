#include "ui/mainwindow/tform1.h"

#include "cardstore/cardtext.h"
#include "cardstore/fileio.h"
#include "cardstore/save.h"
#include "settings/settings.h"
#include "ui/dialogs/errorreport.h"
#include "ui/dialogs/tform2.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QStringList>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <stdexcept>

namespace keyvale {

void TForm1::FormCreate() {
    st_.textList.clear();
    const bool settingsRead = readSettingsFile();
    if (settingsRead)
        askPassword();
    else
        setEnabled(false); // a settings file that cannot be read: the run opens nothing

    StringGrid1->setColumnWidth(2, kAttrColumnWidth);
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
        writeSettings(settingsPath().toStdString(), firstRunSettings(dbPath));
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
        StringGrid1->setColumnWidth(0, std::max(0, value));
        break;
    case kCol1Width:
        StringGrid1->setColumnWidth(1, std::max(0, value));
        break;
    default:
        break;
    }
}

void TForm1::askPassword() {
    TForm2 dialog(this, st_);
    cardOpened_ = dialog.exec() == QDialog::Accepted;
    setEnabled(cardOpened_);
    if (st_.modified) MarkModified();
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
    Settings settings;
    settings.dbPath = st_.paths.dbPath;
    settings.numbers = {width(), height(), PageControl1->height(), StringGrid1->columnWidth(0),
                        StringGrid1->columnWidth(1)};
    try {
        writeSettings(settingsPath().toStdString(), settings);
    } catch (const std::exception& e) {
        // The card file does not depend on the settings file: it is still saved.
        reportError(this, e);
    }
    if (!st_.modified || !cardOpened_) return;
    saveCard(st_.karts, st_.key, st_.paths);
}

} // namespace keyvale
