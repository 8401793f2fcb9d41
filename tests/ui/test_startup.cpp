// Start-up and shut-down: the settings file, the password step, the save at exit.
#include "fixture.h"

#include "cardstore/cardfile.h"
#include "cardstore/cipher.h"
#include "cardstore/fileio.h"
#include "ui/dialogs/tform2.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace keyvale;
using namespace keyvale::testing;

namespace {

// Builds the expected settings file as a list of lines: the card file path, then the five numbers
// in order. For example, a path of "/d/my.kvn" with {240, 412, 160, 79, 79} gives six lines. Tests
// compare this list with readLines, so a settings file with more or fewer lines fails the
// comparison.
std::vector<std::string> settingsLines(const std::string& dbPath, std::array<int, 5> n) {
    std::vector<std::string> lines{dbPath};
    for (int v : n)
        lines.push_back(std::to_string(v));
    return lines;
}

// Reads the modification time to the nanosecond through POSIX stat. A failed stat is recorded as a
// test failure, and the zeroed time is returned so the caller's comparisons still run.
struct timespec mtimeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mtim;
}

// Checks the three backup archive names beside the card file. A run that changes and saves an
// existing card file leaves lb1.zip, as ChangedRunBacksUpThePreviousFileThenReplacesIt shows.
bool anyArchive(const ProgramDir& dir) {
    return fileExists(dir.file("lb1.zip")) || fileExists(dir.file("lb2.zip")) ||
           fileExists(dir.file("lb3.zip"));
}

// In these tests the status panel reads "*" once the table is modified and is empty otherwise.
QString status(const TForm1& form) {
    return form.StatusPanel1->text();
}

} // namespace

// The file dialog is cancelled, so the program falls back to my.kvn in its own folder and creates
// it with the scripted password. The dialog step records whether a settings file already exists
// while the dialog is open.
TEST(StartUp, FirstRunWithTheOpenDialogCancelledUsesMyKvnBesideTheProgram) {
    ProgramDir dir;
    bool settingsDuringDialog = true;
    ModalScript script;
    script
        .step([](QWidget* w) { return w->windowTitle().startsWith(QStringLiteral("Укажите")); },
              [&](QWidget* w) {
                  // A run stopped here must not leave an empty settings file.
                  settingsDuringDialog = fileExists(dir.settingsPath());
                  // Rejecting the dialog is the same as pressing Cancel. Start-up then carries on
                  // with the default card file instead of ending.
                  qobject_cast<QDialog*>(w)->reject();
              })
        .password(QStringLiteral("secret"));
    auto form = startProgram(dir);
    EXPECT_FALSE(settingsDuringDialog);
    // Right after start-up the settings already hold the first-run numbers, while the window shows
    // the designed geometry checked below.
    EXPECT_EQ(readLines(dir.settingsPath()), settingsLines(dir.cardPath(), kFirstRunNumbers));
    EXPECT_EQ(form->state().paths.dbPath, dir.cardPath());
    EXPECT_EQ(form->state().paths.dbName, "my.kvn");
    EXPECT_EQ(form->state().paths.dbDir, dir.path().toStdString() + "/");
    // The designed geometry, not the first-run numbers.
    EXPECT_EQ(form->size(), QSize(240, 412));
    EXPECT_EQ(form->PageControl1->height(), 160);
    EXPECT_EQ(form->StringGrid1->columnWidth(0), 79);
    EXPECT_EQ(form->StringGrid1->columnWidth(2), 40);
    EXPECT_EQ(form->StringGrid1->horizontalHeaderItem(1)->text(), QStringLiteral("Значение"));
    // Closing replaces the first-run numbers with values measured from the live window: 240 by
    // 412, a page control 160 high, and 79 for both column 0 and column 1.
    closeProgram(*form);
    EXPECT_EQ(readLines(dir.settingsPath()),
              settingsLines(dir.cardPath(), {240, 412, 160, 79, 79}));
}

// The chosen file does not exist yet, so the table starts empty and already counts as modified. It
// is written only at close, and no archive is made because there was no earlier file to back it
// up.
TEST(StartUp, NewCardFileShowsModifiedAtOnceAndIsWrittenAtExitWithoutArchive) {
    ProgramDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("cards"));
    const QString chosen = dir.path() + QStringLiteral("/cards/new.kvn");
    ModalScript script;
    script.chooseFile(chosen).password(QStringLiteral("пароль"));
    auto form = startProgram(dir);
    EXPECT_EQ(readLines(dir.settingsPath()), settingsLines(chosen.toStdString(), kFirstRunNumbers));
    EXPECT_EQ(form->state().paths.dbDir, (dir.path() + QStringLiteral("/cards/")).toStdString());
    EXPECT_EQ(status(*form), QStringLiteral("*"));
    EXPECT_TRUE(form->state().modified);
    EXPECT_EQ(form->TreeView1->model()->rowCount(), 0);
    closeProgram(*form);

    ASSERT_TRUE(fileExists(chosen.toStdString()));
    EXPECT_FALSE(fileExists(dir.file("cards/lb1.zip")));
    // Decrypting with a key derived from the same password must succeed. The empty table is
    // written as the single line "0".
    const auto text =
        readCardFile(chosen.toStdString(), deriveKeyTable(std::string_view("пароль")));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "0\n");
}

