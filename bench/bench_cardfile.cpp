// Opening and writing large card files, beside the floor of what opening can
// cost: reading the file once, XORing it eight bytes at a time and counting
// its lines. Each figure has an argument: the number of sections.
#include "bench/bigtable.h"
#include "cardstore/cardkey.h"
#include "cardstore/cardtext.h"
#include "fileutil/safefile.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace keyvale {
namespace {

constexpr const char* kPassword = "benchmark password";

const CardKey& key() {
    static const CardKey k = CardKey::legacy(kPassword);
    return k;
}

// A card file of `sections` sections in a scratch folder, made once per size.
const std::string& cardFile(std::size_t sections) {
    static const std::string dir = [] {
        std::string t = (std::filesystem::temp_directory_path() / "keyvale-bench-XXXXXX").string();
        if (::mkdtemp(t.data()) == nullptr) std::abort();
        std::atexit([] { std::filesystem::remove_all(cardFile(0)); });
        return t;
    }();
    static std::map<std::size_t, std::string> files;
    if (sections == 0) return dir;
    auto [it, added] = files.try_emplace(sections, dir + "/" + std::to_string(sections) + ".kvn");
    if (added) replaceFileSafely(it->second, encodeCardTable(makeBigTable(sections), key()));
    return it->second;
}

std::int64_t fileSize(const std::string& path) {
    return static_cast<std::int64_t>(std::filesystem::file_size(path));
}

// The floor: one read of the whole file into one buffer, the key XORed over
// it a 64-bit word at a time, the line ends counted with memchr.
void BM_Floor(benchmark::State& state) {
    const std::string& path = cardFile(static_cast<std::size_t>(state.range(0)));
    std::uint64_t words[8];
    for (std::size_t i = 0; i < 8; ++i)
        words[i] = key().keyTable()[i];
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) std::abort();
        const auto size = static_cast<std::size_t>(st.st_size);
        std::unique_ptr<char[]> buf(new char[size]);
        for (std::size_t got = 0; got < size;) {
            const ssize_t n = ::read(fd, buf.get() + got, size - got);
            if (n <= 0) std::abort();
            got += static_cast<std::size_t>(n);
        }
        ::close(fd);
        for (std::size_t off = 0, block = 0; off + 8 <= size; off += 8, ++block) {
            std::uint64_t w;
            std::memcpy(&w, buf.get() + off, 8);
            w ^= words[block % 8];
            std::memcpy(buf.get() + off, &w, 8);
        }
        std::size_t lines = 0;
        const char* p = buf.get();
        const char* const end = p + size;
        while ((p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr) {
            ++lines;
            ++p;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * fileSize(path));
}

// Opening as the program and keyvale-cli do: read, decipher, check, read the
// table. Letting the table go is the run's end, not the opening: it is
// measured on its own below.
void BM_Open(benchmark::State& state) {
    const std::string& path = cardFile(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        karts_t karts;
        {
            const OpenedCard card = openCardFile(
                path, [] { return std::string(kPassword); }, CardUse::kRead);
            if (readCardText(card.text, karts)) state.SkipWithError("does not read");
            benchmark::DoNotOptimize(karts.data());
        }
        state.PauseTiming();
        karts = karts_t();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * fileSize(path));
}

// What a table of that many sections costs to let go, string by string.
void BM_DestroyTable(benchmark::State& state) {
    const karts_t table = makeBigTable(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        karts_t copy = table;
        state.ResumeTiming();
        copy = karts_t();
        benchmark::DoNotOptimize(copy.data());
    }
}

// Opening as keyvale-cli ls does: the tree alone is read from the text.
void BM_OpenOutline(benchmark::State& state) {
    const std::string& path = cardFile(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const OpenedCard card = openCardFile(
            path, [] { return std::string(kPassword); }, CardUse::kRead);
        CardOutline outline;
        if (readCardOutline(card.text, outline)) state.SkipWithError("does not read");
        benchmark::DoNotOptimize(outline.names.data());
    }
    state.SetBytesProcessed(state.iterations() * fileSize(path));
}

// The card file's bytes built from the table, as the save does before writing.
void BM_Encode(benchmark::State& state) {
    const karts_t karts = makeBigTable(static_cast<std::size_t>(state.range(0)));
    std::int64_t size = 0;
    for (auto _ : state) {
        std::string bytes = encodeCardTable(karts, key());
        size = static_cast<std::int64_t>(bytes.size());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * size);
}

BENCHMARK(BM_Floor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Open)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenOutline)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DestroyTable)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Encode)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace keyvale

BENCHMARK_MAIN();
