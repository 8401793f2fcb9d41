// The card text reader alone, on raw text: the check lines would stop almost
// every input before the reader otherwise.
#include "cardstore/cardtext.h"
#include "fuzz/readback.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto from : {keyvale::CardTextFrom::kCardFile, keyvale::CardTextFrom::kUser}) {
        keyvale::karts_t karts;
        if (!keyvale::readCardText(text, karts, from))
            keyvale::checkReadTable(karts);
        else if (!karts.empty())
            std::abort();
    }
    return 0;
}
