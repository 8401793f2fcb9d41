/*
 * Builds the generator dialog and keeps its preview current: every change of length, of a
 * character set or of the lookalike option calls Generate. Generate first keeps the last checked
 * set from being cleared. It then reads the controls into PasswordRules through rules() and shows
 * a fresh password with its strength in whole bits. The constructor ends by calling Generate, so
 * the preview is filled before the dialog is shown, and password() returns whatever the preview
 * holds when OK accepts.
 */
#include "ui/dialogs/tform5.h"

#include "ui/dialogs/dialogbuttons.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace keyvale {

namespace {
// Captions of the four set boxes, in the order of CheckBoxes, which rules() maps to lower, upper,
// digits and symbols in turn.
const char* const kSetTexts[] = {"a–z", "A–Z", "0–9", "Символы !\"#$%&'()*…"};
}

TForm5::TForm5(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Сгенерировать пароль"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    // The spin box clamps to passgen's limits, so rules() never hands generatePassword a length
    // outside them.
    SpinEdit1->setRange(kMinPasswordLength, kMaxPasswordLength);
    SpinEdit1->setValue(PasswordRules{}.length);
    form->addRow(QStringLiteral("Длина"), SpinEdit1);

    auto* sets = new QVBoxLayout;
    for (std::size_t i = 0; i < CheckBoxes.size(); ++i) {
        auto* box = new QCheckBox(QString::fromUtf8(kSetTexts[i]), this);
        box->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
        box->setChecked(true);
        sets->addWidget(box);
        CheckBoxes[i] = box;
    }
    form->addRow(QStringLiteral("Символы"), sets);
    CheckBox5 = new QCheckBox(QStringLiteral("Без похожих символов"), this);
    CheckBox5->setObjectName(QStringLiteral("CheckBox5"));
    CheckBox5->setToolTip(QStringLiteral("Без 0, O, 1, l и I"));
    form->addRow(QString(), CheckBox5);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The fixed-width font and a minimum width of 24 'W' advances keep a preview of about that
    // many characters readable at once.
    Edit1->setMinimumWidth(Edit1->fontMetrics().horizontalAdvance(QLatin1Char('W')) * 24);
    form->addRow(QStringLiteral("Пароль"), Edit1);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    form->addRow(QStringLiteral("Стойкость"), Label1);

    Button1 = new QPushButton(QStringLiteral("Другой пароль"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Not auto-default, so it does not take over Enter when it has the focus.
    Button1->setAutoDefault(false);
    const DialogButtons okCancel = okCancelButtons(this);
    BitBtn1 = okCancel.ok;
    BitBtn2 = okCancel.cancel;
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TForm5::Generate);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    // Each step of the spin box draws a new password, as does each toggle connected below.
    connect(SpinEdit1, &QSpinBox::valueChanged, this, &TForm5::Generate);
    for (QCheckBox* box : CheckBoxes)
        connect(box, &QCheckBox::toggled, this, &TForm5::Generate);
    connect(CheckBox5, &QCheckBox::toggled, this, &TForm5::Generate);
    Generate();
    BitBtn1->setFocus();
}

PasswordRules TForm5::rules() const {
    return {.length = SpinEdit1->value(),
            .lower = CheckBoxes[0]->isChecked(),
            .upper = CheckBoxes[1]->isChecked(),
            .digits = CheckBoxes[2]->isChecked(),
            .symbols = CheckBoxes[3]->isChecked(),
            .noLookalikes = CheckBox5->isChecked()};
}

QString TForm5::password() const {
    return Edit1->text();
}

// The last chosen set cannot be taken away, so the rules always hold.
void TForm5::keepOneSet() {
    // Counts the checked sets; with only one left, its box is disabled while the unchecked ones
    // stay enabled. For example, with only 0–9 checked, chosen is 1, so that box is disabled and
    // a–z, A–Z and symbols can still be added.
    int chosen = 0;
    for (const QCheckBox* box : CheckBoxes)
        chosen += box->isChecked();
    for (QCheckBox* box : CheckBoxes)
        box->setEnabled(chosen > 1 || !box->isChecked());
}

void TForm5::Generate() {
    // Runs before rules(), so the boxes' enabled states already match the set just toggled.
    keepOneSet();
    const PasswordRules r = rules();
    Edit1->setText(QString::fromStdString(generatePassword(r)));
    // Whole bits only: an entropy of 42.7 is shown as 42.
    Label1->setText(QStringLiteral("%1 бит").arg(std::floor(passwordEntropyBits(r))));
}

} // namespace keyvale
