// Import and export in the "Сервис" menu, on the real window.
#include "fixture.h"

#include "interchange/interchange.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace keyvale;
using namespace keyvale::testing;

namespace {

// Почта at the top with Работа one level under it; Почта has two rows and notes with line breaks,
// while Работа has one row with an empty value.
karts_t exchangeTable() {
    karts_t k = makeTable({{"Почта"}, {"Работа", 1}});
    k[0].rows = {{"Логин", "ivan", 0}, {"Телефон", "123-45-67", 1}};
    k[0].notes = "первая строка\nвторая\n";
    k[1].rows = {{"Офис", "", 0}};
    return k;
}

// Each test starts from this table written under the password "pw", with the program opened on it.
class Exchange : public WindowTest {
protected:
    void SetUp() override {
        dir.prepare(exchangeTable(), "pw");
        form = openProgram(dir, "pw");
    }

    // Types the name into a file dialog and accepts it with Enter.
    static void fileName(ModalScript& script, const std::string& path) {
        // Matches the first QFileDialog and finds its name field by object name; if that field is
        // missing, ASSERT_NE fails the test and returns from the step.
        script.step([](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; },
                    [path](QWidget* w) {
                        auto* edit = w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                        ASSERT_NE(edit, nullptr);
                        edit->setText(QString::fromStdString(path));
                        QTest::keyClick(edit, Qt::Key_Return);
                    });
    }

    // Steps must be scripted before the trigger, because the action opens modal dialogs and
    // trigger() returns only after they close; the wait then checks that every scripted step ran.
    void run(ModalScript& script, QAction* action) {
        action->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return script.done(); }));
    }

    // Exports to `path`, answering the warning with `answer` and closing
    // `notices` more messages; what the messages said.
    QStringList exportTo(const std::string& path, QMessageBox::StandardButton answer,
                         int notices = 0) {
        ModalScript script;
        fileName(script, path);
        // The first "Экспорт" box is the warning, answered with `answer`; each further notice is
        // closed with its default button.
        script.message(QStringLiteral("Экспорт"), answer);
        for (int i = 0; i < notices; ++i)
            script.message(QStringLiteral("Экспорт"));
        run(script, form->MenuExport);
        return script.messages;
    }
};

TEST_F(Exchange, TheServiceMenuFollowsEditWithImportAndExportBesideChangePassword) {
    const QList<QAction*> menus = form->menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("Правка"));
    EXPECT_EQ(menus[1]->text(), QStringLiteral("Сервис"));
    QStringList items;
    for (const QAction* a : menus[1]->menu()->actions())
        if (!a->isSeparator()) items << a->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("Сменить пароль..."), QStringLiteral("Импорт..."),
                                  QStringLiteral("Экспорт...")}));
}

TEST_F(Exchange, ExportAsksConfirmsAndWritesAnOwnersOnlyFile) {
    const std::string path = dir.file("cards.xml");
    // With no notices, the warning is the only message, and it names the file without its folder.
    EXPECT_EQ(exportTo(path, QMessageBox::Yes),
              QStringList{QStringLiteral(
                  "Файл «cards.xml» не будет зашифрован: любой, кто сможет его прочитать, "
                  "увидит все пароли. Удалите его, когда он станет не нужен. Продолжить?")});
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The permission bits, masked with 07777, must be exactly read and write for the owner.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Read back as KeePass XML, the nesting holds: Почта is a root entry and Работа is an entry of
    // the first group.
    interchange::Parsed parsed =
        interchange::parseImport(readFileBytes(path), interchange::Format::KeePassXml);
    ASSERT_EQ(parsed.root.entries.size(), 1u);
    EXPECT_EQ(parsed.root.entries[0].title, "Почта");
    EXPECT_EQ(parsed.root.groups.at(0).entries.at(0).title, "Работа");
    EXPECT_FALSE(modified()) << "an export changes nothing";

    // CSV by its extension; what the columns cannot hold is said.
    const std::string csv = dir.file("cards.csv");
    // One notice follows the warning: the CSV columns could not hold one of the rows.
    const QStringList messages = exportTo(csv, QMessageBox::Yes, 1);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1], QStringLiteral("Не перенесено: дополнительных строк — 1."));
    // rfind with position 0 is a starts-with check: the file begins with the quoted header.
    EXPECT_EQ(readFileBytes(csv).rfind("\"Group\",\"Title\"", 0), 0u);
}

