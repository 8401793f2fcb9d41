// The attributes dialog, driven through its real check boxes and buttons.
#include "tests/ui/fixture.h"
#include "ui/dialogs/tform3.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using keyvale::TForm3;
using keyvale::testing::ModalScript;

namespace {

// Clicks near the left edge at mid-height, so the press lands on the box however wide the layout
// stretched it.
void clickBox(TForm3& dialog, int index) {
    QCheckBox* box = dialog.CheckGroup1Item(index);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// What one scripted run saw and returned. result stays -1 until exec() returns; attr and touched
// are read afterwards; the shown fields are read before any click.
struct DialogRun {
    int result = -1;
    std::uint8_t attr = 0;
    bool touched = false;
    bool shownHidden = false, shownLink = false;
    QString title;
};

// Opens the dialog for `attr`, records what it shows, clicks the boxes listed, then finishes.
DialogRun runDialog(std::uint8_t attr, std::vector<int> clicks, std::function<void(TForm3&)> finish,
                    const QString& caption = "Логин") {
    QWidget owner;
    TForm3 dialog(&owner, caption, attr);
    DialogRun run;
    // exec() blocks in its own event loop, so the reading and clicking are handed to a script step
    // that acts on the shown TForm3.
    ModalScript script;
    script.step([](QWidget* w) { return qobject_cast<TForm3*>(w) != nullptr; },
                [&](QWidget* w) {
                    TForm3& d = *qobject_cast<TForm3*>(w);
                    // These are read before the clicks, so they show the boxes exactly as they
                    // were set from `attr`.
                    run.shownHidden = d.CheckGroup1Item(0)->isChecked();
                    run.shownLink = d.CheckGroup1Item(1)->isChecked();
                    run.title = d.CheckGroup1->title();
                    for (int i : clicks)
                        clickBox(d, i);
                    // finish has to close the dialog, or exec() would never return.
                    finish(d);
                });
    run.result = dialog.exec();
    // The dialog object still exists after exec(), so its boxes can still be queried.
    run.attr = dialog.attr();
    run.touched = dialog.touched();
    return run;
}

void pressOk(TForm3& d) {
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
}
void pressCancel(TForm3& d) {
    QTest::mouseClick(d.BitBtn2, Qt::LeftButton);
}

TEST(TForm3, ClearingHiddenOnARowWithBothFlagsStoresTheLinkAlone) {
    // 3 sets bits 0 and 1, hidden and link. Clicking box 0 clears hidden, which leaves 2.
    const DialogRun run = runDialog(3, {0}, pressOk);
    EXPECT_TRUE(run.shownHidden && run.shownLink);
    EXPECT_EQ(run.result, QDialog::Accepted);
    EXPECT_EQ(run.attr, 2);
    EXPECT_TRUE(run.touched);
}

TEST(TForm3, OkWithoutAClickIsNoChange) {
    const DialogRun run = runDialog(1, {}, pressOk);
    EXPECT_EQ(run.result, QDialog::Accepted);
    EXPECT_EQ(run.attr, 1);
    EXPECT_FALSE(run.touched);
}

TEST(TForm3, CancelAfterAClickMarksModified) {
    // touched counts clicks, not the result, so Cancel still reports a change.
    const DialogRun run = runDialog(0, {1}, pressCancel);
    EXPECT_EQ(run.result, QDialog::Rejected);
    EXPECT_TRUE(run.touched);
}

TEST(TForm3, ClickingABoxTwiceStillMarksModified) {
    // Two clicks on box 1 bring it back to ticked (attr 2 again), yet touched stays true.
    const DialogRun run = runDialog(2, {1, 1}, pressOk);
    EXPECT_EQ(run.attr, 2);
    EXPECT_TRUE(run.touched);
}

TEST(TForm3, MeaninglessBitsAreShownAsNothingAndDroppedByOk) {
    // 6 sets bits 1 and 2. Bit 1 shows as a ticked link box; bit 2 has no box, so attr() drops it
    // and gives 2. Ticking from the program is not a click, so touched stays false.
    const DialogRun run = runDialog(6, {}, pressOk);
    EXPECT_FALSE(run.shownHidden);
    EXPECT_TRUE(run.shownLink);
    EXPECT_EQ(run.attr, 2);
    EXPECT_FALSE(run.touched);
}

TEST(TForm3, GroupIsTitledWithTheFieldCaption) {
    EXPECT_EQ(runDialog(0, {}, pressOk, "").title, QString());
    EXPECT_EQ(runDialog(0, {}, pressOk, "Пароль от почты").title, "Пароль от почты");
}

// The caption is the user's text: "R&D" must not lose its "&" to a mnemonic.
TEST(TForm3, AnAmpersandInTheCaptionIsShownAsItIs) {
    for (const QString& caption :
         {QStringLiteral("R&D"), QStringLiteral("&&&"), QStringLiteral("Tom & Jerry&")}) {
        QWidget owner;
        TForm3 dialog(&owner, caption, 0);
        // The accessible name is read rather than title(), because title() holds the doubled "&&"
        // form.
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(dialog.CheckGroup1);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->text(QAccessible::Name), caption);
    }
}

TEST(TForm3, EnterIsOkAndEscapeIsCancel) {
    // Builds a finish step that sends a key to the focused widget, or to the dialog itself when
    // nothing has focus.
    const auto key = [](Qt::Key k) {
        return [k](TForm3& d) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : &d, k);
        };
    };
    // Return reaches the default OK button; Escape is QDialog's reject.
    EXPECT_EQ(runDialog(0, {}, key(Qt::Key_Return)).result, QDialog::Accepted);
    EXPECT_EQ(runDialog(0, {}, key(Qt::Key_Escape)).result, QDialog::Rejected);
    // Enter after ticking a box still means OK.
    const DialogRun ticked = runDialog(0, {0}, key(Qt::Key_Return));
    // The click may leave focus on box 0, yet Return still presses the default OK, and attr is 1
    // (hidden).
    EXPECT_EQ(ticked.result, QDialog::Accepted);
    EXPECT_EQ(ticked.attr, 1);
}

