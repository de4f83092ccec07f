/*
 * Guards access to a server by a random token and by the Host name a request gives. Address tests
 * parse the text into bytes with inet_pton and judge the bytes, so every accepted spelling of an
 * address gets the same verdict. HostRule puts names through canonical_host_name() both when it is
 * built and when it checks a header; the two sides must keep using the same form or equal hosts
 * stop matching. The list machine_addresses() returns has the shape that openable_hosts() and
 * HostRule take as `machine`.
 */
#include "access.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace live {
namespace {

bool ipv4_loopback(const unsigned char* bytes) { return bytes[0] == 127; }

bool ipv6_loopback(const unsigned char* bytes) {
    static const unsigned char kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static const unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return std::memcmp(bytes, kLoopback, 16) == 0 ||
           (std::memcmp(bytes, kMapped, 12) == 0 && ipv4_loopback(bytes + 12));
}

// The prefix fe80::/10 fixes ten bits: the mask 0xC0 keeps the top two of the second byte, so fe80
// to febf match and fec0 does not.
bool ipv6_link_local(const unsigned char* bytes) { return bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80; }

// Changes ASCII letters only, whatever the locale; other bytes pass through.
std::string lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string without_brackets(const std::string& name) {
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') return name.substr(1, name.size() - 2);
    return name;
}

// A numeric address from a socket address; empty for other families.
std::string numeric(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    } else if (address->sa_family == AF_INET6) {
        const auto* in = reinterpret_cast<const sockaddr_in6*>(address);
        // The empty result makes add() in machine_addresses() skip the address.
        if (ipv6_link_local(reinterpret_cast<const unsigned char*>(&in->sin6_addr))) return "";
        inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
    }
    return text;
}

}  // namespace

std::string make_token() {
    std::random_device source;
    static const char kDigits[] = "0123456789abcdef";
    std::string token;
    while (token.size() < 32) {
        // One draw gives 32 bits, taken four at a time from the low end as 8 digits, so four draws
        // fill the 32 digits (128 bits).
        std::uint32_t bits = source();
        for (int i = 0; i < 8; ++i, bits >>= 4) token += kDigits[bits & 0xF];
    }
    return token;
}

bool token_matches(const std::string& token, const std::string& given) {
    // An empty token matches nothing, not even an empty `given`. Equal sizes also keep the index
    // below inside both strings.
    if (token.empty() || given.size() != token.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < token.size(); ++i) {
        // Differing bits pile up and are never cleared: 'a' (0x61) against 'b' (0x62) leaves 0x03.
        // An early return here would reveal the position of the first difference.
        difference |= static_cast<unsigned char>(token[i] ^ given[i]);
    }
    return difference == 0;
}

std::string canonical_host_name(const std::string& name) {
    const std::string bare = lower(without_brackets(name));
    unsigned char bytes[16];
    char text[INET6_ADDRSTRLEN];
    // Parsing and printing again gives one spelling: "[0:0:0:0:0:0:0:1]" becomes "::1". Host names
    // and IPv4 addresses fail the IPv6 parse and are returned in lower case.
    if (inet_pton(AF_INET6, bare.c_str(), bytes) == 1 && inet_ntop(AF_INET6, bytes, text, sizeof text) != nullptr) {
        return text;
    }
    return bare;
}

bool is_loopback_address(const std::string& address) {
    const std::string bare = lower(without_brackets(address));
    unsigned char bytes[16];
    if (inet_pton(AF_INET, bare.c_str(), bytes) == 1) return ipv4_loopback(bytes);
    if (inet_pton(AF_INET6, bare.c_str(), bytes) == 1) return ipv6_loopback(bytes);
    return bare == "localhost";
}

bool is_any_address(const std::string& address) {
    const std::string bare = without_brackets(address);
    unsigned char bytes[16] = {};
    static const unsigned char kZero[16] = {};
    // An IPv4 address fills only the first 4 bytes, so only those are compared.
    if (inet_pton(AF_INET, bare.c_str(), bytes) == 1) return std::memcmp(bytes, kZero, 4) == 0;
    if (inet_pton(AF_INET6, bare.c_str(), bytes) == 1) return std::memcmp(bytes, kZero, 16) == 0;
    return false;
}

