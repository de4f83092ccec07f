#include "stream_hub.h"

#include "json_text.h"

namespace live {
namespace {

std::string sse_event(const char* event, const std::string& data) {
    // The data is one line of JSON (json_string escapes line breaks).
    return std::string("event: ") + event + "\ndata: " + data + "\n\n";
}

}  // namespace

std::string frame_json(const SweepFrame& frame) {
    std::string out = "{\"start\":" + frame.startJson + ",\"rows\":[";
    for (std::size_t i = 0; i < frame.rows.size(); ++i) {
        if (i != 0) out += ',';
        out += json_string(frame.rows[i]);
    }
    return out + "],\"done\":" + (frame.doneJson.empty() ? std::string("null") : frame.doneJson) + "}";
}

StreamHub::StreamHub(std::size_t queueLimit) : queueLimit_(queueLimit == 0 ? 1 : queueLimit) {}

void StreamHub::publish(const char* event, const std::string& data) {
    const auto text = std::make_shared<const std::string>(sse_event(event, data));
    for (auto& [id, client] : clients_) {
        if (client.behind) {
            // Its catch-up, still to come, includes this event.
            ++counters_.eventsDropped;
        } else if (client.queue.size() >= queueLimit_) {
            counters_.eventsDropped += client.queue.size() + 1;
            client.queue.clear();
            client.behind = true;
        } else {
            client.queue.push_back(text);
            ++counters_.eventsSent;
        }
    }
    ready_.notify_all();
}

void StreamHub::begin_sweep(std::uint64_t number, const std::string& startJson) {
    std::lock_guard<std::mutex> lock(mutex_);
    current_ = SweepFrame{};
    current_.number = number;
    current_.startJson = startJson;
    sweeping_ = true;
    publish("sweep", startJson);
}

void StreamHub::add_point(std::uint32_t index, const std::string& csvRow) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!sweeping_) return;
    current_.rows.push_back(csvRow);
    publish("point", "{\"sweep\":" + std::to_string(current_.number) +
                         ",\"index\":" + std::to_string(index) + ",\"row\":" + json_string(csvRow) + "}");
}

void StreamHub::complete_sweep(const std::string& doneJson) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!sweeping_) return;
    current_.doneJson = doneJson;
    last_ = std::move(current_);
    current_ = SweepFrame{};
    sweeping_ = false;
    publish("done", doneJson);
}

void StreamHub::abandon_sweep() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!sweeping_) return;
    const std::uint64_t number = current_.number;
    current_ = SweepFrame{};
    sweeping_ = false;
    publish("abandoned", "{\"sweep\":" + std::to_string(number) + "}");
}

void StreamHub::set_status(const std::string& statusJson) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = statusJson;
    publish("status", statusJson);
}

std::string StreamHub::catch_up_event() const {
    std::string data = "{\"last\":" + (last_.number == 0 ? std::string("null") : frame_json(last_)) +
                       ",\"current\":" + (sweeping_ ? frame_json(current_) : std::string("null")) +
                       ",\"status\":" + status_ + "}";
    return sse_event("catchup", data);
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
    std::unique_lock<std::mutex> lock(mutex_);
    auto found = clients_.find(id);
    if (closed_ || found == clients_.end()) return false;
    ready_.wait_for(lock, wait, [&] {
        return closed_ || found->second.behind || !found->second.queue.empty();
    });
    found = clients_.find(id);
    if (closed_ || found == clients_.end()) return false;
    Client& client = found->second;
    if (client.behind) {
        *text = catch_up_event();
        client.behind = false;
        ++counters_.catchUps;
    }
    for (const auto& event : client.queue) *text += *event;
    client.queue.clear();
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
