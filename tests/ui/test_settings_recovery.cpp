// A settings file that cannot be read whole: the error is shown, the run
// recovers, and shut-down leaves a well-formed file.
#include "fixture.h"

#include "fileutil/fileio.h"

#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace keyvale;
using namespace keyvale::testing;

namespace {

bool wellFormed(const std::vector<std::string>& lines, const std::string& dbPath) {
    if (lines.size() != 6 || lines[0] != dbPath) return false;
    for (std::size_t i = 1; i < 6; ++i)
        if (lines[i].empty() || lines[i].find_first_not_of("-0123456789") != std::string::npos)
            return false;
    return true;
}

} // namespace

TEST(SettingsRecovery, BadNumberLinesReportTheLineAndKeepTheDesignedSizes) {
    struct Case {
        const char* what;
        std::string eol;
        std::string tail; // the settings file after its first line
        int badLine;      // 0: no error
        QSize size;
        int col0;
    };
    const Case cases[] = {
        {"a word in line 3", "\n", "300\nabc\n170\n90\n91\n", 3, {300, 412}, 79},
        {"a trailing blank in line 5", "\n", "300\n420\n170\n90 \n91\n", 5, {300, 420}, 79},
        {"only the path", "\n", "", 2, {240, 412}, 79},
        {"carriage returns end the lines",
         "\r\n",
         "300\r\n420\r\n170\r\n90\r\n91\r\n",
         0,
         {300, 420},
         90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramDir dir;
        dir.writeCard(makeTable({{"Alpha"}}), "pw");
        writeFileBytes(dir.settingsPath(), dir.cardPath() + c.eol + c.tail);
        ModalScript script;
        if (c.badLine) script.message(QStringLiteral("Ошибка"));
        script.password("pw");
        auto form = startProgram(dir);
        if (c.badLine) {
            ASSERT_EQ(script.messages.size(), 1);
            EXPECT_TRUE(script.messages[0].contains(QString::fromStdString(dir.settingsPath())));
            EXPECT_TRUE(script.messages[0].contains(QString::number(c.badLine)));
        }
        EXPECT_TRUE(form->isEnabled());
        EXPECT_EQ(treeShape(*form), QStringLiteral("Alpha"));
        EXPECT_EQ(form->size(), c.size);
        EXPECT_EQ(form->StringGrid1->columnWidth(0), c.col0);
        closeProgram(*form);
        EXPECT_TRUE(wellFormed(readLines(dir.settingsPath()), dir.cardPath()));
    }
}

// Left behind by a run stopped in the open dialog of an older version.
TEST(SettingsRecovery, SettingsWithoutACardFilePathAreAFirstRun) {
    for (const char* text : {"", "\n240\n400\n160\n79\n79\n"}) {
        SCOPED_TRACE(text);
        ProgramDir dir;
        writeFileBytes(dir.settingsPath(), text);
        ModalScript script;
        script.cancelFileDialog().password("pw");
        auto form = startProgram(dir);
        EXPECT_EQ(form->state().paths.dbPath, dir.cardPath());
        EXPECT_TRUE(script.messages.isEmpty());
        closeProgram(*form);
        EXPECT_TRUE(wellFormed(readLines(dir.settingsPath()), dir.cardPath()));
    }
}

TEST(SettingsRecovery, UnreadableSettingsEndTheRunWithoutWritingAnything) {
    ProgramDir dir;
    dir.writeCard(makeTable({{"Alpha"}}), "pw");
    const std::string cardBefore = readFileBytes(dir.cardPath());
    QDir(dir.path()).mkdir(QStringLiteral("nastr.kvs")); // there, but no file to read
    ModalScript script;
    script.message(QStringLiteral("Ошибка"));
    auto form = startProgram(dir);
    EXPECT_TRUE(script.messages[0].contains(QStringLiteral("nastr.kvs")));
    EXPECT_TRUE(waitClosedByItself(*form));
    form->shutDown();
    EXPECT_EQ(readFileBytes(dir.cardPath()), cardBefore);
    EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/nastr.kvs")).exists());
}

// Only "no such file" is a first run. A settings file that cannot be looked
// at is reported and ends the run; a FIFO in its place fails at once instead
// of freezing the start.
TEST(SettingsRecovery, SettingsThatCannotBeLookedAtAreNoFirstRun) {
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
        bool (*stillThere)(const std::string&);
    } cases[] = {
        {"a loop of symbolic links",
         [](const std::string& p) { ASSERT_EQ(::symlink("nastr.kvs", p.c_str()), 0); },
         [](const std::string& p) { return std::filesystem::is_symlink(p); }},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         [](const std::string& p) { return std::filesystem::is_fifo(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramDir dir;
        dir.writeCard(makeTable({{"Alpha"}}), "pw");
        const std::string cardBefore = readFileBytes(dir.cardPath());
        c.make(dir.settingsPath());
        ModalScript script;
        script.message(QStringLiteral("Ошибка"));
        auto form = startProgram(dir);
        ASSERT_EQ(script.messages.size(), 1);
        EXPECT_TRUE(script.messages[0].contains(QStringLiteral("nastr.kvs")));
        EXPECT_TRUE(waitClosedByItself(*form));
        form->shutDown();
        EXPECT_EQ(readFileBytes(dir.cardPath()), cardBefore);
        EXPECT_TRUE(c.stillThere(dir.settingsPath()));
    }
}

// The card file does not depend on the settings file: a settings file that
// cannot be written is reported and the changes are still saved.
TEST(SettingsRecovery, SettingsThatCannotBeWrittenDoNotCostTheChanges) {
    ProgramDir dir;
    dir.writeSettings(dir.cardPath());
    ModalScript script;
    script.password("pw");
    auto form = startProgram(dir);
    EXPECT_TRUE(form->state().modified);
    // Nothing can replace a folder standing where the settings file goes.
    QFile::remove(QString::fromStdString(dir.settingsPath()));
    QDir(dir.path()).mkdir(QStringLiteral("nastr.kvs"));
    script.message(QStringLiteral("Ошибка"));
    closeProgram(*form);
    EXPECT_EQ(script.messages.size(), 1);
    EXPECT_TRUE(script.messages.value(0).contains(QStringLiteral("nastr.kvs")));
    EXPECT_TRUE(fileExists(dir.cardPath()));
}
