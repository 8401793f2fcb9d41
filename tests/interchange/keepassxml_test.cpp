// KeePass XML read and written by us: what is skipped and counted, and
// hostile files refused with a clear message, fast and without a memory blow-up.
#include "fileutil/ioerror.h"
#include "interchange/errors.h"
#include "interchange/interchange.h"
#include "interchange/keepassxml.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace keyvale::interchange {
namespace {

// The root group always has a UUID and the name Root. meta goes into Meta, which the recycle-bin
// test uses for RecycleBinUUID.
std::string keepassFile(const std::string& rootContent, const std::string& meta = "") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<KeePassFile><Meta>" + meta +
           "</Meta><Root><Group><UUID>cm9vdA==</UUID><Name>Root</Name>" + rootContent +
           "</Group></Root></KeePassFile>\n";
}

// The title also serves as the UUID text, so entries with different titles also differ in UUID.
std::string entry(const std::string& title, const std::string& more = "") {
    return "<Entry><UUID>" + title + "</UUID><String><Key>Title</Key><Value>" + title +
           "</Value></String>" + more + "</Entry>";
}

// Only ImportError is caught; any other exception escapes and fails the test outright.
std::string errorOf(const std::string& bytes) {
    try {
        Skipped skipped;
        readKeePassXml(bytes, skipped);
    } catch (const ImportError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(KeePassXml, SkipsAndCountsHistoryAttachmentsIconsRecycleBinAndExpiry) {
    // The two Binary elements are two attachments, and the two History entries are two history
    // items. IconID on Банк and CustomIconUUID on the last group give two icons. gone1 and gone2
    // are two bin entries, the second inside a subgroup of the bin. Only Expires True counts as an
    // expiry date, not False.
    const std::string xml = keepassFile(
        entry("Почта", "<Binary><Key>a.txt</Key><Value Ref=\"0\"/></Binary>"
                       "<Binary><Key>b.txt</Key><Value Ref=\"1\"/></Binary>"
                       "<History>" +
                           entry("old1") + entry("old2") +
                           "</History>"
                           "<Times><Expires>True</Expires></Times>") +
            entry("Банк", "<IconID>12</IconID><Times><Expires>False</Expires></Times>") +
            "<Group><UUID>Ymlu</UUID><Name>Корзина</Name>" + entry("gone1") +
            "<Group><UUID>c3Vi</UUID><Name>в корзине</Name>" + entry("gone2") + "</Group>" +
            "</Group>"
            "<Group><UUID>b3du</UUID><Name>Свой значок</Name>"
            "<CustomIconUUID>aWNvbg==</CustomIconUUID></Group>",
        "<RecycleBinUUID>Ymlu</RecycleBinUUID>");
    Skipped skipped;
    const Group root = readKeePassXml(xml, skipped);
    EXPECT_EQ(skipped,
              (Skipped{.history = 2, .attachments = 2, .icons = 2, .recycleBin = 2, .expiry = 1}));
    ASSERT_EQ(root.entries.size(), 2u);
    // The bin is found because its UUID equals RecycleBinUUID in Meta, not by its name. It and its
    // subgroup are dropped, leaving only Свой значок.
    ASSERT_EQ(root.groups.size(), 1u) << "the recycle bin is left out";
    EXPECT_EQ(root.groups[0].name, "Свой значок");
    // describeSkipped lists the counts in one sentence, with "and" before the last.
    EXPECT_EQ(describeSkipped(skipped),
              "skipped 2 history entries, 2 attachments, 2 icons, 2 entries in the recycle bin "
              "and 1 expiry date.");
}

TEST(KeePassXml, ProtectionReadsAsTheHiddenFlag) {
    const std::string xml = keepassFile(entry(
        "e", "<String><Key>Password</Key><Value>p</Value></String>"
             "<String><Key>UserName</Key><Value ProtectInMemory=\"True\">u</Value></String>"
             "<String><Key>Код</Key><Value ProtectInMemory=\"True\">1</Value></String>"
             "<String><Key>Открыто</Key><Value ProtectInMemory=\"False\">2</Value></String>"));
    Skipped skipped;
    const Entry e = readKeePassXml(xml, skipped).entries.at(0);
    // A Password with no ProtectInMemory attribute is protected. Any other key follows the
    // attribute, True or False, and an explicit False on Password clears it too.
    EXPECT_TRUE(e.find("Password")->protect) << "a password is hidden unless the file says not";
    EXPECT_TRUE(e.find("UserName")->protect);
    EXPECT_TRUE(e.find("Код")->protect);
    EXPECT_FALSE(e.find("Открыто")->protect);

    const std::string clear = keepassFile(entry(
        "e", "<String><Key>Password</Key><Value ProtectInMemory=\"False\">p</Value></String>"));
    // The same skipped is reused here; its counts are not checked.
    EXPECT_FALSE(readKeePassXml(clear, skipped).entries.at(0).find("Password")->protect);
}

TEST(KeePassXml, WritingReplacesWhatXmlCannotHold) {
    Group root;
    root.name = "r";
    // A C++ hex escape takes every following hex digit, so the literal is split to keep b and c
    // out of \x01 and \xff. The second member is the title, as read back below.
    root.entries.push_back({"", std::string("a\x01") + "b\xff" + "c\tё", "", {}});
    std::size_t replaced = 0;
    const std::string xml = writeKeePassXml(root, replaced);
    // \x01 is a control character XML 1.0 cannot hold, and \xff is not valid UTF-8. Each becomes
    // U+FFFD, giving 2, while the tab and ё pass unchanged.
    EXPECT_EQ(replaced, 2u);
    Skipped skipped;
    EXPECT_EQ(readKeePassXml(xml, skipped).entries.at(0).title, "a\uFFFDb\uFFFDc\tё");
}

TEST(KeePassXml, HostileAndForeignFilesAreRefusedWithAClearMessage) {
    // Any document type declaration is refused with this one message, with or without entities.
    const std::string doctype =
        "the XML declares a document type (<!DOCTYPE>): entities are not accepted in KeePass XML";
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
    // Each lolN holds ten references to the level below, so lol9 would expand to 10^9 copies of
    // "lol", about three billion bytes.
    for (int i = 1; i <= 9; ++i)
        laughs += "<!ENTITY lol" + std::to_string(i) + " \"" + [&] {
            std::string s;
            // Level 1 refers to plain lol; every higher level refers to lol(i-1).
            for (int k = 0; k < 10; ++k)
                s += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
            return s;
        }() + "\">\n";
    laughs += "]>\n<KeePassFile><Root><Group><Name>&lol9;</Name></Group></Root></KeePassFile>";

    std::string deepGroups;
    // These kMaxGroupDepth groups sit inside the root group that keepassFile adds, one level more
    // than allowed.
    for (std::size_t i = 0; i < kMaxGroupDepth; ++i)
        deepGroups += "<Group><Name>g</Name>";
    for (std::size_t i = 0; i < kMaxGroupDepth; ++i)
        deepGroups += "</Group>";

    // Protected="True", unlike ProtectInMemory, marks a value enciphered with the inner stream, so
    // the file is refused. The size case is one byte over kMaxImportBytes, and whitespace alone
    // counts as empty.
    const struct {
        const char* what;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"a billion laughs", laughs, doctype},
        {"an external entity",
         "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" + keepassFile(entry("&e;")),
         doctype},
        {"a document type without entities", "<!DOCTYPE KeePassFile>" + keepassFile(""), doctype},
        {"groups nested too deep", keepassFile(deepGroups),
         "groups are nested more than " + std::to_string(kMaxGroupDepth) + " deep"},
        {"values enciphered with the inner stream",
         keepassFile(entry("e", "<String><Key>Password</Key><Value Protected=\"True\">"
                                "AAAA</Value></String>")),
         "the value of \"Password\" is enciphered with the database's inner stream: export "
         "the database as plain XML"},
        {"not KeePass", "<?xml version=\"1.0\"?><html><body/></html>",
         "not KeePass XML: no KeePassFile/Root/Group element"},
        {"not well-formed", "<KeePassFile><Root><Group></Root>",
         "not well-formed XML at byte 28: Start-end tags mismatch"},
        {"empty", " \n", "the file is empty"},
        {"too large", std::string(kMaxImportBytes + 1, ' '), "the file is larger than 64 MiB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.bytes), c.message) << c.what;
}

TEST(KeePassXml, AnUndeclaredEntityIsKeptAsText) {
    Skipped skipped;
    const Group root = readKeePassXml(keepassFile(entry("&lol;&amp;&#x451;")), skipped);
    EXPECT_EQ(root.entries.at(0).title, "&lol;&ё");
}

TEST(KeePassXml, DenseElementsHitTheMemoryBudgetNotTheMachine) {
    // Small elements cost the parser far more than their bytes: 60 MiB of
    // them would take gigabytes.
    std::string bytes = "<KeePassFile><Root><Group>";
    // 60u << 20 is 60 MiB of 4-byte empty elements, about 15.7 million of them. The read must stop
    // with the 256 MiB budget message.
    while (bytes.size() < (60u << 20))
        bytes += "<a/><a/><a/><a/><a/><a/><a/><a/>";
    bytes += "</Group></Root></KeePassFile>";
    EXPECT_EQ(errorOf(bytes), "the XML would need more than 256 MiB of memory to read");
}

TEST(KeePassXml, DeepNestingOutsideGroupsParsesWithoutRecursion) {
    // A million nested elements inside an entry: a reader that recursed per level would need a
    // million stack frames, yet the entry must still be read.
    std::string deep;
    for (int i = 0; i < 1000000; ++i)
        deep += "<a>";
    for (int i = 0; i < 1000000; ++i)
        deep += "</a>";
    Skipped skipped;
    EXPECT_EQ(readKeePassXml(keepassFile(entry("e", deep)), skipped).entries.size(), 1u);
}

TEST(KeePassXml, TooManyEntriesAreRefused) {
    std::string entries;
    // Together with the root group that keepassFile adds, kMaxImportItems entries make one item
    // more than allowed, since groups count too.
    for (std::size_t i = 0; i < kMaxImportItems; ++i)
        entries += "<Entry/>";
    EXPECT_EQ(errorOf(keepassFile(entries)), "the file holds more than " +
                                                 std::to_string(kMaxImportItems) +
                                                 " entries and groups");
}

TEST(ImportFile, OnlyRegularFilesOfBoundedSizeAreRead) {
    test::TempDir dir;
    const std::string fifo = dir.file("fifo");
    // Opening a FIFO for reading blocks until a writer appears, so the test would hang unless this
    // path is refused as not a regular file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = dir.file("big.xml");
    {
        std::ofstream f(big);
        // Seeking to kMaxImportBytes and writing one byte makes the file exactly one byte over the
        // limit without writing the bytes before it.
        f.seekp(static_cast<std::streamoff>(kMaxImportBytes));
        f << 'x';
    }
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {fifo, fifo + ": not a regular file"},
        {dir.path().string(), dir.path().string() + ": not a regular file"},
        {big, big + ": larger than 64 MiB"},
        {dir.file("missing"), dir.file("missing") + ": No such file or directory"},
    };
    // The missing file's message is the path followed by the system's text for a file that does
    // not exist.
    for (const auto& c : cases) {
        try {
            readImportFile(c.path);
            // Reached only when nothing is thrown.
            ADD_FAILURE() << c.path;
        } catch (const IoError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

} // namespace
} // namespace keyvale::interchange
