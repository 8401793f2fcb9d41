// A whole life of a card file through the real widgets: a first run creating it,
// sections, a renamed one, cards with flagged rows, notes, an exit, a second run
// with a change, and the backup archive holding the first session's file.
#include "fixture.h"

#include "cardstore/cardfile.h"
#include "cardstore/cardtext.h"
#include "cardstore/cipher.h"
#include "cardstore/fileio.h"
#include "ui/dialogs/tform3.h"
#include "ui/mainwindow/cardgridcells.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace keyvale;
using namespace keyvale::testing;

namespace {

// The one password for both runs; readCardAt derives its key table from the same text, so the card
// file and the restored archive entry must both open with it.
const QString kPassword = QStringLiteral("Пароль 1");

// Decodes a card file with the key table derived from kPassword and parses its text; a file that
// does not decode or parse is reported as a test failure, and whatever the parse left in the table
// is returned.
karts_t readCardAt(const std::string& path) {
    karts_t karts;
    const auto text = decodeCardFile(readFileBytes(path), deriveKeyTable(kPassword.toStdString()));
    EXPECT_TRUE(text.has_value()) << path << " does not open with the password";
    if (text) {
        const auto error = readCardText(*text, karts);
        // The streamed reason is only evaluated when the expectation fails, that is when error
        // holds a value.
        EXPECT_FALSE(error.has_value()) << error->reason;
    }
    return karts;
}

// The single entry of a ZIP archive, read by Python's zipfile, not by our code.
struct ZipEntry {
    std::string name;
    std::string bytes;
};
// Runs python3 on the archive: the script checks the entries' CRCs with testzip, requires exactly
// one entry, writes its bytes to into/entry and prints its name, which comes back through standard
// output.
ZipEntry unzipOnly(const std::string& archive, const QString& into) {
    const QString out = into + QStringLiteral("/entry");
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile\n"
                                 "z = zipfile.ZipFile(sys.argv[1])\n"
                                 "assert z.testzip() is None\n"
                                 "names = z.namelist()\n"
                                 "assert len(names) == 1, names\n"
                                 "open(sys.argv[2], 'wb').write(z.read(names[0]))\n"
                                 "sys.stdout.write(names[0])\n"),
                  QString::fromStdString(archive), out});
    // Waits at most 30 seconds; a nonzero exit code, such as a failed assert in the script,
    // reports the script's standard error.
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return {QString::fromUtf8(python.readAllStandardOutput()).toStdString(),
            readFileBytes(out.toStdString())};
}

// Drives the main window as a user would, with clicks and keys on the tree, the grid, the flags
// dialog and the notes tab.
class Session {
public:
    explicit Session(TForm1& form) : form_(form), grid_(form.StringGrid1) {}

    void click(QToolButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    void select(int id) { clickNode(form_, nodeOf(form_, id)); }

    // Renames a node in place: F2, the new name typed over the old, Enter.
    void rename(int id, const QString& name) {
        select(id);
        QTest::keyClick(form_.TreeView1, Qt::Key_F2);
        typeIntoEditor(name);
    }

    // In edit mode: opens the cell's editor with F2 and types over its text.
    void typeIntoCell(int column, int row, const QString& text) {
        // The click on the cell's centre makes it current, so F2 opens the editor of that cell.
        const QRect r = grid_->visualRect(grid_->model()->index(row, column));
        QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, r.center());
        QTest::keyClick(grid_, Qt::Key_F2);
        typeIntoEditor(text);
    }

