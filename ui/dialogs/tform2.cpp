#include "ui/dialogs/tform2.h"

#include "cardstore/fileio.h"
#include "ui/dialogs/dialogbuttons.h"
#include "ui/dialogs/errorreport.h"

#include <QByteArray>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace keyvale {

namespace {

// The card file at `path` opened with the password: nullopt when the password
// is wrong or the file damaged. Only "no such file" starts a new card file: a
// file that is there but cannot be looked at throws, and must not be written
// over at exit. A new card file is made in the old format; the change-password
// dialog moves it.
std::optional<OpenedCardFile> openCardFile(const std::string& path, std::string_view password) {
    if (!fileExists(path)) return OpenedCardFile{CardKey::legacy(password), {}, true};
    std::optional<OpenedCard> card = readCard(path, password);
    if (!card) return std::nullopt;
    return OpenedCardFile{std::move(card->key), std::move(card->text), false};
}

} // namespace

TForm2::TForm2(QWidget* owner, std::string dbPath)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      dbPath_(std::move(dbPath)) {
    setWindowTitle(QStringLiteral("Введите пароль"));
    setFixedSize(169, 78);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(8, 8, 153, 27);
    Edit1->setEchoMode(QLineEdit::Password);
    // Every character shows as "*", not as the style's bullet.
    Edit1->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));

    const DialogButtons buttons = okCancelButtons(this);
    BitBtn1 = buttons.ok;
    BitBtn1->setGeometry(8, 40, 75, 30);
    BitBtn2 = buttons.cancel;
    BitBtn2->setGeometry(88, 40, 75, 30);

    setTabOrder(Edit1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    Edit1->setFocus();

    connect(BitBtn1, &QPushButton::clicked, this, &TForm2::BitBtn1Click);
}

void TForm2::BitBtn1Click() {
    QByteArray password = Edit1->text().toUtf8();
    if (password.isEmpty()) return;
    const std::string_view typed(password.constData(), static_cast<std::size_t>(password.size()));
    std::optional<OpenedCardFile> opened;
    try {
        opened = openCardFile(dbPath_, typed);
    } catch (const std::exception& e) {
        password.fill('\0');
        reportError(this, e);
        return;
    }
    password.fill('\0');
    if (!opened) {
        reportCardFileError(this);
        return;
    }
    opened_ = std::move(*opened);
    // The key is all the run needs; the typed password goes.
    Edit1->clear();
    accept();
}

} // namespace keyvale
