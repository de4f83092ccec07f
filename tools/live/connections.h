// The live view's connections, kept so that no client can hold the server
// up. One thread reads every connection that has no whole request yet
// (request_framing.h), within limits of size and time; only a whole
// request goes to a worker, which answers it from memory and hands the
// connection back for the next one. So a slow or endless request costs a
// buffer of at most its limit and a place among the open connections,
// never a thread; the page's own requests are answered while dozens of
// them hang on; and stopping closes every connection at once.
//
// cpp-httplib parses and routes the requests (Server::process_request),
// but its own socket handling is left out: GuardedServer takes each
// accepted socket from its accept loop and gives it to Connections.
#ifndef OSTREL_LIVE_CONNECTIONS_H
#define OSTREL_LIVE_CONNECTIONS_H

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "request_framing.h"

namespace live {

class Connections {
public:
    // Answers one whole request, which `stream` holds in memory (it writes
    // to the connection). `closeAfter` asks that the connection be closed
    // after the answer; *closedByClient is set when the request asked that.
    // False when the answer could not be written.
    using Answer = std::function<bool(httplib::Stream& stream, bool closeAfter, bool* closedByClient)>;

    Connections(const ConnectionLimits& limits, Answer answer);
    ~Connections();
    Connections(const Connections&) = delete;
    Connections& operator=(const Connections&) = delete;

    // Starts the reading thread and the workers.
    void start();
    // Takes over a socket just accepted.
    void admit(socket_t socket);
    // Closes every connection, ends every answer under way at its next
    // write, and returns once the threads have ended.
    void stop();
    std::size_t open_count() const { return open_.load(); }

private:
    struct Connection;
    struct Job;
    class Waker;
    using Clock = std::chrono::steady_clock;
    using Owned = std::unique_ptr<Connection>;

    void read_connections();
    void work();
    void receive(Owned& connection, Clock::time_point now);
    void examine(Owned& connection, Clock::time_point now);
    void hand_over(Owned& connection, Clock::time_point now);
    void refuse(Owned& connection, int status, const std::string& reason, Clock::time_point now);
    void close(Owned& connection);

    const ConnectionLimits limits_;
    const Answer answer_;
    std::unique_ptr<Waker> waker_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> open_{0};
    std::mutex mutex_;
    std::condition_variable jobReady_;
    std::vector<Owned> inbox_;  // accepted, or handed back by a worker
    std::deque<Job> jobs_;
    std::vector<Owned> reading_;  // the reading thread's own
    std::thread reader_;
    std::vector<std::thread> workers_;
};

// cpp-httplib's server with its accepted sockets served by Connections,
// and its listening socket bound without SO_REUSEPORT (one server per
// address and port).
class GuardedServer : public httplib::Server {
public:
    explicit GuardedServer(const ConnectionLimits& limits);
    Connections& connections() { return connections_; }
    // The address the listening socket is bound to, numeric; empty before.
    std::string bound_address() const;

private:
    bool process_and_close_socket(socket_t socket) override;

    Connections connections_;
};

}  // namespace live

#endif
