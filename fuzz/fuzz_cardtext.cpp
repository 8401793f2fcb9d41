// The card text reader alone, on raw text: the check lines would stop almost
// every input before the reader otherwise.
#include "cardstore/cardtext.h"
#include "fuzz/readback.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto from : {keyvale::CardTextFrom::kCardFile, keyvale::CardTextFrom::kUser}) {
        keyvale::karts_t karts;
        const auto error = keyvale::readCardText(text, karts, from);
        if (!error)
            keyvale::checkReadTable(karts);
        else if (!karts.empty())
            std::abort();
        // The text a user hands in, written again without a table, is the
        // table's text; a text that does not read leaves nothing behind.
        if (from == keyvale::CardTextFrom::kUser) {
            std::string rewritten = "room";
            const auto rewriteError = keyvale::rewriteCardText(text, rewritten);
            if (rewriteError.has_value() != error.has_value()) std::abort();
            if (error ? rewritten != "room" || rewriteError->line != error->line
                      : rewritten != "room" + keyvale::joinedCardText(karts))
                std::abort();
        }
        keyvale::CardOutline outline;
        const auto outlineError = keyvale::readCardOutline(text, outline);
        if (from == keyvale::CardTextFrom::kCardFile &&
            (outlineError.has_value() != error.has_value() ||
             (outlineError && !outline.names.empty())))
            std::abort();
    }
    return 0;
}
