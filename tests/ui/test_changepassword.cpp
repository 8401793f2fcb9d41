// The "Сервис" menu's change-password dialog through the real widgets, and the
// card file the close then writes.
#include "fixture.h"

#include "cardstore/cardkey.h"
#include "cardstore/cardtext.h"
#include "fileutil/safefile.h"
#include "tests/support/cardlines.h"
#include "ui/dialogs/tform4.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace keyvale;
using namespace keyvale::testing;

namespace {

// Key-derivation parameters given to CardKey::strong for each strong file these tests write
// themselves; the middle value is 8 << 20, that is 8388608.
constexpr KdfParams kQuick{1, std::uint64_t{8} << 20, 1};

// One attempt in the change dialog: the current password, the new one, its repeat, and the wanted
// state of the strong-encryption box, which defaults to ticked as the dialog itself does.
struct Entries {
    QString current, fresh, again;
    bool strong = true;
};

// Fills the dialog and presses OK.
void fill(QWidget* w, const Entries& e) {
    auto* d = qobject_cast<TForm4*>(w);
    ASSERT_NE(d, nullptr);
    // The edits are typed into as they stand, so a caller that reuses a dialog after a refusal
    // clears them first.
    typeText(d->Edit1, e.current);
    typeText(d->Edit2, e.fresh);
    typeText(d->Edit3, e.again);
    // A click toggles the box, so it is clicked only when its state differs from the wanted one; a
    // box already unticked with strong false gets no click.
    if (d->CheckBox1->isChecked() != e.strong) QTest::mouseClick(d->CheckBox1, Qt::LeftButton);
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
}

bool isChangeDialog(QWidget* w) {
    return qobject_cast<TForm4*>(w) != nullptr;
}

// Reads the card file as it is on disk now and decodes it with this password; an empty optional
// means that password does not open it.
std::optional<OpenedCard> openCardFile(const ProgramDir& dir, const QString& password) {
    return decodeCard(readFileBytes(dir.cardPath()), password.toStdString());
}

class ChangePassword : public WindowTest {
protected:
    // Writes the settings file pointing at the card path, then the table encrypted in the
    // requested format, then starts the program with the password; an enabled window shows the
    // file opened.
    void openWith(const karts_t& table, const QString& password, CardFormat format) {
        dir.writeSettings(dir.cardPath());
        const std::string pw = password.toStdString();
        replaceFileSafely(dir.cardPath(),
                          encodeCard(buildCardText(table), format == CardFormat::Strong
                                                               ? CardKey::strong(pw, kQuick)
                                                               : CardKey::legacy(pw)));
        form = openProgram(dir, password);
        ASSERT_TRUE(form->isEnabled());
    }
    // Opens the dialog with its shortcut, as the user does.
    void press() {
        // The same chord the menu entry is checked to carry; the tests queue their ModalScript
        // steps before this call, since the dialog it opens is modal.
        QTest::keyClick(form.get(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    }

    // Two sections, Работа nested under the first, which treeShape later shows as Почта(Работа).
    const karts_t table = makeTable({{"Почта"}, {"Работа", 1}});
};

TEST_F(ChangePassword, StandsInItsOwnMenuAfterTheEditMenu) {
    openWith(table, QStringLiteral("старый"), CardFormat::Legacy);
    const QList<QAction*> menus = form->menuBar()->actions();
    ASSERT_GE(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("Правка"));
    EXPECT_EQ(menus[1]->text(), QStringLiteral("Сервис"));
    EXPECT_EQ(form->ChangePassword1->text(), QStringLiteral("Сменить пароль..."));
    EXPECT_EQ(form->ChangePassword1->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));

    // The dialog is built on its own from a fresh RunState's key, so its texts and defaults are
    // checked without the menu.
    RunState state;
    TForm4 d(nullptr, state.key);
    EXPECT_EQ(d.Label1->text(), QStringLiteral("Текущий пароль"));
    EXPECT_EQ(d.Label2->text(), QStringLiteral("Новый пароль"));
    EXPECT_EQ(d.Label3->text(), QStringLiteral("Повтор нового пароля"));
    EXPECT_EQ(d.CheckBox1->text(), QStringLiteral("Надёжное шифрование"));
    EXPECT_TRUE(d.CheckBox1->isChecked());
    EXPECT_TRUE(d.Label4->text().contains(QStringLiteral("lb1–lb3")));
    EXPECT_EQ(d.BitBtn1->text(), QStringLiteral("OK"));
    EXPECT_EQ(d.BitBtn2->text(), QStringLiteral("Отмена"));
    d.show();
    // The password edits mask their echo: two typed characters show as two asterisks.
    QTest::keyClicks(d.Edit1, QStringLiteral("ab"));
    EXPECT_EQ(d.Edit1->displayText(), QStringLiteral("**"));
}

// Each refusal says why and keeps the dialog; nothing changes until a good OK.
TEST_F(ChangePassword, RefusalsThenSuccessMakeTheFileStrongAtClose) {
    openWith(table, QStringLiteral("старый"), CardFormat::Legacy);
    const std::string before = readFileBytes(dir.cardPath());
    {
        ModalScript script;
        // The three refusals in the order their messages are checked: a wrong current password, an
        // empty new one, and a repeat differing by one letter.
        const Entries tries[] = {
            {QStringLiteral("не тот"), QStringLiteral("новый"), QStringLiteral("новый")},
            {QStringLiteral("старый"), QString(), QString()},
            {QStringLiteral("старый"), QStringLiteral("новый"), QStringLiteral("новыйй")},
        };
        for (const Entries& e : tries) {
            script.step(isChangeDialog, [e](QWidget* w) {
                auto* d = qobject_cast<TForm4*>(w);
                // A failed OK keeps the dialog with what was typed, so the edits are cleared
                // before the next attempt.
                for (QLineEdit* edit : {d->Edit1, d->Edit2, d->Edit3})
                    edit->clear();
                fill(w, e);
            });
            script.message(QStringLiteral("Ошибка"));
        }
        // The accepted attempt leaves the box ticked, so the legacy file is to become strong.
        script.step(isChangeDialog, [](QWidget* w) {
            auto* d = qobject_cast<TForm4*>(w);
            for (QLineEdit* edit : {d->Edit1, d->Edit2, d->Edit3})
                edit->clear();
            fill(w, {QStringLiteral("старый"), QStringLiteral("новый"), QStringLiteral("новый")});
        });
        press();
        EXPECT_TRUE(QTest::qWaitFor([&] { return script.done(); }));
        ASSERT_EQ(script.messages.size(), 3);
        EXPECT_EQ(script.messages[0], QStringLiteral("Текущий пароль неверен."));
        EXPECT_EQ(script.messages[1], QStringLiteral("Новый пароль не может быть пустым."));
        EXPECT_EQ(script.messages[2], QStringLiteral("Новый пароль и его повтор не совпадают."));
    }
    // The accepted change marks the session modified, shows the "*" mark and switches the
    // in-memory key to the strong format.
    EXPECT_TRUE(modified());
    EXPECT_EQ(status(), QStringLiteral("*"));
    EXPECT_EQ(form->state().key.format(), CardFormat::Strong);
    EXPECT_EQ(readFileBytes(dir.cardPath()), before) << "nothing is written before the close";

    closeProgram(*form);
    // After the close the file is strong, the old password no longer opens it, and the new one
    // yields the same card text.
    EXPECT_EQ(cardFormatOf(readFileBytes(dir.cardPath())), CardFormat::Strong);
    EXPECT_FALSE(openCardFile(dir, QStringLiteral("старый")));
    const auto opened = openCardFile(dir, QStringLiteral("новый"));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->text, joinedCardText(table));
}

TEST_F(ChangePassword, CancelChangesNothing) {
    openWith(table, QStringLiteral("старый"), CardFormat::Legacy);
    {
        ModalScript script;
        script.step(isChangeDialog, [](QWidget* w) {
            auto* d = qobject_cast<TForm4*>(w);
            typeText(d->Edit1, QStringLiteral("старый"));
            QTest::mouseClick(d->BitBtn2, Qt::LeftButton);
        });
        press();
        EXPECT_TRUE(QTest::qWaitFor([&] { return script.done(); }));
    }
    // Cancel discards even a correct current password: no change mark, and the key keeps its
    // legacy format.
    EXPECT_FALSE(modified());
    EXPECT_EQ(form->state().key.format(), CardFormat::Legacy);
}

// Unticking the box on a strong file asks first; "Нет" keeps it ticked, "Да"
// saves the old format under the new password.
TEST_F(ChangePassword, LeavingTheStrongFormatIsConfirmed) {
    openWith(table, QStringLiteral("старый"), CardFormat::Strong);
    {
        ModalScript script;
        // The first click unticks the box on a strong file, which asks for confirmation; the
        // answer No leaves it ticked, as the next step checks.
        script.step(isChangeDialog, [](QWidget* w) {
            auto* d = qobject_cast<TForm4*>(w);
            QTest::mouseClick(d->CheckBox1, Qt::LeftButton);
        });
        script.message(QStringLiteral("Подтверждение"), QMessageBox::No);
        script.step(isChangeDialog, [](QWidget* w) {
            EXPECT_TRUE(qobject_cast<TForm4*>(w)->CheckBox1->isChecked());
            QTest::mouseClick(qobject_cast<TForm4*>(w)->CheckBox1, Qt::LeftButton);
        });
        // The second untick is confirmed with Yes, so the box stays unticked and fill, given
        // strong false, does not click it again.
        script.message(QStringLiteral("Подтверждение"), QMessageBox::Yes);
        script.step(isChangeDialog, [](QWidget* w) {
            EXPECT_FALSE(qobject_cast<TForm4*>(w)->CheckBox1->isChecked());
            fill(w, {QStringLiteral("старый"), QStringLiteral("простой"), QStringLiteral("простой"),
                     false});
        });
        press();
        EXPECT_TRUE(QTest::qWaitFor([&] { return script.done(); }));
        // Only the two confirmations appear as messages; the accepted change raises none.
        ASSERT_EQ(script.messages.size(), 2);
        EXPECT_TRUE(script.messages[0].contains(QStringLiteral("старом формате")));
    }
    EXPECT_EQ(form->state().key.format(), CardFormat::Legacy);
    closeProgram(*form);
    EXPECT_EQ(cardFormatOf(readFileBytes(dir.cardPath())), CardFormat::Legacy);
    // The legacy file written at close decodes with the new password to the original table.
    EXPECT_EQ(dir.readCard("простой"), table);
}

} // namespace

