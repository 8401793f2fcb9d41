// One copy of Keyvale on a card file: a second one is refused before it opens
// anything, keyvale-cli write is refused while the window holds the file, and
// a lock left by a run that died is taken over.
#include "fixture.h"

#include "cardstore/cardlock.h"
#include "cardstore/cardtext.h"
#include "fileutil/fileio.h"
#include "fileutil/lines.h"
#include "tests/support/cardlines.h"

#include <QLockFile>
#include <QProcess>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace keyvale;
using namespace keyvale::testing;

namespace {

const QString kHeld = QStringLiteral("Файл уже открыт в другой копии Keyvale");

QString lockPathOf(const ProgramDir& dir) {
    return QString::fromStdString(cardLockPath(dir.cardPath()));
}

} // namespace

TEST(CardLock, ASecondWindowOnTheSameCardFileEndsWithoutWritingAnything) {
    ProgramDir dir;
    dir.prepare(makeTable({{"Alpha"}}), "pw");
    auto first = openProgram(dir, "pw");
    QTest::mouseClick(first->ToolButton1, Qt::LeftButton);

    const std::string card = readFileBytes(dir.cardPath());
    const std::string settings = readFileBytes(dir.settingsPath());
    {
        ModalScript script;
        script.message(QStringLiteral("Ошибка")); // before any password is asked
        auto second = startProgram(dir);
        EXPECT_TRUE(waitClosedByItself(*second));
        second->shutDown();
        EXPECT_EQ(script.messages, QStringList{kHeld});
    }
    EXPECT_EQ(readFileBytes(dir.cardPath()), card);
    EXPECT_EQ(readFileBytes(dir.settingsPath()), settings);

    // The first one saves its work as usual and lets go of the file.
    closeProgram(*first);
    EXPECT_EQ(dir.readCard("pw").size(), 2u);
    EXPECT_FALSE(fileExists(cardLockPath(dir.cardPath())));
    auto third = openProgram(dir, "pw");
    EXPECT_TRUE(third->isEnabled());
}

// keyvale-cli takes the same lock without Qt: each side sees the other's.
TEST(CardLock, TheWindowsLockAndTheCommandLinesAreOneLock) {
    ProgramDir dir;
    const QString path = lockPathOf(dir);
    {
        QLockFile window(path);
        window.setStaleLockTime(0);
        ASSERT_TRUE(window.tryLock(0));
        CardLock cli(path.toStdString());
        EXPECT_FALSE(cli.tryLock());
    }
    {
        CardLock cli(path.toStdString());
        ASSERT_TRUE(cli.tryLock());
        QLockFile window(path);
        window.setStaleLockTime(0);
        EXPECT_FALSE(window.tryLock(0));
        EXPECT_EQ(window.error(), QLockFile::LockFailedError);
    }
    QLockFile window(path);
    EXPECT_TRUE(window.tryLock(0)) << "released by the command line";
}

TEST(CardLock, ALockLeftByARunThatDiedIsTakenOver) {
    ProgramDir dir;
    dir.prepare(makeTable({{"Alpha"}}), "pw");
    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    writeFileBytes(cardLockPath(dir.cardPath()), std::to_string(dead) + "\nkeyvale\n\n");
    auto form = openProgram(dir, "pw");
    EXPECT_TRUE(form->isEnabled());
}

TEST(CardLock, TheCommandLineWriteIsRefusedWhileTheWindowHoldsTheFile) {
    ProgramDir dir;
    dir.prepare(makeTable({{"Alpha"}}), "pw");
    auto form = openProgram(dir, "pw");
    const std::string card = readFileBytes(dir.cardPath());
    // Refused before the password is asked: no terminal is needed here.
    QProcess cli;
    cli.start(QStringLiteral(KEYVALE_CLI),
              {QStringLiteral("write"), QString::fromStdString(dir.cardPath())});
    ASSERT_TRUE(cli.waitForStarted());
    cli.write(QByteArray::fromStdString(joinLines(buildCardText(makeTable({{"Beta"}})))));
    cli.closeWriteChannel();
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(cli.readAllStandardError()).contains(kHeld));
    EXPECT_EQ(readFileBytes(dir.cardPath()), card);
}
