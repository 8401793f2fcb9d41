/*
 * Builds the change-password dialog. On OK it checks the three typed passwords before deriving a
 * new card key. The current password must match current_, and the new one must be non-empty and
 * equal to its repeat. A failed check shows a box and moves the focus back to the field at fault,
 * leaving the dialog open. Only when every check passes is newKey_ made, in the strong or old
 * format chosen by the check box; the fields are then cleared and the dialog is accepted. The
 * typed bytes live in TypedPassword objects that are zeroed when the OK handler returns.
 */
#include "ui/dialogs/tform4.h"

#include "ui/dialogs/dialogbuttons.h"
#include "ui/dialogs/errorreport.h"

#include <QApplication>
#include <QByteArray>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace keyvale {

namespace {

// Makes a named password field that echoes "*" (character code 42).
QLineEdit* passwordEdit(QWidget* owner, const char* name) {
    auto* e = new QLineEdit(owner);
    e->setObjectName(QString::fromLatin1(name));
    e->setEchoMode(QLineEdit::Password);
    // Every character shows as "*", as in the password dialog.
    e->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    return e;
}

QLabel* label(QWidget* owner, const char* name, const QString& text) {
    auto* l = new QLabel(text, owner);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// A typed password as UTF-8 bytes, overwritten when it goes out of scope.
// (The edit's own QString cannot be wiped; it is cleared once used.)
struct TypedPassword {
    // Copies the field's text as UTF-8 at construction. Copying is deleted, so each byte buffer
    // has one owner and is wiped once.
    explicit TypedPassword(const QLineEdit* edit) : bytes(edit->text().toUtf8()) {}
    ~TypedPassword() { bytes.fill('\0'); }
    TypedPassword(const TypedPassword&) = delete;
    TypedPassword& operator=(const TypedPassword&) = delete;
    // Points into bytes, so the view is only valid while this object lives.
    std::string_view view() const {
        return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
    }
    QByteArray bytes;
};

// The key derivations take a moment on a strong file.
struct WaitCursor {
    // The cursor is set on construction and restored on destruction, so it comes back even if the
    // derivation throws.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

TForm4::TForm4(QWidget* owner, const CardKey& current)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      current_(current) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Смена пароля"));

    Label1 = label(this, "Label1", QStringLiteral("Текущий пароль"));
    Edit1 = passwordEdit(this, "Edit1");
    Label2 = label(this, "Label2", QStringLiteral("Новый пароль"));
    Edit2 = passwordEdit(this, "Edit2");
    Label3 = label(this, "Label3", QStringLiteral("Повтор нового пароля"));
    Edit3 = passwordEdit(this, "Edit3");
    Label1->setBuddy(Edit1);
    Label2->setBuddy(Edit2);
    Label3->setBuddy(Edit3);

    CheckBox1 = new QCheckBox(QStringLiteral("Надёжное шифрование"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // The box starts ticked, so OK without touching it makes a strong-format key.
    CheckBox1->setChecked(true);
    CheckBox1->setToolTip(
        QStringLiteral("Рекомендуется: Argon2id и XChaCha20-Poly1305. Без него файл сохраняется "
                       "в старом формате, который не защищает содержимое."));

    Label4 = label(this, "Label4",
                   QStringLiteral("Архивы lb1–lb3 хранят прежний файл в прежнем формате, "
                                  "пока кольцо их не перезапишет."));
    Label4->setWordWrap(true);

    const DialogButtons okCancel = okCancelButtons(this);
    BitBtn1 = okCancel.ok;
    BitBtn2 = okCancel.cancel;

    auto* form = new QFormLayout;
    form->addRow(Label1, Edit1);
    form->addRow(Label2, Edit2);
    form->addRow(Label3, Edit3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addWidget(CheckBox1);
    all->addWidget(Label4);
    all->addLayout(buttons);
    // Only the width is fixed; the height follows the layout, including the wrapped Label4.
    setFixedWidth(320);

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, CheckBox1);
    setTabOrder(CheckBox1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    Edit1->setFocus();

    connect(BitBtn1, &QPushButton::clicked, this, &TForm4::BitBtn1Click);
    connect(CheckBox1, &QCheckBox::clicked, this, &TForm4::CheckBox1Click);
}

void TForm4::CheckBox1Click(bool checked) {
    // Confirmation is asked only when the box is unticked and the current file is in the strong
    // format. An old-format file moving to the old format gets no warning.
    if (checked || current_.format() != CardFormat::Strong) return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Подтверждение"),
                    QStringLiteral("Без надёжного шифрования файл будет сохранён в старом формате. "
                                   "Он не защищает содержимое: половину каждого значения можно "
                                   "прочесть в файле без пароля, а пароль подбирается в миллиарды "
                                   "раз быстрее. Отказаться от надёжного шифрования?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    // Anything but Yes, including closing the box, ticks the box again; No is the default, so
    // Enter keeps strong encryption.
    if (box.exec() != QMessageBox::Yes) CheckBox1->setChecked(true);
}

void TForm4::refuse(QLineEdit* edit, const QString& why) {
    reportProblem(this, why);
    // The text is selected so that the next typing replaces the rejected entry.
    edit->setFocus();
    edit->selectAll();
}

void TForm4::BitBtn1Click() {
    // All three fields are copied before any check, so each copy is wiped when the handler
    // returns, whichever refusal ends it.
    const TypedPassword current(Edit1);
    const TypedPassword fresh(Edit2);
    const TypedPassword again(Edit3);
    bool currentRight = false;
    {
        // The wait cursor covers only the derivation and is restored before any refusal box
        // appears.
        const WaitCursor wait;
        currentRight = current_.matches(current.view());
    }
    // refuse returns void, so this reports the problem and leaves the dialog open.
    if (!currentRight) return refuse(Edit1, QStringLiteral("Текущий пароль неверен."));
    if (fresh.bytes.isEmpty())
        return refuse(Edit2, QStringLiteral("Новый пароль не может быть пустым."));
    // The new password and its repeat are compared byte for byte as UTF-8.
    if (fresh.bytes != again.bytes)
        return refuse(Edit3, QStringLiteral("Новый пароль и его повтор не совпадают."));
    {
        const WaitCursor wait;
        // The key is made only after all three checks pass, in the format the check box shows when
        // OK is pressed.
        newKey_ = CardKey::make(CheckBox1->isChecked() ? CardFormat::Strong : CardFormat::Legacy,
                                fresh.view());
    }
    // The fields are cleared only on success; after a refusal the typed text stays so it can be
    // corrected.
    for (QLineEdit* e : {Edit1, Edit2, Edit3})
        e->clear();
    accept();
}

} // namespace keyvale