    // In view mode: a click on the attribute cell, the boxes ticked, OK.
    void setFlags(int row, std::initializer_list<int> boxes) {
        ModalScript script;
        // The flags dialog is modal, so its step is queued before the click that opens it.
        script.step([](QWidget* w) { return qobject_cast<TForm3*>(w) != nullptr; },
                    [boxes](QWidget* w) {
                        auto* d = qobject_cast<TForm3*>(w);
                        // Each box is clicked near its left edge at half its height; the test
                        // passes 0 for hidden and 1 for hyperlink.
                        for (int b : boxes)
                            QTest::mouseClick(d->CheckGroup1Item(b), Qt::LeftButton, {},
                                              QPoint(6, d->CheckGroup1Item(b)->height() / 2));
                        QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
                    });
        const QRect r = grid_->visualRect(grid_->model()->index(row, kAttrColumn));
        QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, r.center());
        EXPECT_TRUE(QTest::qWaitFor([&] { return script.done(); }));
        // The desktop gives the window back its activation; the headless platform does not.
        form_.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form_));
    }

    void writeNotes(const QString& text) {
        QTabBar* tabs = form_.PageControl1->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QTest::mouseClick(form_.Memo1->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_TRUE(form_.Memo1->hasFocus());
        // The text is split at newlines with a Return between lines: "PIN в сейфе\nвторая строка"
        // gives two typed lines and one Return, and the stored notes then end in a newline, as the
        // expected table shows.
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            if (i) QTest::keyClick(form_.Memo1, Qt::Key_Return);
            typeText(form_.Memo1, lines[i]);
        }
    }

    void showCard() {
        QTabBar* tabs = form_.PageControl1->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    }

private:
    // Waits for a line edit to take the focus, selects its text with Ctrl+A so typing replaces it,
    // and commits with Return; the final wait, until the focus leaves the line edit, keeps the
    // next action from reaching an editor still open.
    void typeIntoEditor(const QString& text) {
        QLineEdit* editor = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return editor != nullptr;
        }));
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        typeText(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !qobject_cast<QLineEdit*>(QApplication::focusWidget()); }));
    }

    TForm1& form_;
    QTableWidget* grid_;
};

// Fixes the window, splitter and value-column sizes and activates the window before the clicks
// that Session aims at cell and tab geometry.
void roomy(TForm1& form) {
    form.resize(520, 640);
    form.Splitter1->setSizes({220, 360});
    form.StringGrid1->setColumnWidth(1, 200);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
}

} // namespace

