#include "stream_hub.h"

#include "json_text.h"

namespace live {
namespace {

void append_event(std::string* text, const char* event, const std::string& data) {
    // The data is one line of JSON (json_string escapes line breaks).
    *text += "event: ";
    *text += event;
    *text += "\ndata: ";
    *text += data;
    *text += "\n\n";
}

SharedText shared(const std::string& text) { return std::make_shared<const std::string>(text); }

// Points of one sweep, one after another from `first`; `previous`, when
// set, is the row before `first` made whole.
struct PointBatch {
    std::uint64_t sweep = 0;
    std::uint32_t first = 0;
    SharedText previous;
    std::vector<SharedText> rows;
};

// {"sweep":3,"index":120,"rows":[...],"previous":"..."} as a "points" event;
// the batch is then empty.
void append_batch(std::string* text, PointBatch* batch) {
    if (batch->rows.empty()) return;
    std::string data = "{\"sweep\":" + std::to_string(batch->sweep) + ",\"index\":" + std::to_string(batch->first) +
                       ",\"rows\":[";
    for (std::size_t i = 0; i < batch->rows.size(); ++i) {
        if (i != 0) data += ',';
        data += json_string(*batch->rows[i]);
    }
    data += ']';
    if (batch->previous) data += ",\"previous\":" + json_string(*batch->previous);
    data += '}';
    append_event(text, "points", data);
    batch->rows.clear();
    batch->previous.reset();
}

}  // namespace

std::string frame_json(const SweepFrame& frame) {
    std::string out = "{\"start\":" + *frame.startJson + ",\"rows\":[";
    for (std::size_t i = 0; i < frame.rows.size(); ++i) {
        if (i != 0) out += ',';
        out += json_string(*frame.rows[i]);
    }
    return out + "],\"done\":" + (frame.doneJson ? *frame.doneJson : std::string("null")) + "}";
}

StreamHub::Event StreamHub::named_event(const char* name, const SharedText& data) {
    Event event;
    event.name = name;
    event.data = data;
    return event;
}

StreamHub::StreamHub(std::size_t queueLimit)
    : queueLimit_(queueLimit == 0 ? 1 : queueLimit), status_(shared("{}")) {}

void StreamHub::publish(const Event& event) {
    for (auto& [id, client] : clients_) {
        if (client.behind) {
            // Its catch-up, still to come, includes this event.
            ++counters_.eventsDropped;
        } else if (client.queue.size() >= queueLimit_) {
            counters_.eventsDropped += client.queue.size() + 1;
            client.queue.clear();
            client.behind = true;
        } else {
            client.queue.push_back(event);
            ++counters_.eventsSent;
        }
    }
    // No client is woken: each takes what came when its wait ends. Waking
    // one at every point would cost the sweep's thread a system call and,
    // worse, a share of its processor at every point.
}

void StreamHub::begin_sweep(std::uint64_t number, const std::string& startJson) {
    Event event = named_event("sweep", shared(startJson));
    std::lock_guard<std::mutex> lock(mutex_);
    current_ = SweepFrame{};
    current_.number = number;
    current_.startJson = event.data;
    sweeping_ = true;
    publish(event);
}

void StreamHub::add_point(std::uint32_t index, const std::string& csvRow, const std::string& previousRow) {
    Event event;
    event.data = shared(csvRow);
    event.index = index;
    if (!previousRow.empty()) event.previous = shared(previousRow);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!sweeping_) return;
    event.sweep = current_.number;
    if (event.previous && !current_.rows.empty()) current_.rows.back() = event.previous;
    current_.rows.push_back(event.data);
    publish(event);
}

void StreamHub::complete_sweep(const std::string& doneJson, const std::string& lastRow) {
    Event event = named_event("done", shared(doneJson));
    std::lock_guard<std::mutex> lock(mutex_);
    if (!sweeping_) return;
    if (!lastRow.empty() && !current_.rows.empty()) current_.rows.back() = shared(lastRow);
    current_.doneJson = event.data;
    last_ = std::move(current_);
    current_ = SweepFrame{};
    sweeping_ = false;
    publish(event);
}

void StreamHub::abandon_sweep() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!sweeping_) return;
    const std::uint64_t number = current_.number;
    current_ = SweepFrame{};
    sweeping_ = false;
    publish(named_event("abandoned", shared("{\"sweep\":" + std::to_string(number) + "}")));
}

void StreamHub::set_status(const std::string& statusJson) {
    Event event = named_event("status", shared(statusJson));
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = event.data;
    publish(event);
}

StreamHub::ClientId StreamHub::connect() {
    std::lock_guard<std::mutex> lock(mutex_);
    const ClientId id = nextClient_++;
    clients_.emplace(id, Client{});
    counters_.clients = clients_.size();
    return id;
}

void StreamHub::disconnect(ClientId client) {
    std::lock_guard<std::mutex> lock(mutex_);
    clients_.erase(client);
    counters_.clients = clients_.size();
}

bool StreamHub::take(ClientId id, std::chrono::milliseconds wait, std::string* text) {
    text->clear();
    std::deque<Event> events;
    bool catchUp = false;
    SweepFrame last, current;
    SharedText status;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        auto found = clients_.find(id);
        if (closed_ || found == clients_.end()) return false;
        // Nothing wakes a client early but the hub's close: it takes what
        // came when its wait is over.
        const auto due = found->second.lastTake + wait;
        ready_.wait_until(lock, due, [&] { return closed_; });
        found = clients_.find(id);
        if (closed_ || found == clients_.end()) return false;
        Client& client = found->second;
        client.lastTake = std::chrono::steady_clock::now();
        if (client.behind) {
            // Copies of the frames share their rows: cheap under the lock,
            // and formatted after it.
            catchUp = true;
            last = last_;
            if (sweeping_) current = current_;
            status = status_;
            client.behind = false;
            ++counters_.catchUps;
        }
        events.swap(client.queue);
    }
    if (catchUp) {
        append_event(text, "catchup",
                     "{\"last\":" + (last.number == 0 ? std::string("null") : frame_json(last)) +
                         ",\"current\":" + (current.number == 0 ? std::string("null") : frame_json(current)) +
                         ",\"status\":" + *status + "}");
    }
    // The points queued one after another in one sweep go as one event:
    // a page gets at most one batch of points a take, however fast the
    // sweep, and redraws once for it.
    PointBatch batch;
    for (const Event& event : events) {
        if (event.name != nullptr) {
            append_batch(text, &batch);
            append_event(text, event.name, *event.data);
            continue;
        }
        const bool follows = !batch.rows.empty() && event.sweep == batch.sweep &&
                             event.index == batch.first + batch.rows.size();
        if (!follows) {
            append_batch(text, &batch);
            batch.sweep = event.sweep;
            batch.first = event.index;
            batch.previous = event.previous;
        } else if (event.previous) {
            batch.rows.back() = event.previous;  // made whole by this point
        }
        batch.rows.push_back(event.data);
    }
    append_batch(text, &batch);
    return true;
}

void StreamHub::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    ready_.notify_all();
}

HubCounters StreamHub::counters() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return counters_;
}

}  // namespace live
