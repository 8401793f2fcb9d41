// Files to import, KeePass XML or CSV, from their bytes into a card table.
// Input: one byte choosing the format (even: XML, odd: CSV), then the file.
#include "interchange/errors.h"
#include "interchange/interchange.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace keyvale;
using namespace keyvale::interchange;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const Format format = data[0] % 2 ? Format::Csv : Format::KeePassXml;
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
    Parsed parsed;
    try {
        parsed = parseImport(file, format);
    } catch (const ImportError&) {
        return 0;
    }
    karts_t karts;
    const std::size_t added = importInto(karts, parsed, "fuzz", parsed.skipped);
    if (added != karts.size() || added == 0) std::abort();
    for (std::size_t i = 0; i < karts.size(); ++i) {
        const tkart& k = karts[i];
        // The table's invariants, and one-line names and rows.
        if (k.id != static_cast<std::int32_t>(i + 1) || k.parent < 0 || k.parent >= k.id)
            std::abort();
        if (k.rows.empty() || k.name.find_first_of("\r\n") != std::string::npos) std::abort();
        for (const tzapkart& r : k.rows)
            if ((r.field + r.value).find_first_of("\r\n") != std::string::npos) std::abort();
    }
    // What was imported leaves again in the same format and reads back.
    const Exported again = exportTable(karts, format, "fuzz");
    try {
        parseImport(again.bytes, format);
    } catch (const ImportError&) {
        std::abort();
    }
    return 0;
}
