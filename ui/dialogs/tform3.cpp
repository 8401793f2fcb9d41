/*
 * Builds the attributes dialog: one check box per bit of the row's attribute byte, ticked from
 * that byte when the dialog is made, plus OK and Cancel. attr() rebuilds the byte from the boxes
 * whenever it is called. A user's click on any box sets touched_, and touched_ stays set whether
 * the dialog is then accepted or rejected.
 */
#include "ui/dialogs/tform3.h"

#include "ui/dialogs/dialogbuttons.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace keyvale {

namespace {
const char* const kItemTexts[] = {"Скрытое", "Гиперссылка"};
}

TForm3::TForm3(QWidget* owner, const QString& caption, std::uint8_t attr)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Атрибуты"));
    setFixedSize(209, 140);

    // A caption is the user's text: an "&" in it is shown, not taken as a mnemonic.
    CheckGroup1 =
        new QGroupBox(QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")), this);
    CheckGroup1->setObjectName(QStringLiteral("CheckGroup1"));
    CheckGroup1->setGeometry(8, 0, 193, 97);
    auto* items = new QVBoxLayout(CheckGroup1);
    items->setContentsMargins(6, 6, 6, 6);
    // items_ has two slots, one for each entry of kItemTexts.
    for (int i = 0; i < int(items_.size()); ++i) {
        auto* box = new QCheckBox(QString::fromUtf8(kItemTexts[i]), CheckGroup1);
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Ticking from the program must not count as the user's click: only `clicked` does.
        box->setChecked(attr & (1u << i));
        connect(box, &QCheckBox::clicked, this, [this, i] { CheckGroup1ItemClick(i); });
        items->addWidget(box, 1);
        items_[i] = box;
    }

    const DialogButtons buttons = okCancelButtons(this);
    BitBtn1 = buttons.ok;
    BitBtn1->setGeometry(8, 104, 88, 30);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    BitBtn2 = buttons.cancel;
    BitBtn2->setGeometry(112, 104, 88, 30);

    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, items_[0]);
    setTabOrder(items_[0], items_[1]);
    // Tab runs OK, Cancel, then the two boxes, and the dialog opens with OK focused.
    BitBtn1->setFocus();
}

std::uint8_t TForm3::attr() const {
    std::uint8_t a = 0;
    for (int i = 0; i < int(items_.size()); ++i)
        if (items_[i]->isChecked()) a |= std::uint8_t(1u << i);
    return a;
}

void TForm3::CheckGroup1ItemClick(int) {
    touched_ = true;
}

} // namespace keyvale