// After a wrong password, the error message appears and then the password dialog comes back with
// the rejected text still in its edit. The step records that text, then replaces it with the right
// password and confirms with Return.
TEST(StartUp, WrongPasswordKeepsTheDialogThenTheRightOneOpens) {
    ProgramDir dir;
    dir.prepare(makeTable({{"Alpha"}, {"Beta"}, {"Gamma", 2}}), "right");
    QString keptAfterFailure;
    ModalScript script;
    script.password(QStringLiteral("wrong"))
        .message(QStringLiteral("Ошибка"))
        .step([](QWidget* w) { return qobject_cast<TForm2*>(w) != nullptr; },
              [&](QWidget* w) {
                  auto* d = qobject_cast<TForm2*>(w);
                  keptAfterFailure = d->Edit1->text();
                  d->Edit1->clear();
                  QTest::keyClicks(d->Edit1, QStringLiteral("right"));
                  QTest::keyClick(d->Edit1, Qt::Key_Return);
              });
    auto form = startProgram(dir);
    EXPECT_EQ(script.messages, QStringList{QStringLiteral("Неверный пароль или файл повреждён")});
    EXPECT_EQ(keptAfterFailure, QStringLiteral("wrong"));
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(treeShape(*form), QStringLiteral("Alpha Beta(Gamma)"));
    EXPECT_TRUE(form->state().textList.empty());
    EXPECT_EQ(status(*form), QString());
    closeProgram(*form);
}

// Every run that opens nothing ends at its first showing and writes nothing.
TEST(StartUp, RunsThatOpenNothingEndAtOnceAndWriteNothing) {
    // Each case is one way to reach a run with nothing open: a cancelled password dialog, or a
    // card file that decrypts but whose text is refused.
    struct Case {
        const char* what;
        std::vector<std::string> cardText; // empty: a good card file
        bool cancel;
    };
    const Case cases[] = {
        {"password cancelled after a failed try", {}, true},
        {"card text the reader rejects", {"1", "Alpha", "7:0", "0", "0", "0"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramDir dir;
        dir.prepare(makeTable({{"Alpha"}}), "pw");
        // Overwrites the prepared card with the listed text, encrypted with the same password. The
        // failure therefore comes from reading the text, not from the key.
        if (!c.cardText.empty()) dir.writeCardText(c.cardText, "pw");
        const std::string settingsBefore = readFileBytes(dir.settingsPath());
        const std::string cardBefore = readFileBytes(dir.cardPath());
        {
            ModalScript script;
            if (c.cancel)
                script.password("nope").message(QStringLiteral("Ошибка")).cancelPassword();
            else
                script.password("pw").message(QStringLiteral("Ошибка"));
            auto form = startProgram(dir);
            // A failed open leaves the form disabled, and the form then closes on its own.
            EXPECT_FALSE(form->isEnabled());
            EXPECT_TRUE(waitClosedByItself(*form));
            EXPECT_EQ(script.messages.last(), QStringLiteral("Неверный пароль или файл повреждён"));
            // The inner scope ends the script and destroys the form before the file bytes are
            // compared below.
            form->shutDown(); // as main() does after the event loop: nothing left to run
        }
        // Byte-for-byte equality shows that neither file was rewritten, not even with the same
        // content.
        EXPECT_EQ(readFileBytes(dir.settingsPath()), settingsBefore);
        EXPECT_EQ(readFileBytes(dir.cardPath()), cardBefore);
        EXPECT_FALSE(anyArchive(dir));
    }
}

// Both the file dialog and the password dialog are cancelled. The settings still keep the default
// path, but no card file is created.
TEST(StartUp, CancelOnAFirstRunKeepsTheChosenPathForTheNextStart) {
    ProgramDir dir;
    {
        ModalScript script;
        script.cancelFileDialog().cancelPassword();
        auto form = startProgram(dir);
        EXPECT_TRUE(waitClosedByItself(*form));
    }
    EXPECT_EQ(readLines(dir.settingsPath()), settingsLines(dir.cardPath(), kFirstRunNumbers));
    EXPECT_FALSE(fileExists(dir.cardPath()));
    // The next start asks for no file and applies the first-run numbers.
    auto form = openProgram(dir, "pw");
    // The height 400 comes from the first-run numbers saved by the cancelled run, not from the
    // designed 412.
    EXPECT_EQ(form->size(), QSize(240, 400));
    closeProgram(*form);
}

// Constructing TForm1 with two folders separates the two files: settings are read and written
// under config, while the default card file and the dialog's starting folder are under data.
// startUp runs before show, as the modal script expects.
TEST(StartUp, SettingsAndTheDefaultCardFileInSeparateFolders) {
    // An installed program: settings in the configuration folder, the card file in the data folder.
    ProgramDir config, data;
    bool dialogStartsInData = false;
    {
        ModalScript script;
        script
            .step([](QWidget* w) { return w->windowTitle().startsWith(QStringLiteral("Укажите")); },
                  [&](QWidget* w) {
                      auto* dialog = qobject_cast<QFileDialog*>(w);
                      // A null dialog leaves the flag false here, but the reject call on the next
                      // line still dereferences it.
                      dialogStartsInData = dialog && dialog->directory().path() == data.path();
                      dialog->reject();
                  })
            .password(QStringLiteral("pw"));
        TForm1 form(config.path(), data.path());
        form.startUp();
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_EQ(form.state().paths.dbPath, data.cardPath());
        EXPECT_EQ(readLines(config.settingsPath()),
                  settingsLines(data.cardPath(), kFirstRunNumbers));
        closeProgram(form);
    }
    EXPECT_TRUE(dialogStartsInData);
    EXPECT_FALSE(fileExists(config.cardPath()));
    EXPECT_FALSE(fileExists(data.settingsPath()));
    EXPECT_TRUE(data.readCard("pw").empty());
    EXPECT_EQ(readLines(config.settingsPath()).front(), data.cardPath());
}

// Comparing the modification time in both seconds and nanoseconds shows the card file was not
// written at all, even with identical bytes. The settings are still written, carrying the new 300
// by 450 size.
TEST(StartUp, UnchangedRunKeepsTheCardFileAndRewritesTheSettings) {
    ProgramDir dir;
    dir.prepare(makeTable({{"Alpha"}, {"Beta", 1}}), "pw");
    const std::string cardBefore = readFileBytes(dir.cardPath());
    const auto mtimeBefore = mtimeOf(dir.cardPath());
    auto form = openProgram(dir, "pw");
    // Browsing and expanding change nothing that is saved.
    clickNode(*form, nodeOf(*form, 1));
    form->TreeView1->expand(nodeOf(*form, 1));
    form->resize(300, 450);
    closeProgram(*form);
    EXPECT_EQ(readFileBytes(dir.cardPath()), cardBefore);
    const auto mtimeAfter = mtimeOf(dir.cardPath());
    EXPECT_EQ(mtimeAfter.tv_sec, mtimeBefore.tv_sec);
    EXPECT_EQ(mtimeAfter.tv_nsec, mtimeBefore.tv_nsec);
    EXPECT_FALSE(anyArchive(dir));
    const auto lines = readLines(dir.settingsPath());
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "300");
    EXPECT_EQ(lines[2], "450");
}

TEST(StartUp, ChangedRunBacksUpThePreviousFileThenReplacesIt) {
    ProgramDir dir;
    dir.prepare(makeTable({{"Alpha"}}), "pw");
    auto form = openProgram(dir, "pw");
    // ToolButton1 adds a section named "Новый", which marks the table modified. Closing then
    // archives the old file as lb1.zip and saves two sections.
    QTest::mouseClick(form->ToolButton1, Qt::LeftButton);
    closeProgram(*form);
    EXPECT_TRUE(fileExists(dir.file("lb1.zip")));
    const karts_t saved = dir.readCard("pw");
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].name, "Новый");
}

