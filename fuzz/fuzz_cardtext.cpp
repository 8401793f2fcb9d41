// The card text reader alone, on raw text: the check lines would stop almost
// every input before the reader otherwise.
#include "cardstore/cardtext.h"
#include "cardstore/lines.h"
#include "fuzz/readback.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto lines =
        keyvale::splitLines(std::string_view(reinterpret_cast<const char*>(data), size));
    keyvale::karts_t karts;
    if (!keyvale::readCardText(lines, karts))
        keyvale::checkReadTable(karts);
    else if (!karts.empty())
        std::abort();
    return 0;
}