TEST_F(Exchange, ExportNotConfirmedWritesNothing) {
    const std::string path = dir.file("cards.xml");
    // Answering No to the warning means no file is created, so stat fails below.
    exportTo(path, QMessageBox::No);
    struct stat st {};
    EXPECT_NE(::stat(path.c_str(), &st), 0);
}

TEST_F(Exchange, ImportAddsAModifiedBranchAndWritesOnlyAtClose) {
    const std::string file = dir.file("keepassxc.csv");
    // A KeePassXC-style CSV: one Notes value holds a quoted line break, and the group path
    // Root/Карты gives a nested group.
    writeFileBytes(file, "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\"\n"
                         "\"Root\",\"Банк\",\"u\",\"p\",\"https://bank\",\"a\nb\"\n"
                         "\"Root/Карты\",\"Visa\",\"\",\"1234\",\"\",\"\"\n");
    // Kept so the card bytes can be compared before close and shown to be unchanged.
    const std::string cardBefore = readFileBytes(dir.cardPath());
    {
        ModalScript script;
        fileName(script, file);
        script.message(QStringLiteral("Импорт"));
        run(script, form->MenuImport);
        // 4 sections: the branch named after the file, Банк, Карты and Visa, matching the tree
        // shape checked below.
        EXPECT_EQ(script.messages,
                  QStringList{QStringLiteral("Добавлено разделов: 4, в разделе «keepassxc.csv».")});
    }
    EXPECT_TRUE(modified());
    EXPECT_EQ(status(), QStringLiteral("*"));
    // Entries of Root go directly under the new branch, and Root/Карты becomes Карты inside it.
    EXPECT_EQ(treeShape(*form), QStringLiteral("Почта(Работа) keepassxc.csv(Банк Карты(Visa))"));
    EXPECT_EQ(readFileBytes(dir.cardPath()), cardBefore) << "nothing is written before close";

    closeProgram(*form);
    const karts_t saved = dir.readCard("pw");
    // 6 = the 2 old sections + the 4 imported ones; index 2 is the branch, so index 3 is Банк.
    ASSERT_EQ(saved.size(), 6u);
    EXPECT_EQ(saved[3].name, "Банк");
    // Username, Password and URL become the rows Логин, Пароль and Сайт, with the attributes shown
    // here.
    EXPECT_EQ(saved[3].rows,
              (std::vector<tzapkart>{
                  {"Логин", "u", 0}, {"Пароль", "p", 1}, {"Сайт", "https://bank", 2}}));
    // The notes gain a trailing line break: "a\nb" is stored as "a\nb\n".
    EXPECT_EQ(saved[3].notes, "a\nb\n");
}

TEST_F(Exchange, AFileThatDoesNotReadChangesNothing) {
    const std::string file = dir.file("laughs.xml");
    // The file declares an entity in a DOCTYPE, which the KeePass XML parser refuses outright.
    writeFileBytes(file, "<!DOCTYPE l [<!ENTITY a \"aaaa\">]><KeePassFile>&a;</KeePassFile>");
    // The snapshot is compared afterwards to show that a failed import leaves the table untouched.
    const karts_t before = karts();
    ModalScript script;
    fileName(script, file);
    script.message(QStringLiteral("Импорт"));
    run(script, form->MenuImport);
    // The message is a fixed first line followed by the parser's own reason.
    EXPECT_EQ(script.messages, QStringList{QStringLiteral(
                                   "Файл не импортирован.\nthe XML declares a document type "
                                   "(<!DOCTYPE>): entities are not accepted in KeePass XML")});
    EXPECT_EQ(karts(), before);
    EXPECT_FALSE(modified());
}

} // namespace