TEST(EndToEnd, FirstRunCardsNotesRestartChangeAndTheBackupOfThePreviousFile) {
    ProgramDir dir;
    const std::string cardPath = dir.file("safe.kvn");

    // ---- first run: a new name typed into the open dialog, then a password for it.
    std::unique_ptr<TForm1> form;
    {
        ModalScript script;
        // With no card file yet the program first shows a file dialog; the name "safe" typed there
        // ends up as safe.kvn in dbPath and in the settings' first line.
        script
            .step([](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; },
                  [](QWidget* w) {
                      auto* name = w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                      ASSERT_NE(name, nullptr);
                      name->clear();
                      typeText(name, QStringLiteral("safe"));
                      QTest::keyClick(name, Qt::Key_Return);
                  })
            .password(kPassword);
        form = startProgram(dir);
        EXPECT_TRUE(script.done());
    }
    ASSERT_TRUE(form->isEnabled());
    EXPECT_EQ(form->state().paths.dbPath, cardPath);
    EXPECT_EQ(readLines(dir.settingsPath()).at(0), cardPath);
    // A new card file starts with the change mark and an empty tree.
    EXPECT_EQ(form->StatusPanel1->text(), QStringLiteral("*")) << "a new card file";
    EXPECT_EQ(form->TreeView1->model()->rowCount(), 0);
    roomy(*form);

    {
        Session s(*form);
        // ToolButton1 adds a node at top level and ToolButton2 adds one under the selected node,
        // giving ids 1 to 4 in the order shown.
        s.click(form->ToolButton1); // 1, top level
        s.select(1);
        s.click(form->ToolButton2); // 2, under 1
        s.click(form->ToolButton1); // 3, beside 1
        s.select(3);
        s.click(form->ToolButton2); // 4, under 3
        s.rename(1, QStringLiteral("Почта"));
        s.rename(2, QStringLiteral("Работа"));
        s.rename(3, QStringLiteral("Банк"));
        s.rename(4, QStringLiteral("Карта"));
        // Банк closed again from the keyboard.
        s.select(3);
        // Left on an open node closes it, leaving Почта as the only open section.
        QTest::keyClick(form->TreeView1, Qt::Key_Left);
        EXPECT_EQ(treeShape(*form), QStringLiteral("Почта(Работа) Банк(Карта)"));

        s.select(1);
        s.click(form->ToolButton5); // edit mode
        s.typeIntoCell(0, 0, QStringLiteral("login"));
        s.typeIntoCell(1, 0, QStringLiteral("me@example.org"));
        // ToolButton7 adds a row, so the three rows are filled as rows 0, 1 and 2.
        s.click(form->ToolButton7);
        s.typeIntoCell(0, 1, QStringLiteral("пароль"));
        s.typeIntoCell(1, 1, QStringLiteral("s3cr3t"));
        s.click(form->ToolButton7);
        s.typeIntoCell(0, 2, QStringLiteral("site"));
        s.typeIntoCell(1, 2, QStringLiteral("https://mail.example.org"));
        s.click(form->ToolButton5); // view mode
        s.setFlags(1, {0});         // hidden
        s.setFlags(2, {1});         // hyperlink

        s.select(3);
        s.writeNotes(QStringLiteral("PIN в сейфе\nвторая строка"));
        s.select(1); // leaving the notes stores them with Банк
        s.showCard();
    }

    // The expected table after the first run: the sections and parents as built above, Почта the
    // open one, the flagged rows, and the notes with their trailing newline.
    karts_t first = makeTable({{"Почта", 0, true}, {"Работа", 1}, {"Банк"}, {"Карта", 3}});
    first[0].rows = {{"login", "me@example.org", 0},
                     {"пароль", "s3cr3t", kAttrHidden},
                     {"site", "https://mail.example.org", kAttrHyperlink}};
    first[2].notes = "PIN в сейфе\nвторая строка\n";
    closeProgram(*form);
    form.reset();
    ASSERT_TRUE(fileExists(cardPath));
    EXPECT_FALSE(fileExists(dir.file("lb1.zip"))) << "there was no previous file to keep";
    EXPECT_EQ(readCardAt(cardPath), first);

    // ---- second run: everything is back, one row changes.
    form = openProgram(dir, kPassword);
    ASSERT_TRUE(form->isEnabled());
    // The second run reads back exactly the table written by the first, with no change mark and
    // the same open and closed sections.
    EXPECT_EQ(form->state().karts, first);
    EXPECT_EQ(form->StatusPanel1->text(), QString());
    EXPECT_EQ(treeShape(*form), QStringLiteral("Почта(Работа) Банк(Карта)"));
    EXPECT_TRUE(isExpanded(*form, 1));
    EXPECT_FALSE(isExpanded(*form, 3));
    roomy(*form);
    {
        Session s(*form);
        s.select(1);
        // The hidden row's value cell shows empty text, while textAt still reads the stored value
        // from the value column.
        EXPECT_EQ(form->StringGrid1->item(1, 1)->text(), QString()) << "the hidden value is masked";
        EXPECT_EQ(textAt(*form->StringGrid1, 1, kValueColumn), QStringLiteral("s3cr3t"));
        s.select(3);
        EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("PIN в сейфе\nвторая строка\n"));
        s.select(1);
        s.click(form->ToolButton5);
        s.typeIntoCell(1, 0, QStringLiteral("new@example.org"));
        s.click(form->ToolButton5);
    }
    // One edited value marks the session modified.
    EXPECT_EQ(form->StatusPanel1->text(), QStringLiteral("*"));
    closeProgram(*form);
    form.reset();

    // The expected second file differs from the first only in the first row's value.
    karts_t second = first;
    second[0].rows[0].value = "new@example.org";
    EXPECT_EQ(readCardAt(cardPath), second);

    // ---- the newest archive holds the file of the first session, as it was on disk.
    ASSERT_TRUE(fileExists(dir.file("lb1.zip")));
    EXPECT_FALSE(fileExists(dir.file("lb2.zip")));
    QTemporaryDir out;
    // Python reads the archive on its own; its single entry is named like the card file and,
    // written back to disk, decodes to the first session's table.
    const ZipEntry entry = unzipOnly(dir.file("lb1.zip"), out.path());
    EXPECT_EQ(entry.name, "safe.kvn");
    const std::string restored = out.path().toStdString() + "/restored.kvn";
    writeFileBytes(restored, entry.bytes);
    EXPECT_EQ(readCardAt(restored), first);
}