namespace {

// A strong card file opens through the password dialog (a wrong password gets
// the one message) and is saved strong again, under the same password.
TEST_F(ChangePassword, AStrongFileOpensAndStaysStrong) {
    // Unlike openWith, the program is then started with startProgram, so the password arrives
    // through the start-up password dialog queued below.
    dir.writeSettings(dir.cardPath());
    replaceFileSafely(dir.cardPath(),
                      encodeCard(buildCardText(table), CardKey::strong("верный", kQuick)));
    const std::string before = readFileBytes(dir.cardPath());
    {
        ModalScript script;
        // The wrong password gets one error message and the password dialog is answered again with
        // the right one.
        script.password(QStringLiteral("неверный"))
            .message(QStringLiteral("Ошибка"))
            .password(QStringLiteral("верный"));
        form = startProgram(dir);
        EXPECT_EQ(script.messages,
                  QStringList{QStringLiteral("Неверный пароль или файл повреждён")});
    }
    ASSERT_TRUE(form->isEnabled());
    EXPECT_EQ(treeShape(*form), QStringLiteral("Почта(Работа)"));
    EXPECT_EQ(form->state().key.format(), CardFormat::Strong);
    QTest::mouseClick(form->ToolButton9, Qt::LeftButton); // save the expansion state: a change
    closeProgram(*form);
    const std::string after = readFileBytes(dir.cardPath());
    EXPECT_EQ(cardFormatOf(after), CardFormat::Strong);
    // Saving again under the same key keeps bytes 0–43 identical, while bytes 44–67 must differ
    // between the two saves.
    EXPECT_EQ(after.substr(0, 44), before.substr(0, 44)) << "same parameters and salt";
    EXPECT_NE(after.substr(44, 24), before.substr(44, 24)) << "a fresh nonce";
    EXPECT_TRUE(openCardFile(dir, QStringLiteral("верный")));
}

} // namespace
