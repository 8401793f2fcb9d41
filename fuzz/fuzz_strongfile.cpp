// Strong card file bytes under a password, from the file's bytes to the table.
// Input: one byte choosing the password length (1 to 16), the password, then
// the file. This build accepts libsodium's smallest key parameters, so that
// sealed seeds open fast.
#include "cardstore/cardkey.h"
#include "fileutil/lines.h"
#include "fuzz/input.h"
#include "fuzz/readback.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = keyvale::splitFuzzInput(data, size);
    if (!input) return 0;
    const auto [password, file] = *input;
    // Anything the magic does not mark goes to the old reader, which has its own target.
    if (!keyvale::isStrongCardFile(file)) return 0;

    const auto opened = keyvale::decodeCard(std::string(file), password);
    if (!opened) return 0;
    if (opened->key.format() != keyvale::CardFormat::Strong) std::abort();
    // What opened seals again under the same key and opens to the same text.
    const std::string again = keyvale::encodeCardText(opened->text, opened->key);
    const auto reopened = keyvale::decodeCard(again, password);
    if (!reopened || reopened->text != opened->text) std::abort();

    keyvale::karts_t karts;
    if (!keyvale::readCardText(opened->text, karts))
        keyvale::checkReadTable(karts);
    else if (!karts.empty())
        std::abort();
    return 0;
}
