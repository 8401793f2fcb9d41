// Interop with a real peer: KeePassXC's own command-line tool imports what we
// export, and what it exports comes back into a card table field by field.
#include "interchange/interchange.h"
#include "interchange/keepassxml.h"
#include "tests/interchange/shown.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>

namespace keyvale::interchange {
namespace {

// The password every imported database is given and every later export and show sends back; the
// tests rely only on it being the same in all three calls.
constexpr const char* kDbPassword = "kp";

// Each test gets its own temporary directory. databases numbers the database files, so repeated
// imports in one test, as in the three-seed loop, never land on the same path.
class KeePassXc : public testing::Test {
protected:
    void SetUp() override {
        // An empty KEEPASSXC_CLI means the build found no keepassxc-cli, so every test of the
        // fixture is skipped rather than failed.
        if (std::string(KEEPASSXC_CLI).empty()) GTEST_SKIP() << "keepassxc-cli is not installed";
    }

    // Single quotes make the shell take a path with blanks or Cyrillic letters as one word.
    static std::string quoted(const std::string& s) { return "'" + s + "'"; }

    // Runs keepassxc-cli with the database password on standard input;
    // returns its standard output.
    std::string cli(const std::string& args, const std::string& input) {
        // The "\\n" in callers' input reaches printf as a backslash and an n, which printf turns
        // into a line break, so each password arrives as its own line on the tool's standard
        // input. Standard error goes to keepassxc.err in the temporary directory, so it cannot mix
        // into the standard output the tests parse.
        const std::string command = "printf '" + input + "' | " + quoted(KEEPASSXC_CLI) + " " +
                                    args + " 2>" + quoted(dir.file("keepassxc.err"));
        FILE* p = ::popen(command.c_str(), "r");
        if (!p) throw std::runtime_error("popen");
        std::string out;
        char buf[4096];
        // fread returns 0 at end of stream or on error, which ends the loop; output is gathered
        // 4096 bytes at a time.
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        const int status = ::pclose(p);
        // pclose gives the exit status of the shell pipeline. EXPECT rather than ASSERT lets the
        // helper still return the output, and the failure message shows the full command and what
        // it printed.
        EXPECT_EQ(status, 0) << command << "\n" << out;
        return out;
    }

    // A new KeePassXC database made by importing the XML file.
    std::string importIntoKeePassXc(const std::string& xml) {
        // Every import writes in.xml afresh; cli waits for the tool to finish before the next call
        // can overwrite it.
        const std::string xmlPath = dir.file("in.xml");
        test::writeFile(xmlPath, xml);
        // With ++databases the first import makes db1.kdbx, the second db2.kdbx, and so on.
        const std::string db = dir.file("db" + std::to_string(++databases) + ".kdbx");
        // Import is sent the password twice, on two lines, while export and show send it once.
        cli("import -q -t 100 -p " + quoted(xmlPath) + " " + quoted(db),
            std::string(kDbPassword) + "\\n" + kDbPassword + "\\n");
        return db;
    }

    std::string exportFromKeePassXc(const std::string& db, const char* format) {
        return cli(std::string("export -q -f ") + format + " " + quoted(db),
                   std::string(kDbPassword) + "\\n");
    }

    // The tests read the reply as "Key: value" lines: Title, UserName, Password, URL and Notes in
    // that order, with custom fields as lines of the same shape.
    std::string show(const std::string& db, const std::string& entryPath) {
        return cli("show -q -s --all " + quoted(db) + " " + quoted(entryPath),
                   std::string(kDbPassword) + "\\n");
    }

