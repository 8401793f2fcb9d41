#include "ui/dialogs/tform2.h"

#include "cardstore/cardfileerror.h"
#include "ui/dialogs/dialogbuttons.h"
#include "ui/dialogs/errorreport.h"

#include <QByteArray>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace keyvale {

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
    std::optional<OpenedCard> card;
    try {
        // Only "no such file" starts a new card file, in the old format; the
        // change-password dialog moves it.
        card = openCardFile(
            dbPath_,
            [&password] {
                std::string typed(password.constData(), static_cast<std::size_t>(password.size()));
                password.fill('\0');
                return typed;
            },
            CardUse::kEdit, CardFormat::Legacy, *fs_);
    } catch (const CardFileError&) {
        password.fill('\0');
        reportCardFileError(this);
        return;
    } catch (const std::exception& e) {
        password.fill('\0');
        reportError(this, e);
        return;
    }
    opened_ = OpenedCardFile{std::move(card->key), std::move(card->text), card->isNew,
                             std::move(card->image)};
    // The key is all the run needs; the typed password goes.
    Edit1->clear();
    accept();
}

} // namespace keyvale
