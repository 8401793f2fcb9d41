// The two card file formats side by side for the 10,000-section table:
// opening (key derivation, deciphering, reading the table), the strong key
// derivation alone (its share of the opening), and the save at exit with its
// backup archive. The strong key uses the parameters new files get.
#include "bench/bigtable.h"
#include "cardstore/backup.h"
#include "cardstore/cardkey.h"
#include "cardstore/cardtext.h"
#include "cardstore/save.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace keyvale;

// The same password enciphers both files and is handed to decodeCard, so every decode in the timed
// loop is expected to succeed.
const char* const kPassword = "пароль";

// Each key is derived once, on first use, so the save benchmark times no key derivation.
const CardKey& keyFor(CardFormat format) {
    static const CardKey legacy = CardKey::legacy(kPassword);
    static const CardKey strong = CardKey::strong(kPassword);
    return format == CardFormat::Strong ? strong : legacy;
}

// Each format's bytes are encoded once from the 10,000-section table, so BM_Open times decoding
// from memory with no file reading.
const std::string& fileBytes(CardFormat format) {
    static const std::string legacy = encodeCardTable(bigTable(), keyFor(CardFormat::Legacy));
    static const std::string strong = encodeCardTable(bigTable(), keyFor(CardFormat::Strong));
    return format == CardFormat::Strong ? strong : legacy;
}

// Argument 0 selects legacy and any nonzero value strong; the registrations pass only 0 and 1.
CardFormat formatOf(const benchmark::State& state) {
    return state.range(0) ? CardFormat::Strong : CardFormat::Legacy;
}

void BM_Open(benchmark::State& state) {
    const std::string& bytes = fileBytes(formatOf(state));
    for (auto _ : state) {
        // decodeCard is given the password rather than a key, so key derivation falls inside the
        // timed loop.
        auto card = decodeCard(bytes, kPassword);
        if (!card) std::abort();
        karts_t karts;
        // A true result means the text did not read, as in the other benchmarks; aborting keeps a
        // failed read from yielding a figure.
        if (readCardText(std::move(card->text), karts)) std::abort();
        benchmark::DoNotOptimize(karts.data());
    }
    state.SetLabel(state.range(0) ? "strong" : "legacy");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_Open)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StrongKeyDerivation(benchmark::State& state) {
    const StrongKey& key = keyFor(CardFormat::Strong).strongKey();
    for (auto _ : state)
        benchmark::DoNotOptimize(deriveStrongKey(kPassword, key.kdf, key.salt).key->data());
    // The shift turns bytes into MiB: 67108864 >> 20 gives 64.
    state.SetLabel(std::to_string(key.kdf.opsLimit) + " ops, " +
                   std::to_string(key.kdf.memLimit >> 20) + " MiB");
}
BENCHMARK(BM_StrongKeyDerivation)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveWithArchive(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "keyvale-bench-XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) std::abort();
    const CardPaths paths = splitCardPath(dir + "/cards.kvn");
    const CardKey& key = keyFor(formatOf(state));
    // The first save stays outside the loop, so each timed save replaces an existing card file.
    saveCard(bigTable(), key, paths);
    for (auto _ : state) {
        state.PauseTiming();
        // With no archive names taken, makeBackup finds no newest archive holding the same bytes,
        // so each timed save writes an archive to the first name.
        for (int n = 1; n <= 3; ++n)
            ::unlink(archivePath(paths, n).c_str());
        state.ResumeTiming();
        saveCard(bigTable(), key, paths);
    }
    state.SetLabel(state.range(0) ? "strong" : "legacy");
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveWithArchive)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
