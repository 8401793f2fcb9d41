/*
 * Computes MD5 through OpenSSL's one-shot EVP_Digest and turns the digest into hexadecimal; md5Hex
 * builds on md5.
 */
#include "cardstore/md5.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace keyvale {

Digest md5(std::string_view bytes) {
    Digest d{};
    unsigned int len = 0;
    // Any failure, or a written length other than 16, throws rather than returning a partly filled
    // digest.
    if (EVP_Digest(bytes.data(), bytes.size(), d.data(), &len, EVP_md5(), nullptr) != 1 ||
        len != d.size())
        throw std::runtime_error("MD5 is not available from the crypto library");
    return d;
}

std::string md5Hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    const Digest d = md5(bytes);
    std::string out(32, '0');
    for (std::size_t i = 0; i < d.size(); ++i) {
        // The high nibble comes first, so a byte 0xA5 gives "a5".
        out[2 * i] = digits[d[i] >> 4];
        out[2 * i + 1] = digits[d[i] & 0x0F];
    }
    return out;
}

} // namespace keyvale
