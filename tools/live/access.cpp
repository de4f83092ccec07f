#include "access.h"

#include <cstdint>
#include <random>

namespace live {

std::string make_token() {
    std::random_device source;
    static const char kDigits[] = "0123456789abcdef";
    std::string token;
    while (token.size() < 32) {
        std::uint32_t bits = source();
        for (int i = 0; i < 8; ++i, bits >>= 4) token += kDigits[bits & 0xF];
    }
    return token;
}

bool token_matches(const std::string& token, const std::string& given) {
    if (token.empty() || given.size() != token.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < token.size(); ++i) {
        difference |= static_cast<unsigned char>(token[i] ^ given[i]);
    }
    return difference == 0;
}

bool loopback_host(const std::string& hostHeader, int port) {
    const std::string suffix = ":" + std::to_string(port);
    for (const char* name : {"127.0.0.1", "localhost", "[::1]"}) {
        if (hostHeader == std::string(name) + suffix) return true;
    }
    return false;
}

}  // namespace live
