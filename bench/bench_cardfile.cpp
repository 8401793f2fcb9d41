// Writing and reading a large card file, beside the plain cost of copying its
// text and splitting it into lines.
#include "bench/bigtable.h"
#include "cardstore/cardfile.h"
#include "cardstore/cardtext.h"
#include "fileutil/lines.h"

#include <benchmark/benchmark.h>

namespace keyvale {
namespace {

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