TEST(StartUp, GeometryComesBackAfterARestart) {
    ProgramDir dir;
    dir.prepare(makeTable({{"Alpha"}}), "pw");
    {
        auto form = openProgram(dir, "pw");
        const int splitterHeight = form->Splitter1->height();
        form->resize(320, 520);
        // The new size reaches the layout through the event loop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->Splitter1->height() > splitterHeight; }));
        const QList<int> sizes = form->Splitter1->sizes();
        // Keeping the sum of the two pane sizes stops the splitter from spreading extra space, so
        // the second pane, the page control, gets exactly 210.
        form->Splitter1->setSizes({sizes[0] + sizes[1] - 210, 210});
        form->StringGrid1->setColumnWidth(0, 101);
        form->StringGrid1->setColumnWidth(1, 133);
        form->StringGrid1->setColumnWidth(2, 77);
        EXPECT_EQ(form->PageControl1->height(), 210);
        closeProgram(*form);
    }
    // Only the first two column widths are stored. Column 2's width of 77 is lost, so after the
    // restart it is back at its designed 40.
    EXPECT_EQ(readLines(dir.settingsPath()),
              settingsLines(dir.cardPath(), {320, 520, 210, 101, 133}));
    auto form = openProgram(dir, "pw");
    EXPECT_EQ(form->size(), QSize(320, 520));
    EXPECT_EQ(form->PageControl1->height(), 210);
    EXPECT_EQ(form->StringGrid1->columnWidth(0), 101);
    EXPECT_EQ(form->StringGrid1->columnWidth(1), 133);
    EXPECT_EQ(form->StringGrid1->columnWidth(2), 40);
    // A taller window gives the room to the tree; the page control keeps its height.
    form->resize(320, 600);
    // Growing the window by 80 pixels must go to the tree. The wait gives the layout an event-loop
    // pass to apply the new size.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->TreeView1->height() > 250; }));
    EXPECT_EQ(form->PageControl1->height(), 210);
    closeProgram(*form);
}