    test::TempDir dir;
    int databases = 0;
};

// Fields of an entry by key; KeePassXC keeps them sorted by key, not in order.
std::map<std::string, std::pair<std::string, bool>> fieldsOf(const Entry& e, bool passwordToo) {
    // Keys map to (value, protected), so field order drops out of the comparison and a repeated
    // key keeps only its last value. With passwordToo false, a Password field compares as
    // protected on both sides whatever its own flag; every call here passes false.
    std::map<std::string, std::pair<std::string, bool>> out;
    for (const Field& f : e.fields) {
        // KeePassXC writes the standard fields even when they are empty.
        const bool standard = f.key == kUserName || f.key == kPassword || f.key == kUrl;
        // Dropping empty standard fields on both sides lets an entry of ours that had no UserName
        // match the peer's copy with an empty UserName.
        if (standard && f.value.empty()) continue;
        // KeePassXC protects every password, whatever the file said.
        out[f.key] = {f.value, f.protect || (!passwordToo && f.key == kPassword)};
    }
    return out;
}

// Entries and subgroups are compared by position, so both trees must keep the same order. path
// grows by "/name" per level, starting from "" at the root, and labels each failure.
void expectSameGroups(const Group& ours, const Group& theirs, const std::string& path) {
    SCOPED_TRACE(path);
    EXPECT_EQ(theirs.name, ours.name);
    // An ASSERT failure returns from this call only, so the loop below never indexes past the
    // shorter list.
    ASSERT_EQ(theirs.entries.size(), ours.entries.size());
    for (std::size_t i = 0; i < ours.entries.size(); ++i) {
        SCOPED_TRACE(ours.entries[i].title);
        EXPECT_EQ(theirs.entries[i].title, ours.entries[i].title);
        EXPECT_EQ(theirs.entries[i].notes, ours.entries[i].notes);
        // Identifiers must come through the peer unchanged.
        EXPECT_EQ(theirs.entries[i].uuid, ours.entries[i].uuid);
        EXPECT_EQ(fieldsOf(theirs.entries[i], false), fieldsOf(ours.entries[i], false));
    }
    ASSERT_EQ(theirs.groups.size(), ours.groups.size());
    for (std::size_t i = 0; i < ours.groups.size(); ++i)
        expectSameGroups(ours.groups[i], theirs.groups[i], path + "/" + ours.groups[i].name);
}

// Card 1 is top-level with parent 0, and card 2 has parent 1, so it sits under Почта. Телефон is
// hidden (attribute 1), which makes it the Password field, and the notes end in a line feed.
karts_t workedExample() {
    return {{0,
             1,
             "Почта",
             {{"Логин", "ivan", 0}, {"Телефон", "123-45-67", 1}},
             "первая строка\nвторая\n",
             true},
            {1, 2, "Работа", {{"Офис", "", 0}}, "", false}};
}

// A random table with hidden and hyperlink rows, names that repeat, and text
// that XML escapes.
karts_t randomTable(unsigned seed) {
    // A fixed seed per call makes each table, and so each failure, reproducible.
    std::mt19937 rng(seed);
    const std::vector<std::string> words = {"Логин", "Пароль", "Сайт",  "PIN",   "Код",
                                            "a&b",   "<x>",    "\"q\"", "Дубль", "ё ё"};
    // The bound 9 is words.size() - 1.
    auto word = [&] { return words[std::uniform_int_distribution<std::size_t>(0, 9)(rng)]; };
    karts_t table;
    for (int id = 1; id <= 25; ++id) {
        // The parent is drawn from 0 to id - 1, so every parent has a smaller id than its child,
        // and 0 means top level. With only ten words, names repeat among siblings.
        tkart k{std::uniform_int_distribution<int>(0, id - 1)(rng), id, word(), {}, "", false};
        const int rows = std::uniform_int_distribution<int>(1, 5)(rng);
        // Values are a word plus id * 10 + r, so card 3's third row ends in "32". r % 4 cycles the
        // attribute through 0, 1 (hidden), 2 (hyperlink) and 3 (both).
        for (int r = 0; r < rows; ++r)
            k.rows.push_back(
                {word(), word() + std::to_string(id * 10 + r), static_cast<std::uint8_t>(r % 4)});
        // Every third card gets notes with a blank line and a final line feed.
        if (id % 3 == 0) k.notes = word() + "\n\n" + word() + "\n";
        table.push_back(std::move(k));
    }
    return table;
}

TEST_F(KeePassXc, ImportsOurXmlAndShowsTheSameFields) {
    ExportLoss loss;
    // The loss and replacement counts are not checked here; this test is about what the peer sees.
    const Group ours = groupsOf(workedExample(), "my.kvn", loss);
    std::size_t replaced = 0;
    const std::string db = importIntoKeePassXc(writeKeePassXml(ours, replaced));

    // Телефон became Password because it is hidden, and the URL line is present though empty. The
    // notes' last line feed is dropped on export, so the final "\n" is the end of the Notes line.
    // Only a prefix is compared, leaving whatever the tool prints after Notes out of it.
    const std::string mail = "Title: Почта\nUserName: ivan\nPassword: 123-45-67\nURL: \n"
                             "Notes: первая строка\nвторая\n";
    EXPECT_EQ(show(db, "Почта").substr(0, mail.size()), mail);
    // The child card is reached as Почта/Работа, through a group named after its parent card,
    // while Почта is also an entry at the top.
    const std::string work = show(db, "Почта/Работа");
    // Работа's only row has no value, so every standard field stays empty, and Офис is a custom
    // field with an empty value.
    EXPECT_NE(work.find("Title: Работа\nUserName: \nPassword: \nURL: \nNotes: \n"),
              std::string::npos)
        << work;
    EXPECT_NE(work.find("\nОфис: \n"), std::string::npos) << work;

    Skipped skipped;
    // The tool's own XML export of the same database must give back our tree entry by entry.
    expectSameGroups(ours, readKeePassXml(exportFromKeePassXc(db, "xml"), skipped), "");
}

TEST_F(KeePassXc, ARandomTableGoesThereAndBack) {
    // SCOPED_TRACE labels failures with the seed that made the table.
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const karts_t table = randomTable(seed);
        ExportLoss loss;
        const Group ours = groupsOf(table, "cards.kvn", loss);
        std::size_t replaced = 0;
        const std::string db = importIntoKeePassXc(writeKeePassXml(ours, replaced));
        Parsed back = parseImport(exportFromKeePassXc(db, "xml"), Format::KeePassXml);
        expectSameGroups(ours, back.root, "");
        // Our export carries no history, attachments, icons or expiry, so nothing may be counted
        // as skipped.
        EXPECT_EQ(back.skipped, Skipped{});

        // And into a card table: the same tree, names, notes, and values
        // with their hidden flags (a password row always comes back hidden).
        karts_t cards;
        // importInto puts the imported tree under a new top section named db.xml. importedPart is
        // then expected to give the imported cards at the same depths as the original table.
        importInto(cards, back, "db.xml", back.skipped);
        const std::vector<test::Shown> before = test::shown(table);
        const std::vector<test::Shown> after = test::importedPart(test::shown(cards));
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(after[i].depth, before[i].depth);
            EXPECT_EQ(after[i].name, before[i].name);
            EXPECT_EQ(after[i].notes, before[i].notes);
            // Only values are compared, as a multiset. Captions come back renamed (a login row as
            // Логин, and so on) and rows reordered, standard rows first, while each value survives
            // exactly.
            auto values = [](const std::vector<tzapkart>& rows) {
                std::multiset<std::string> v;
                for (const tzapkart& r : rows)
                    v.insert(r.value);
                return v;
            };
            EXPECT_EQ(values(after[i].rows), values(before[i].rows));
        }
    }
}

