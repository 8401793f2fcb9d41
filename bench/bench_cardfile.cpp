// Writing and reading a large card file, beside the plain cost of copying its
// text and splitting it into lines.
#include "cardstore/cardfile.h"
#include "cardstore/cardtext.h"
#include "cardstore/lines.h"

#include <benchmark/benchmark.h>

namespace keyvale {
namespace {

// 10,000 sections of 10 rows each, with a few notes lines, in a tree.
const karts_t& bigTable() {
    static const karts_t karts = [] {
        karts_t k(10000);
        for (std::size_t i = 0; i < k.size(); ++i) {
            k[i].id = static_cast<std::int32_t>(i + 1);
            k[i].parent = static_cast<std::int32_t>(i % 10 == 0 ? 0 : i - i % 10 + 1);
            k[i].name = "Раздел " + std::to_string(i);
            for (int r = 0; r < 10; ++r)
                k[i].rows.push_back({"Поле " + std::to_string(r),
                                     "value-" + std::to_string(i * 10 + r) + "-Ж7q",
                                     static_cast<std::uint8_t>(r % 4)});
            k[i].notes = "first line of notes\nвторая строка\n";
            k[i].expanded = i % 2 == 0;
        }
        return k;
    }();
    return karts;
}

const KeyTable& key() {
    static const KeyTable k = deriveKeyTable("benchmark password");
    return k;
}

const std::string& plainText() {
    static const std::string text = joinLines(buildCardText(bigTable()));
    return text;
}

const std::string& fileBytes() {
    static const std::string bytes = encodeCardFile(buildCardText(bigTable()), key());
    return bytes;
}

void BM_Write(benchmark::State& state) {
    for (auto _ : state) {
        std::string bytes = encodeCardFile(buildCardText(bigTable()), key());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plainText().size()));
}

void BM_Read(benchmark::State& state) {
    for (auto _ : state) {
        auto text = decodeCardFile(fileBytes(), key());
        karts_t karts;
        if (!text || readCardText(std::move(*text), karts))
            state.SkipWithError("the card file does not read");
        benchmark::DoNotOptimize(karts.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plainText().size()));
}

// The floor both are measured against: one copy of the text and one split.
void BM_CopyAndSplit(benchmark::State& state) {
    for (auto _ : state) {
        std::string copy = plainText();
        auto lines = splitLines(copy);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plainText().size()));
}

BENCHMARK(BM_CopyAndSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace keyvale

BENCHMARK_MAIN();
