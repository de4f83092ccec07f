// The live view's HTTP server: the page's files, the stream of points, the
// controls and the downloads.
//
//   GET  /, /app.js, ...    the page's files, by name from a fixed list
//   GET  /api/stream        server-sent events (see stream_hub.h); ?token=
//   GET  /api/status        the status as JSON
//   GET  /api/sweep.csv     the last complete sweep, as the sweep tool writes it
//   GET  /api/sweep.s2p     the same as a Touchstone file (?format=db|ma|ri);
//                           /api/sweep.s1p for a reflection sweep
//   POST /api/settings      form fields start, stop, points, spacing, averages,
//                           electrical_delay_ns, port_extension_ns,
//                           port_extension_loss_db, z0
//   POST /api/kit           a kit file's text as the body (empty: no kit)
//   POST /api/hold, /api/run
//   /api/calibration/..., /api/upload/calibration: calibration_routes.h
//
// Every POST carries the token in the X-Ostrel-Token header, and the
// stream in its address (an EventSource sends no header of its own);
// without it, or with another, the answer is 403 and nothing changes, and
// a refused stream takes none of the places for pages. Settings that do
// not read or make no sweep get 400 with the reason as text, and the sweep
// goes on as it was. A request must name the server as its Host (403
// otherwise; see HostRule). Requests are read whole before any of it is
// handled, within the limits of ConnectionLimits, and refused past them
// (413, 431, 414, 408, with the reason; see connections.h).
#ifndef OSTREL_LIVE_LIVE_SERVER_H
#define OSTREL_LIVE_LIVE_SERVER_H

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "access.h"
#include "request_framing.h"
#include "stream_hub.h"
#include "sweeper.h"

namespace httplib {
struct Request;
struct Response;
}

namespace live {

class GuardedServer;

struct ServerConfig {
    std::string address = "127.0.0.1";  // localhost: 127.0.0.1
    int port = 0;                       // 0: any free port
    std::string token;
    std::vector<std::string> allowedHosts;  // --allow-host
    std::size_t maxStreams = 8;             // pages watching at once
    // A file sent up from the page, with the token (RequestLimits::uploadBody).
    std::size_t maxUpload = 4u << 20;
    // Its workers are made maxStreams + 8, so that the watching pages
    // never leave the other requests without one.
    ConnectionLimits limits;
};

class LiveServer {
public:
    LiveServer(const ServerConfig& config, Sweeper& sweeper, StreamHub& hub);
    ~LiveServer();
    LiveServer(const LiveServer&) = delete;
    LiveServer& operator=(const LiveServer&) = delete;

    // Binds and serves on a thread of its own. False, with *why naming the
    // address and port, when they cannot be bound (one in use among them).
    bool start(std::string* why);
    int port() const { return port_; }
    // Once started: the address bound, numeric, and whether it is one of
    // the loopback interface.
    const std::string& bound_address() const { return bound_; }
    bool on_loopback() const { return loopback_; }
    // Ends every stream, closes the listening socket and every connection,
    // and waits for the server's threads, whatever the clients do.
    void stop();

private:
    void add_routes();
    void add_trace_routes();  // the reference, maths and smoothing
    // Answers 403 and says why when the request names another host or, if
    // it changes something, lacks the token; false when it may go on.
    bool refused(const httplib::Request& request, httplib::Response& response) const;

    ServerConfig config_;
    Sweeper& sweeper_;
    StreamHub& hub_;
    std::unique_ptr<GuardedServer> server_;
    std::thread thread_;
    int port_ = 0;
    std::string bound_;
    bool loopback_ = true;
    HostRule hosts_;
    std::atomic<std::size_t> streams_{0};
    std::atomic<bool> listening_{true};  // false once the serving thread has returned
};

}  // namespace live

#endif
