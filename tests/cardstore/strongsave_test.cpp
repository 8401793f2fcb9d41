// Saving a strong card file: it stays strong, and the archive holds the
// previous file's bytes exactly as for an old one.
#include "tests/cardstore/zipcheck.h"

#include "cardstore/backup.h"
#include "cardstore/cardkey.h"
#include "cardstore/cardtext.h"
#include "cardstore/save.h"
#include "fileutil/fileio.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

namespace keyvale::test {
namespace {

// Both saves use the same strong key. The first save creates the file with nothing else in the
// directory. The second save must move the first file's exact bytes into archive 1, as an entry
// named after the card file, before it writes the new bytes.
TEST(StrongSave, StaysStrongAndTheArchiveHoldsThePreviousStrongBytes) {
    TempDir dir;
    const CardPaths paths = splitCardPath(dir.file("cards.kvn"));
    const CardKey key = CardKey::strong("пароль", {1, std::uint64_t{8} << 20, 1});
    karts_t table;
    appendSection(table, 0);
    table[0].name = "Почта";

    saveCard(table, key, paths);
    const std::string first = readWholeFile(paths.dbPath);
    EXPECT_EQ(cardFormatOf(first), CardFormat::Strong);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"cards.kvn"}) << "a new file has no archive";

    // Renaming the section makes the second file's content differ from the first, so the archive
    // check can tell the two versions apart.
    table[0].name = "Работа";
    saveCard(table, key, paths);
    const std::string second = readWholeFile(paths.dbPath);
    EXPECT_EQ(cardFormatOf(second), CardFormat::Strong);
    const ArchiveSeen seen = readWithPython(archivePath(paths, 1));
    ASSERT_EQ(seen.entries.size(), 1u);
    EXPECT_EQ(seen.entries[0].name, "cards.kvn");
    EXPECT_EQ(seen.entries[0].data, first);

    // Opening the second file with the bare password and comparing it with the edited table shows
    // that the save wrote "Работа" and not the old name.
    const auto opened = decodeCard(second, "пароль");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->text, joinedCardText(table));
}

} // namespace
} // namespace keyvale::test
