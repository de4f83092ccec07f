// Who may drive the instrument through the page: the token that the
// address printed at start carries, and the Host a request names.
#ifndef OSTREL_LIVE_ACCESS_H
#define OSTREL_LIVE_ACCESS_H

#include <string>

namespace live {

// 32 hexadecimal digits from the system's random source.
std::string make_token();

// True when `given` equals `token`, compared in a time that does not
// depend on where they first differ.
bool token_matches(const std::string& token, const std::string& given);

// True when a request's Host header names this server on the loopback
// address: 127.0.0.1, localhost or [::1], with `port`. A page that another
// site loads under its own name (DNS rebinding) names that site instead.
bool loopback_host(const std::string& hostHeader, int port);

}  // namespace live

#endif
