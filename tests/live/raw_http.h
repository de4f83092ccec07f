// A bare TCP client for the live view's tests, to send what no HTTP library
// sends (a trickle, an endless body, a head of 100,000 lines) and read what
// comes back, always within a deadline. It only ever connects to this
// machine's loopback addresses.
#ifndef OSTREL_TESTS_LIVE_RAW_HTTP_H
#define OSTREL_TESTS_LIVE_RAW_HTTP_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace raw_http {

using Clock = std::chrono::steady_clock;

// A connected socket to 127.0.0.1 or ::1 (`ipv6`) and `port`; -1 when it
// cannot connect.
inline int connect_to(int port, bool ipv6 = false) {
    const int socket = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    if (socket < 0) return -1;
    int connected = -1;
    if (ipv6) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(static_cast<std::uint16_t>(port));
        address.sin6_addr = in6addr_loopback;
        connected = connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    if (connected != 0) {
        close(socket);
        return -1;
    }
    return socket;
}

// False once the server has closed the connection (or it failed).
inline bool send_all(int socket, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t sent = send(socket, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

// Reads into *text until `enough` says it has what it waits for, the
// connection ends, or `wait` has passed. True when `enough` said so.
template <typename Enough>
bool read_until(int socket, std::string* text, std::chrono::milliseconds wait, Enough enough) {
    const Clock::time_point deadline = Clock::now() + wait;
    while (!enough(*text)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd entry{socket, POLLIN, 0};
        if (poll(&entry, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[16384];
        const ssize_t got = recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) return enough(*text);
        text->append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

// The end of the first whole response in `text` (its head and, by its
// Content-Length, its body), or 0 when there is none yet.
inline std::size_t response_end(const std::string& text) {
    const std::size_t head = text.find("\r\n\r\n");
    if (head == std::string::npos) return 0;
    std::size_t length = 0;
    const std::size_t field = text.find("Content-Length: ");
    if (field != std::string::npos && field < head) length = std::strtoul(text.c_str() + field + 16, nullptr, 10);
    return text.size() >= head + 4 + length ? head + 4 + length : 0;
}

// The first response to come within `wait`, whole; empty when none did.
// What came after it stays in *rest.
inline std::string read_response(int socket, std::chrono::milliseconds wait, std::string* rest) {
    if (!read_until(socket, rest, wait, [](const std::string& t) { return response_end(t) != 0; })) return "";
    const std::size_t end = response_end(*rest);
    const std::string response = rest->substr(0, end);
    rest->erase(0, end);
    return response;
}

inline std::string read_response(int socket, std::chrono::milliseconds wait) {
    std::string rest;
    return read_response(socket, wait, &rest);
}

// The status of a response, 0 for none.
inline int status_of(const std::string& response) {
    if (response.compare(0, 9, "HTTP/1.1 ") != 0) return 0;
    return std::atoi(response.c_str() + 9);
}

// The body of a whole response.
inline std::string body_of(const std::string& response) {
    const std::size_t head = response.find("\r\n\r\n");
    return head == std::string::npos ? "" : response.substr(head + 4);
}

// True when the server closes the connection within `wait`.
inline bool closed_within(int socket, std::chrono::milliseconds wait) {
    std::string ignored;
    const Clock::time_point deadline = Clock::now() + wait;
    while (Clock::now() < deadline) {
        pollfd entry{socket, POLLIN, 0};
        if (poll(&entry, 1, 50) <= 0) continue;
        char buffer[16384];
        if (recv(socket, buffer, sizeof buffer, 0) <= 0) return true;
    }
    return false;
}

}  // namespace raw_http

#endif
