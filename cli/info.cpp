// keyvale-cli info: what kind of card file it is, without its password.
#include "cardstore/cardfile.h"
#include "cardstore/strongfile.h"
#include "cli/opencard.h"
#include "fileutil/fileio.h"

#include <cstdio>

namespace keyvale::cli {

// Only the file's bytes are read: no password is asked and no key is derived. A legacy file is
// checked only for whole blocks. A strong file must have a header that parses and be at least one
// header plus one tag long, or the run ends with status 2.
int runInfo(const Invocation& inv) {
    const std::string bytes = readWholeFile(inv.cardPath);
    if (cardFormatOf(bytes) == CardFormat::Legacy) {
        requireWholeBlocks(inv.cardPath, bytes);
        writeOut("format: legacy\n"
                 "cipher: XOR with eight 32-bit words from MD5 of the password (weak)\n");
        return kExitOk;
    }
    const auto header = parseStrongHeader(bytes);
    if (!header || bytes.size() < kStrongHeaderSize + kStrongTagSize)
        throw Exit(kExitCheckFailed, kCardFileMessage);
    // The salt is printed as lowercase hex, two digits per byte.
    std::string salt;
    for (const std::uint8_t b : header->salt) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        salt += hex;
    }
    const KdfParams& kdf = header->kdf;
    // The memory limit is printed divided by 1024 and truncated, so 67108864 prints as "65536
    // KiB".
    writeOut("format: strong\n"
             "version: " +
             std::to_string(header->version) +
             "\n"
             "kdf: Argon2id\n"
             "operations: " +
             std::to_string(kdf.opsLimit) +
             "\n"
             "memory: " +
             std::to_string(kdf.memLimit / 1024) +
             " KiB\n"
             "parallelism: " +
             std::to_string(kdf.parallelism) +
             "\n"
             "salt: " +
             salt +
             "\n"
             "cipher: XChaCha20-Poly1305\n");
    return kExitOk;
}

} // namespace keyvale::cli
