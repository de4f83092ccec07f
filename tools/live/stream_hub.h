// The stream of sweeps to every watching page, and what a page that joins
// late or falls behind is sent to catch up.
//
// The sweep side tells the hub of each sweep's start, each point and the
// end; each is one event, queued for every client as it is (a point's CSV
// row is shared, not copied) and formatted by the client's own thread. A
// client's queue holds at most `queueLimit` events: when it is full, the
// client's queue is dropped and the client is marked behind, and its next
// take hands it one catch-up event instead (the last complete sweep, the
// sweep so far, and the status). The sweep side therefore never waits for a
// client, and what a client misses costs it a redraw, never the sweep data.
#ifndef OSTREL_LIVE_STREAM_HUB_H
#define OSTREL_LIVE_STREAM_HUB_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace live {

// One sweep as the page gets it: the start event's data (JSON), the CSV row
// of every point measured so far, and the end event's data once complete.
using SharedText = std::shared_ptr<const std::string>;

struct SweepFrame {
    std::uint64_t number = 0;
    SharedText startJson;
    std::vector<SharedText> rows;
    SharedText doneJson;  // null until the sweep is complete
};

struct HubCounters {
    std::size_t clients = 0;
    std::uint64_t eventsSent = 0;     // events queued, over all clients
    std::uint64_t eventsDropped = 0;  // events a full queue did not take
    std::uint64_t catchUps = 0;       // catch-up events handed out
};

class StreamHub {
public:
    using ClientId = std::uint64_t;

    explicit StreamHub(std::size_t queueLimit);

    // The sweep side. `startJson` and `doneJson` are JSON objects.
    void begin_sweep(std::uint64_t number, const std::string& startJson);
    // `previousRow`, when not empty, is the point before's row made whole
    // (its group delay needs this point): it replaces the one sent.
    void add_point(std::uint32_t index, const std::string& csvRow, const std::string& previousRow = "");
    // `lastRow` is the last point's row as it stays.
    void complete_sweep(const std::string& doneJson, const std::string& lastRow = "");
    // The sweep so far is given up (settings changed, hold, a failure).
    void abandon_sweep();
    // The status (JSON object) is sent now and kept for clients to come.
    void set_status(const std::string& statusJson);

    // The client side. A new client is behind from the start: its first
    // take is a catch-up.
    ClientId connect();
    void disconnect(ClientId client);
    // Hands over all of the client's queued events as server-sent-event
    // text, `wait` after the client's previous take (empty when none came
    // meanwhile; the first take at once). So a client gets its events in
    // batches, at most `wait` late and at most one batch each `wait`, the
    // points among them as one "points" event however fast the sweep.
    // False once the hub is closed (at once) or for a client not connected.
    bool take(ClientId client, std::chrono::milliseconds wait, std::string* text);
    // Every take returns false from now on, at once.
    void close();

    HubCounters counters() const;

private:
    // An event as queued: its name and data, or for a point (name null)
    // the sweep, the index, the row and the row before made whole.
    struct Event {
        const char* name = nullptr;
        SharedText data;
        std::uint64_t sweep = 0;
        std::uint32_t index = 0;
        SharedText previous;
    };
    struct Client {
        std::deque<Event> queue;
        bool behind = true;
        std::chrono::steady_clock::time_point lastTake{};
    };

    static Event named_event(const char* name, const SharedText& data);
    void publish(const Event& event);  // with mutex_ held

    const std::size_t queueLimit_;
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::map<ClientId, Client> clients_;
    ClientId nextClient_ = 1;
    bool closed_ = false;
    bool sweeping_ = false;
    SweepFrame current_;
    SweepFrame last_;  // number 0: none yet
    SharedText status_;
    HubCounters counters_;
};

// The JSON of a frame: {"start":...,"rows":[...],"done":... or null}.
std::string frame_json(const SweepFrame& frame);

}  // namespace live

#endif
