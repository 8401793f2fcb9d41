// The password dialog on its own: its keys, its echo, and a card file that cannot be read.
#include "fixture.h"

#include "cardstore/cardtext.h"
#include "cardstore/cipher.h"
#include "cardstore/safefile_testing.h"
#include "ui/dialogs/tform2.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace keyvale;
using namespace keyvale::testing;

namespace {

struct Dialog {
    explicit Dialog(const ProgramDir& dir) : form(nullptr, dir.cardPath()) {
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    TForm2 form;
};

} // namespace

TEST(PasswordDialog, LooksAsDesigned) {
    ProgramDir dir;
    Dialog d(dir);
    EXPECT_EQ(d.form.windowTitle(), QStringLiteral("Введите пароль"));
    EXPECT_EQ(d.form.size(), QSize(169, 78));
    EXPECT_FALSE(d.form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(d.form.BitBtn1->text(), QStringLiteral("OK"));
    EXPECT_TRUE(d.form.BitBtn1->isDefault());
    EXPECT_EQ(d.form.BitBtn2->text(), QStringLiteral("Отмена"));
    QTest::keyClicks(d.form.Edit1, QStringLiteral("ab"));
    EXPECT_EQ(d.form.Edit1->displayText(), QStringLiteral("**"));
}

TEST(PasswordDialog, EmptyPasswordIsIgnoredAnyOtherStartsANewCardFile) {
    ProgramDir dir;
    Dialog d(dir);
    QTest::mouseClick(d.form.BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(d.form.isVisible());
    EXPECT_NE(d.form.result(), QDialog::Accepted);
    typeText(d.form.Edit1, QStringLiteral("ключ"));
    QTest::keyClick(d.form.Edit1, Qt::Key_Return);
    EXPECT_EQ(d.form.result(), QDialog::Accepted);
    const OpenedCardFile opened = d.form.takeOpened();
    EXPECT_TRUE(opened.newFile);
    EXPECT_TRUE(opened.text.empty());
    // The key of the UTF-8 bytes stays; the typed password does not.
    EXPECT_EQ(opened.key.format(), CardFormat::Legacy)
        << "a new card file starts in the old format";
    EXPECT_EQ(opened.key.keyTable(), deriveKeyTable(std::string_view("ключ")));
    EXPECT_TRUE(d.form.Edit1->text().isEmpty());
}

TEST(PasswordDialog, EscapeCancels) {
    ProgramDir dir;
    Dialog d(dir);
    QTest::keyClicks(d.form.Edit1, QStringLiteral("x"));
    QTest::keyClick(d.form.Edit1, Qt::Key_Escape);
    EXPECT_EQ(d.form.result(), QDialog::Rejected);
    EXPECT_FALSE(d.form.takeOpened().newFile);
}

// A card file whose length is not whole blocks cannot be read, and a FIFO in
// its place fails at once instead of freezing the window: the error is shown
// with the file's name and the dialog stays for another try.
TEST(PasswordDialog, UnreadableCardFileIsReportedAndTheDialogStays) {
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a partial block");
        ProgramDir dir;
        if (fifo)
            ASSERT_EQ(::mkfifo(dir.cardPath().c_str(), 0600), 0);
        else
            writeFileBytes(dir.cardPath(), "12345");
        Dialog d(dir);
        ModalScript script;
        script.message(QStringLiteral("Ошибка"));
        QTest::keyClicks(d.form.Edit1, QStringLiteral("pw"));
        QTest::mouseClick(d.form.BitBtn1, Qt::LeftButton);
        ASSERT_EQ(script.messages.size(), 1);
        EXPECT_TRUE(script.messages[0].contains(QString::fromStdString(dir.cardPath())));
        EXPECT_TRUE(d.form.isVisible());
        EXPECT_EQ(d.form.Edit1->text(), QStringLiteral("pw"));
        EXPECT_NE(d.form.result(), QDialog::Accepted);
        EXPECT_FALSE(d.form.takeOpened().newFile);
    }
}

// Only "no such file" starts a new card file. A card file that cannot even be
// looked at (an I/O error, a loop of links) must not be taken for a missing
// one, or the close would write an empty table over it.
TEST(PasswordDialog, ACardFileThatCannotBeLookedAtIsNotANewOne) {
    ProgramDir dir;
    const std::string loop = dir.file("loop.kvn");
    ASSERT_EQ(::symlink("loop.kvn", loop.c_str()), 0);
    struct Case {
        const char* what;
        std::string path;
        PathFault fault;
    };
    const Case cases[] = {
        {"an I/O error",
         dir.cardPath(),
         {.call = PathCall::kStat, .path = dir.cardPath(), .error = EIO}},
        {"a loop of symbolic links", loop, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TForm2 form(nullptr, c.path);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        setPathFaultForTesting(c.fault);
        ModalScript script;
        script.message(QStringLiteral("Ошибка"));
        QTest::keyClicks(form.Edit1, QStringLiteral("pw"));
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        setPathFaultForTesting({});
        ASSERT_EQ(script.messages.size(), 1);
        EXPECT_TRUE(script.messages[0].contains(QString::fromStdString(c.path)));
        EXPECT_TRUE(form.isVisible());
        EXPECT_NE(form.result(), QDialog::Accepted);
        const OpenedCardFile opened = form.takeOpened();
        EXPECT_FALSE(opened.newFile);
        EXPECT_TRUE(opened.text.empty());
    }
}

TEST(PasswordDialog, EachTryReadsTheFileAfresh) {
    ProgramDir dir;
    dir.writeCard(makeTable({{"Alpha"}}), "right");
    Dialog d(dir);
    ModalScript script;
    script.message(QStringLiteral("Ошибка"));
    QTest::keyClicks(d.form.Edit1, QStringLiteral("wrong"));
    QTest::mouseClick(d.form.BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(d.form.isVisible());
    d.form.Edit1->clear();
    QTest::keyClicks(d.form.Edit1, QStringLiteral("right"));
    QTest::mouseClick(d.form.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(d.form.result(), QDialog::Accepted);
    const OpenedCardFile opened = d.form.takeOpened();
    EXPECT_EQ(opened.text, joinedCardText(makeTable({{"Alpha"}})));
    EXPECT_FALSE(opened.newFile);
}
