// Who may drive the instrument through the page: the token that the
// address printed at start carries, and the Host a request names.
#ifndef OSTREL_LIVE_ACCESS_H
#define OSTREL_LIVE_ACCESS_H

#include <string>
#include <vector>

namespace live {

// 32 hexadecimal digits from the system's random source.
std::string make_token();

// True when `given` equals `token`, compared in a time that does not
// depend on where they first differ.
bool token_matches(const std::string& token, const std::string& given);

// True for an address of the loopback interface: 127.0.0.0/8, ::1 (also
// written ::ffff:127.x.y.z), or the name localhost.
bool is_loopback_address(const std::string& address);
// True for 0.0.0.0 and ::, which listen on every interface.
bool is_any_address(const std::string& address);

// This machine's own addresses, numeric: those of every interface that is
// up, the loopback ones among them, but no IPv6 link-local one (a browser
// cannot open it by its address alone).
std::vector<std::string> machine_addresses();

// The hosts to open the page at, for a server asked to listen on `listen`
// and bound to `bound` (numeric): the bound address itself, or for a
// wildcard one address per interface of `machine` (for 0.0.0.0 the IPv4
// ones, for :: all of them). IPv6 addresses come in brackets.
std::vector<std::string> openable_hosts(const std::string& listen, const std::string& bound,
                                        const std::vector<std::string>& machine);

// The Host names a request may give, so that a page that another site
// loads under a name of its own (DNS rebinding) is refused: always the
// loopback ones (127.0.0.0/8, [::1], localhost); for a server that
// listens beyond loopback also the address it listens on, this machine's
// own addresses and the names given with --allow-host (`allowed`).
class HostRule {
public:
    HostRule() = default;
    HostRule(const std::string& listen, const std::vector<std::string>& allowed,
             const std::vector<std::string>& machine);

    // True when `hostHeader` is one of the names with `port` (or without
    // a port, when `port` is 80).
    bool allows(const std::string& hostHeader, int port) const;

private:
    std::vector<std::string> names_;  // as canonical_host_name() makes them
};

// A host name as compared: in lower case, an IPv6 address without its
// brackets and in its shortest form.
std::string canonical_host_name(const std::string& name);

}  // namespace live

#endif