std::vector<std::string> machine_addresses() {
    std::vector<std::string> addresses;
    // Keeps the first of equal addresses and their order, and drops the empty text numeric() gives
    // for other families.
    const auto add = [&addresses](const std::string& address) {
        if (!address.empty() && std::find(addresses.begin(), addresses.end(), address) == addresses.end()) {
            addresses.push_back(address);
        }
    };
#ifdef _WIN32
    // The addresses the machine's own name resolves to are those of its
    // interfaces; the loopback ones are not among them.
    add("127.0.0.1");
    add("::1");
    char name[256];
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo may list each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (gethostname(name, sizeof name) == 0 && getaddrinfo(name, nullptr, &hints, &found) == 0) {
        for (const addrinfo* at = found; at != nullptr; at = at->ai_next) add(numeric(at->ai_addr));
        freeaddrinfo(found);
    }
#else
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) == 0) {
        for (const ifaddrs* at = interfaces; at != nullptr; at = at->ifa_next) {
            // An interface without an address is listed with a null ifa_addr.
            if (at->ifa_addr != nullptr && (at->ifa_flags & IFF_UP) != 0) add(numeric(at->ifa_addr));
        }
        freeifaddrs(interfaces);
    }
#endif
    // IPv4 first, as a reader looks for them.
    std::stable_partition(addresses.begin(), addresses.end(),
                          [](const std::string& a) { return a.find(':') == std::string::npos; });
    return addresses;
}

std::vector<std::string> openable_hosts(const std::string& listen, const std::string& bound,
                                        const std::vector<std::string>& machine) {
    const auto bracketed = [](const std::string& address) {
        return address.find(':') == std::string::npos ? address : "[" + address + "]";
    };
    std::vector<std::string> hosts;
    if (is_any_address(bound)) {
        const bool ipv6 = bound.find(':') != std::string::npos;
        for (const std::string& address : machine) {
            if (ipv6 || address.find(':') == std::string::npos) hosts.push_back(bracketed(address));
        }
    }
    if (hosts.empty()) {
        // A name is printed as given, an address as bound.
        unsigned char bytes[16];
        const std::string bare = without_brackets(listen);
        const bool numericListen =
            inet_pton(AF_INET, bare.c_str(), bytes) == 1 || inet_pton(AF_INET6, bare.c_str(), bytes) == 1;
        hosts.push_back(bracketed(numericListen || lower(bare) == "localhost" || bound.empty() ? bound : bare));
    }
    return hosts;
}

HostRule::HostRule(const std::string& listen, const std::vector<std::string>& allowed,
                   const std::vector<std::string>& machine) {
    // A wildcard is no name to ask for; the addresses in `machine` stand for it.
    if (!is_any_address(listen)) names_.push_back(canonical_host_name(listen));
    for (const std::string& name : allowed) names_.push_back(canonical_host_name(name));
    for (const std::string& address : machine) names_.push_back(canonical_host_name(address));
}

bool HostRule::allows(const std::string& hostHeader, int port) const {
    // NAME[:PORT], or [IPV6][:PORT]
    std::string name;
    std::string portText;
    bool hasPort = false;
    if (!hostHeader.empty() && hostHeader.front() == '[') {
        const std::size_t close = hostHeader.find(']');
        if (close == std::string::npos) return false;
        // The brackets stay on the name: in "[::1]:8080" the closing one is at 4, so the name is
        // "[::1]" and the port starts at 6.
        name = hostHeader.substr(0, close + 1);
        unsigned char bytes[16];
        // Only an IPv6 address may stand in brackets. Without this test "[localhost]" would lose
        // its brackets later and pass.
        if (inet_pton(AF_INET6, without_brackets(name).c_str(), bytes) != 1) return false;
        if (close + 1 < hostHeader.size()) {
            if (hostHeader[close + 1] != ':') return false;
            hasPort = true;
            portText = hostHeader.substr(close + 2);
        }
    } else {
        // An IPv6 address without brackets fails here: "::1" has its colon at 0, which leaves an
        // empty name.
        const std::size_t colon = hostHeader.find(':');
        name = hostHeader.substr(0, colon);
        if (colon != std::string::npos) {
            hasPort = true;
            portText = hostHeader.substr(colon + 1);
        }
    }
    if (name.empty()) return false;
    if (hasPort) {
        // The length and digit tests must come before std::stoi, which throws on text it can't
        // convert; five digits are at most 99999 and fit an int.
        if (portText.empty() || portText.size() > 5 ||
            portText.find_first_not_of("0123456789") != std::string::npos || std::stoi(portText) != port) {
            return false;
        }
    } else if (port != 80) {
        return false;
    }
    // Needs no entry in names_, so a default-made HostRule still allows the loopback names.
    if (is_loopback_address(name)) return true;
    return std::find(names_.begin(), names_.end(), canonical_host_name(name)) != names_.end();
}

}  // namespace live