// Made the only way keepassxc-cli 2.7 can make custom attributes: by
// importing XML. Nested groups, custom and protected fields, notes with line
// breaks, a "/" in a group name, characters XML escapes.
const char* const kHandWritten = R"(<?xml version="1.0" encoding="UTF-8"?>
<KeePassFile>
  <Meta><DatabaseName>Passwords</DatabaseName></Meta>
  <Root>
    <Group>
      <UUID>AAAAAAAAAAAAAAAAAAAAAQ==</UUID>
      <Name>Passwords</Name>
      <Entry>
        <UUID>AAAAAAAAAAAAAAAAAAAAAg==</UUID>
        <String><Key>Title</Key><Value>Почта</Value></String>
        <String><Key>UserName</Key><Value>ivan@example.org</Value></String>
        <String><Key>Password</Key><Value ProtectInMemory="True">s3cr&amp;t&lt;</Value></String>
        <String><Key>URL</Key><Value>https://mail.example.org/?a=1&amp;b=2</Value></String>
        <String><Key>Notes</Key><Value>line 1
line 2

line "4"</Value></String>
        <String><Key>Вопрос</Key><Value ProtectInMemory="True">кличка</Value></String>
        <String><Key>PIN</Key><Value>1234</Value></String>
      </Entry>
      <Group>
        <UUID>AAAAAAAAAAAAAAAAAAAAAw==</UUID>
        <Name>Работа</Name>
        <Entry>
          <UUID>AAAAAAAAAAAAAAAAAAAABA==</UUID>
          <String><Key>Title</Key><Value>VPN</Value></String>
          <String><Key>UserName</Key><Value>i.ivanov</Value></String>
          <String><Key>Password</Key><Value ProtectInMemory="True">vpn, "quoted"</Value></String>
          <String><Key>OTP seed</Key><Value ProtectInMemory="True">JBSWY3DPEHPK3PXP</Value></String>
        </Entry>
        <Group>
          <UUID>AAAAAAAAAAAAAAAAAAAABQ==</UUID>
          <Name>Серверы</Name>
          <Entry>
            <UUID>AAAAAAAAAAAAAAAAAAAABg==</UUID>
            <String><Key>Title</Key><Value>db1</Value></String>
            <String><Key>Password</Key><Value ProtectInMemory="True">root</Value></String>
            <String><Key>Notes</Key><Value>ssh db1