TEST(TForm3, FormLayout) {
    QWidget owner;
    TForm3 dialog(&owner, "x", 0);
    EXPECT_EQ(dialog.windowTitle(), "Атрибуты");
    EXPECT_EQ(dialog.size(), QSize(209, 140));
    // setFixedSize makes the minimum and maximum size equal.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    // CustomizeWindowHint with only the title hint leaves out the close, min/max and help buttons.
    EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint |
                                         Qt::WindowContextHelpButtonHint));
    EXPECT_EQ(dialog.CheckGroup1Item(0)->text(), "Скрытое");
    EXPECT_EQ(dialog.CheckGroup1Item(1)->text(), "Гиперссылка");
    EXPECT_EQ(dialog.BitBtn1->text(), "OK");
    EXPECT_TRUE(dialog.BitBtn1->isDefault());
    EXPECT_FALSE(dialog.BitBtn2->text().isEmpty());
    EXPECT_EQ(dialog.CheckGroup1->geometry(), QRect(8, 0, 193, 97));
    EXPECT_EQ(dialog.BitBtn1->geometry(), QRect(8, 104, 88, 30));
    EXPECT_EQ(dialog.BitBtn2->geometry(), QRect(112, 104, 88, 30));
    // Tab order: OK, Cancel, then the group's boxes.
    std::vector<QWidget*> tabOrder;
    // Walks the focus chain from OK and keeps the first four widgets that accept Tab focus,
    // skipping those that do not, such as the group box.
    for (QWidget* w = dialog.BitBtn1; tabOrder.size() < 4; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus) tabOrder.push_back(w);
    EXPECT_EQ(tabOrder,
              (std::vector<QWidget*>{dialog.BitBtn1, dialog.BitBtn2, dialog.CheckGroup1Item(0),
                                     dialog.CheckGroup1Item(1)}));
}

} // namespace
