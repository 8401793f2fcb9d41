// The save at exit for a large table: with the backup archive of the previous
// card file, beside the same write without it, and the ZIP packing alone.
#include "bench/bigtable.h"
#include "cardstore/backup.h"
#include "cardstore/cardkey.h"
#include "cardstore/cardtext.h"
#include "cardstore/save.h"
#include "cardstore/zip.h"
#include "fileutil/fileio.h"
#include "fileutil/safefile.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace keyvale;

class ScratchDir {
public:
    ScratchDir() {
        std::string t = (std::filesystem::temp_directory_path() / "keyvale-bench-XXXXXX").string();
        if (::mkdtemp(t.data()) == nullptr) std::abort();
        path_ = t;
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    std::string file(const char* name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A table of the benchmark's size, saved once, so that each save replaces a card file.
struct SavedTable {
    explicit SavedTable(const benchmark::State& state)
        : paths(splitCardPath(dir.file("cards.kvn"))),
          karts(makeBigTable(static_cast<std::size_t>(state.range(0)))) {
        saveCard(karts, key, paths);
    }
    ScratchDir dir;
    CardPaths paths;
    CardKey key = CardKey::legacy("пароль");
    karts_t karts;
};

// A free first archive name, so that every save writes an archive.
void removeArchives(const CardPaths& paths) {
    for (int n = 1; n <= 3; ++n)
        ::unlink(archivePath(paths, n).c_str());
}

void BM_SaveCardWithArchive(benchmark::State& state) {
    const SavedTable t(state);
    const auto& [dir, paths, key, karts] = t;
    for (auto _ : state) {
        state.PauseTiming();
        removeArchives(paths);
        state.ResumeTiming();
        saveCard(karts, key, paths);
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(readWholeFile(paths.dbPath).size()));
}

// The save at close as the window makes it: the archive of the file as it was
// opened has been packed on the second thread during the session.
void BM_SaveAtCloseWithPreparedArchive(benchmark::State& state) {
    const SavedTable t(state);
    const auto& [dir, paths, key, karts] = t;
    for (auto _ : state) {
        state.PauseTiming();
        removeArchives(paths);
        OpenedCard card = openCardFile(
            paths.dbPath, [] { return std::string("пароль"); }, CardUse::kEdit);
        PreparedBackup prepared(paths.dbName, std::move(*card.image));
        prepared.archive(); // a session lasts longer than the packing
        state.ResumeTiming();
        saveCard(karts, key, paths, &prepared);
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(readWholeFile(paths.dbPath).size()));
}

void BM_WriteCardFileWithoutArchive(benchmark::State& state) {
    const ScratchDir dir;
    const std::string path = dir.file("cards.kvn");
    const CardKey key = CardKey::legacy("пароль");
    const karts_t karts = makeBigTable(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        replaceFileSafely(path, encodeCardTable(karts, key));
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(readWholeFile(path).size()));
}

void BM_ZipSingleEntryInMemory(benchmark::State& state) {
    const std::string card = encodeCardTable(bigTable(), CardKey::legacy("пароль"));
    for (auto _ : state)
        benchmark::DoNotOptimize(zipSingleEntry("cards.kvn", card, 1700000000));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(card.size()));
}

BENCHMARK(BM_SaveCardWithArchive)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SaveAtCloseWithPreparedArchive)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_WriteCardFileWithoutArchive)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ZipSingleEntryInMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
