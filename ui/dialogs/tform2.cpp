#include "ui/dialogs/tform2.h"

#include "cardstore/cardfileerror.h"
#include "cardstore/cardkey.h"
#include "ui/dialogs/errorreport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace keyvale {

TForm2::TForm2(QWidget* owner, RunState& state)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), st_(state) {
    setWindowTitle(QStringLiteral("Введите пароль"));
    setFixedSize(169, 78);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(8, 8, 153, 27);
    Edit1->setEchoMode(QLineEdit::Password);
    // Every character shows as "*", not as the style's bullet.
    Edit1->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                              QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(8, 40, 75, 30);
    BitBtn1->setDefault(true);

    // The platform's own cancel caption, translated with Qt's translations.
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              QCoreApplication::translate("QPlatformTheme", "Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(88, 40, 75, 30);
    BitBtn2->setAutoDefault(false);

    setTabOrder(Edit1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    Edit1->setFocus();

    connect(BitBtn1, &QPushButton::clicked, this, &TForm2::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm2::BitBtn1Click() {
    QByteArray password = Edit1->text().toUtf8();
    if (password.isEmpty()) return;
    st_.textList.clear();

    std::optional<OpenedCard> card;
    try {
        // A new card file is made in the old format; the change-password
        // dialog moves it.
        card = openCardFile(
            st_.paths.dbPath,
            [&password] {
                std::string typed(password.constData(), static_cast<std::size_t>(password.size()));
                password.fill('\0');
                return typed;
            },
            CardUse::kEdit, CardFormat::Legacy);
    } catch (const CardFileError&) {
        password.fill('\0');
        reportCardFileError(this);
        return;
    } catch (const std::exception& e) {
        password.fill('\0');
        reportError(this, e);
        return;
    }
    st_.key = std::move(card->key);
    st_.textList = std::move(card->text);
    st_.cardImage = std::move(card->image);
    if (card->isNew) st_.modified = true;
    acceptPassword();
}

void TForm2::acceptPassword() {
    // The key table is all the run needs; the typed password goes.
    Edit1->clear();
    accept();
}

} // namespace keyvale