port 22</Value></String>
          </Entry>
        </Group>
      </Group>
      <Group>
        <UUID>AAAAAAAAAAAAAAAAAAAABw==</UUID>
        <Name>Банк/Карты</Name>
        <Entry>
          <UUID>AAAAAAAAAAAAAAAAAAAACA==</UUID>
          <String><Key>Title</Key><Value>Visa</Value></String>
          <String><Key>Номер</Key><Value>4111 1111 1111 1111</Value></String>
          <String><Key>CVC</Key><Value ProtectInMemory="True">123</Value></String>
        </Entry>
      </Group>
    </Group>
  </Root>
</KeePassFile>
)";

TEST_F(KeePassXc, ItsXmlExportComesBackFieldByField) {
    // The hand-written file passes through the tool, so the XML read back is the tool's own export
    // and not our text.
    const std::string db = importIntoKeePassXc(kHandWritten);
    Parsed parsed = parseImport(exportFromKeePassXc(db, "xml"), Format::KeePassXml);
    // One card is already there, to show that import appends after it.
    karts_t cards = {{0, 1, "Моё", {{"Логин", "я", 0}}, "", false}};
    importInto(cards, parsed, "keepassxc.xml", parsed.skipped);
    EXPECT_EQ(parsed.skipped, Skipped{});
    EXPECT_EQ(cards[0].name, "Моё") << "nothing already there is touched";

    // Each group comes back as a card with one empty row, the shape of a new section. The file's
    // top group Passwords does not appear: its entries sit directly under the new keepassxc.xml
    // section. Standard fields come first as Логин, Пароль and Сайт, with Сайт a hyperlink
    // (attribute 2), and the notes regain a final line feed.
    const std::vector<test::Shown> expected = {
        {0, "Моё", {{"Логин", "я", 0}}, ""},
        {0, "keepassxc.xml", {{"", "", 0}}, ""},
        {1,
         "Почта",
         // KeePassXC keeps custom fields sorted by key.
         {{"Логин", "ivan@example.org", 0},
          {"Пароль", "s3cr&t<", 1},
          {"Сайт", "https://mail.example.org/?a=1&b=2", 2},
          {"PIN", "1234", 0},
          {"Вопрос", "кличка", 1}},
         "line 1\nline 2\n\nline \"4\"\n"},
        {1, "Работа", {{"", "", 0}}, ""},
        {2,
         "VPN",
         {{"Логин", "i.ivanov", 0},
          {"Пароль", "vpn, \"quoted\"", 1},
          {"OTP seed", "JBSWY3DPEHPK3PXP", 1}},
         ""},
        {2, "Серверы", {{"", "", 0}}, ""},
        {3, "db1", {{"Пароль", "root", 1}}, "ssh db1\nport 22\n"},
        {1, "Банк/Карты", {{"", "", 0}}, ""},
        {2, "Visa", {{"CVC", "123", 1}, {"Номер", "4111 1111 1111 1111", 0}}, ""},
    };
    EXPECT_EQ(test::shown(cards), expected);
}

TEST_F(KeePassXc, ItsCsvExportComesBackWithTheStandardFields) {
    const std::string db = importIntoKeePassXc(kHandWritten);
    const std::string csv = exportFromKeePassXc(db, "csv");
    // The text is recognized as CSV by its content alone.
    EXPECT_EQ(guessFormat(csv), Format::Csv);
    Parsed parsed = parseImport(csv, Format::Csv);
    karts_t cards;
    importInto(cards, parsed, "keepassxc.csv", parsed.skipped);

    // CSV carries only the title, the three standard fields and the notes. PIN, Вопрос, OTP seed,
    // Номер and CVC are lost, so Visa comes back with just the single empty row.
    const std::vector<test::Shown> expected = {
        {0, "keepassxc.csv", {{"", "", 0}}, ""},
        {1,
         "Почта",
         {{"Логин", "ivan@example.org", 0},
          {"Пароль", "s3cr&t<", 1},
          {"Сайт", "https://mail.example.org/?a=1&b=2", 2}},
         "line 1\nline 2\n\nline \"4\"\n"},
        // A group without entries of its own does not appear in CSV; a group
        // appears through the paths of its entries.
        {1, "Работа", {{"", "", 0}}, ""},
        {2, "VPN", {{"Логин", "i.ivanov", 0}, {"Пароль", "vpn, \"quoted\"", 1}}, ""},
        {2, "Серверы", {{"", "", 0}}, ""},
        {3, "db1", {{"Пароль", "root", 1}}, "ssh db1\nport 22\n"},
        // KeePassXC does not escape "/" in a group's name: it reads as two groups.
        {1, "Банк", {{"", "", 0}}, ""},
        {2, "Карты", {{"", "", 0}}, ""},
        {3, "Visa", {{"", "", 0}}, ""},
    };
    EXPECT_EQ(test::shown(cards), expected);
}

} // namespace
} // namespace keyvale::interchange
