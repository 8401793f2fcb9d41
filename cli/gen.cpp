// keyvale-cli gen: one strong password on standard output.
#include "cardstore/passgen.h"
#include "cli/command.h"
#include "fileutil/number.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace keyvale::cli {

// Arguments are read from left to right. The two length forms fall through to one range check at
// the bottom, while the flags skip it with continue. A later length replaces an earlier one, and
// an unknown argument is quoted only up to 40 characters.
int runGen(const std::vector<std::string_view>& args) {
    PasswordRules rules;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        std::string_view length;
        if (a == "--length") {
            if (i + 1 == args.size()) throw Exit(kExitUsageOrIo, "--length needs a number");
            length = args[++i];
        } else if (a.starts_with("--length=")) {
            // Everything after the first '=' is the value, so "--length=" alone gives an empty
            // value, which goes through the same check below.
            length = a.substr(a.find('=') + 1);
        } else if (a == "--no-symbols") {
            rules.symbols = false;
            continue;
        } else if (a == "--no-lookalikes") {
            rules.noLookalikes = true;
            continue;
        } else {
            throw Exit(kExitUsageOrIo, "gen: unknown argument " + std::string(a.substr(0, 40)) +
                                           " (see keyvale-cli --help)");
        }
        // The parse is strict, and the result must lie within the generator's minimum and maximum
        // lengths.
        const auto n = parseStrictInt32(length);
        if (!n || *n < kMinPasswordLength || *n > kMaxPasswordLength)
            throw Exit(kExitUsageOrIo, "--length needs a number from 8 to 128");
        rules.length = *n;
    }
    std::printf("%s\n", generatePassword(rules).c_str());
    return kExitOk;
}

} // namespace keyvale::cli
