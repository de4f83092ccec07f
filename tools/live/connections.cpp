/*
 * Serves many connections with one reading thread and a fixed set of workers. admit() puts an
 * accepted socket in inbox_; the reader takes it into reading_, polls it and frames its bytes; a
 * whole request moves with its connection to jobs_, and the worker that answers hands the
 * connection back through inbox_. A connection has one owner at a time, so its fields need no
 * lock; mutex_ guards the two queues and the setting of stopping_. GuardedServer ties this to
 * cpp-httplib, which accepts the sockets and processes the requests.
 */
#include "connections.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>
#endif

namespace live {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// What one read takes from a connection.
constexpr std::size_t kReadSize = 16384;
// How often a write that waits looks whether the server is stopping.
constexpr auto kWriteSlice = 50ms;

#ifdef _WIN32
using PollEntry = WSAPOLLFD;
int poll_sockets(PollEntry* entries, std::size_t count, int milliseconds) {
    return WSAPoll(entries, static_cast<ULONG>(count), milliseconds);
}
// An interrupted call counts as one that would block: in both cases the socket is still good and
// the call can be made again.
bool would_block() {
    const int error = WSAGetLastError();
    return error == WSAEWOULDBLOCK || error == WSAEINTR;
}
void set_nonblocking(socket_t socket) {
    u_long on = 1;
    ioctlsocket(socket, FIONBIO, &on);
}
void close_socket(socket_t socket) { closesocket(socket); }
void stop_sending(socket_t socket) { shutdown(socket, SD_SEND); }
constexpr int kSendFlags = 0;
#else
using PollEntry = pollfd;
int poll_sockets(PollEntry* entries, std::size_t count, int milliseconds) {
    return ::poll(entries, static_cast<nfds_t>(count), milliseconds);
}
bool would_block() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }
// Reads the flags first so that those already set are kept.
void set_nonblocking(socket_t socket) { fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) | O_NONBLOCK); }
void close_socket(socket_t socket) { ::close(socket); }
// Closes only the sending half: the client sees the end of the answer, while its remaining bytes
// can still be read.
void stop_sending(socket_t socket) { ::shutdown(socket, SHUT_WR); }
#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL;  // a client gone away is an error, not SIGPIPE
#else
constexpr int kSendFlags = 0;
#endif
#endif

long send_some(socket_t socket, const char* data, std::size_t size) {
    // At most 1 GiB per call keeps the size within an int; callers loop over the rest.
    const int chunk = static_cast<int>(std::min<std::size_t>(size, 1u << 30));
    return static_cast<long>(::send(socket, data, chunk, kSendFlags));
}

long receive_some(socket_t socket, char* data, std::size_t size) {
    return static_cast<long>(::recv(socket, data, static_cast<int>(size), 0));
}

bool wait_writable(socket_t socket, std::chrono::milliseconds wait) {
    PollEntry entry{};
    entry.fd = socket;
    entry.events = POLLOUT;
    // Poll also returns for a socket in error, so true does not promise that a send succeeds; the
    // next send reports the error.
    return poll_sockets(&entry, 1, static_cast<int>(wait.count())) > 0;
}

// Sends what goes without waiting: for the short answers of the reading
// thread, which a connection's empty send buffer takes whole.
void send_now(socket_t socket, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const long sent = send_some(socket, text.data() + done, text.size() - done);
        // A full buffer ends the attempt just as an error does, and the rest of the text is
        // dropped. Waiting here would hold up every connection the reading thread serves.
        if (sent <= 0) return;
        done += static_cast<std::size_t>(sent);
    }
}

std::string refusal_text(int status, const std::string& reason) {
    const std::string body = reason + "\n";
    // The length is that of the body with its added newline, and "close" tells the client not to
    // send another request here.
    return "HTTP/1.1 " + std::to_string(status) + " " + status_phrase(status) +
           "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

std::string seconds_text(std::chrono::milliseconds time) {
    char text[32];
    // %g drops needless zeros: 1500 ms gives "1.5 s" and 10000 ms gives "10 s".
    std::snprintf(text, sizeof text, "%g s", static_cast<double>(time.count()) / 1000.0);
    return text;
}

void numeric_address(socket_t socket, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    sockaddr* any = reinterpret_cast<sockaddr*>(&address);
    // On failure `ip` and `port` keep the values the caller gave them. The numeric flags below
    // avoid a name lookup, which could block.
    if ((peer ? getpeername(socket, any, &length) : getsockname(socket, any, &length)) != 0) return;
    char host[NI_MAXHOST];
    char service[NI_MAXSERV];
    if (getnameinfo(any, length, host, sizeof host, service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) ==
        0) {
        ip = host;
        port = std::atoi(service);
    }
}

// A whole request, read from memory, and the connection to answer on.
class RequestStream final : public httplib::Stream {
public:
    // The request and the stop flag are kept by reference: both must outlive the stream. In work()
    // the request lives in the job.
    RequestStream(socket_t socket, const std::string& request, const std::atomic<bool>& stopping,
                  std::chrono::milliseconds stall)
        : socket_(socket), request_(request), stopping_(stopping), stall_(stall) {}

    bool is_readable() const override { return at_ < request_.size(); }
    bool is_writable() const override { return !failed_ && !stopping_.load(); }

    ssize_t read(char* data, size_t size) override {
        // Once everything is read the count is 0, which tells the HTTP parser that the input has
        // ended.
        const std::size_t count = std::min(size, request_.size() - at_);
        std::memcpy(data, request_.data() + at_, count);
        at_ += count;
        return static_cast<ssize_t>(count);
    }

    // Sends everything or fails; a partial count is never returned. The stall time runs from the
    // last bytes that went out, not from the start, so a slow client may take long over a large
    // answer as long as it keeps reading.
    ssize_t write(const char* data, size_t size) override {
        std::size_t done = 0;
        Clock::time_point progress = Clock::now();
        while (done < size && !failed_) {
            if (stopping_.load()) {
                failed_ = true;
                break;
            }
            const long sent = send_some(socket_, data + done, size - done);
            if (sent > 0) {
                done += static_cast<std::size_t>(sent);
                progress = Clock::now();
            } else if (sent < 0 && would_block() && Clock::now() - progress < stall_) {
                // Waits in short slices, not for the whole stall time, so that the loop soon sees
                // stopping_.
                wait_writable(socket_, kWriteSlice);
            } else {
                // Failure is final: later writes send nothing and return -1, because an answer
                // with a gap in it can't be continued.
                failed_ = true;
            }
        }
        return failed_ ? -1 : static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        numeric_address(socket_, true, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        numeric_address(socket_, false, ip, port);
    }
    socket_t socket() const override { return socket_; }

    bool failed() const { return failed_; }

private:
    socket_t socket_;
    const std::string& request_;
    const std::atomic<bool>& stopping_;
    std::chrono::milliseconds stall_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

// cpp-httplib hands each accepted socket to its task queue: this one hands
// it straight on, in the accepting thread (to Connections::admit, which
// never waits).
class HandOnQueue final : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> task) override { task(); }
    void shutdown() override {}
};

// Lets a restarted server bind its port again at once, but never two
// servers share one: no SO_REUSEPORT (cpp-httplib's default sets it, and
// then both would serve, each half of the requests).
void exclusive_address(socket_t socket) {
    int yes = 1;
#ifdef _WIN32
    // On Windows SO_REUSEADDR would let another socket take the same port, so the exclusive option
    // is used.
    setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
#else
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
}

}  // namespace

// A socket to poll that another thread can make readable: the reading
// thread's wake-up when a connection comes in or back, or at stop.
class Connections::Waker {
public:
    Waker() {
#ifdef _WIN32
        // A UDP socket on the loopback address, connected to itself.
        socket_ = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        bind(socket_, reinterpret_cast<sockaddr*>(&address), length);
        // Binding to port 0 lets the system choose one; it has to be read back before the socket
        // can be connected to itself.
        getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        connect(socket_, reinterpret_cast<sockaddr*>(&address), length);
        set_nonblocking(socket_);
        writer_ = socket_;
#else
        int ends[2] = {-1, -1};
        if (pipe(ends) == 0) {
            socket_ = ends[0];
            writer_ = ends[1];
            set_nonblocking(socket_);
            // With a blocking end, wake() could hang on a full pipe. A byte that doesn't fit is no
            // loss, since a full pipe is readable already. The reading end must not block either,
            // as drain() reads until nothing is left.
            set_nonblocking(writer_);
        }
#endif
    }
    ~Waker() {
        close_socket(socket_);
        // On Windows one socket serves as both ends and must be closed only once.
        if (writer_ != socket_) close_socket(writer_);
    }
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;

    socket_t handle() const { return socket_; }
    void wake() {
        const char byte = 1;
#ifdef _WIN32
        send(writer_, &byte, 1, 0);
#else
        [[maybe_unused]] const ssize_t written = ::write(writer_, &byte, 1);
#endif
    }
    // Takes out every byte waiting, so several wake-ups cost one round of the reading loop. Bytes
    // left behind would make each later poll return at once.
    void drain() {
        char bytes[64];
#ifdef _WIN32
        while (recv(socket_, bytes, sizeof bytes, 0) > 0) {}
#else
        while (::read(socket_, bytes, sizeof bytes) > 0) {}
#endif
    }

private:
    socket_t socket_ = INVALID_SOCKET;
    socket_t writer_ = INVALID_SOCKET;
};

// Has no destructor that closes the socket: a connection must end through Connections::close(),
// which also lowers open_.
struct Connections::Connection {
    // Idle waits for the first byte of a request, Head and Body for the rest of it. Draining
    // follows a refusal: what still comes in is thrown away until the client closes or the time is
    // up.
    enum class Phase { Idle, Head, Body, Draining };

    Connection(socket_t s, const RequestLimits& limits) : socket(s), framing(limits) {}

    socket_t socket;
    std::string buffer;  // the request being read, and what came after it
    RequestFraming framing;
    Phase phase = Phase::Idle;
    // When the present phase ends. It is set on entering a phase and not moved by further bytes,
    // so a request sent in trickles gets no extra time.
    Clock::time_point deadline;
    std::size_t answered = 0;
    bool continued = false;  // "100 Continue" sent for this request
};

struct Connections::Job {
    Owned connection;
    std::string request;
};

Connections::Connections(const ConnectionLimits& limits, Answer answer)
    : limits_(limits), answer_(std::move(answer)), waker_(std::make_unique<Waker>()) {}

Connections::~Connections() { stop(); }

void Connections::start() {
    if (reader_.joinable()) return;
    reader_ = std::thread([this] { read_connections(); });
    // A limit of 0 still gives one worker; without any, requests would be queued and never
    // answered.
    for (std::size_t i = 0; i < std::max<std::size_t>(limits_.workers, 1); ++i) {
        workers_.emplace_back([this] { work(); });
    }
}

void Connections::admit(socket_t socket) {
    set_nonblocking(socket);
    int yes = 1;
    // Sends small pieces at once and does not hold them back until earlier ones are acknowledged.
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
    // A socket turned away here is not yet counted in open_, so it is closed directly and not
    // through close().
    if (open_.load() >= limits_.connections) {
        send_now(socket, refusal_text(503, "too many connections are open at once: try again in a moment"));
        close_socket(socket);
        return;
    }
    auto connection = std::make_unique<Connection>(socket, limits_.request);
    connection->deadline = Clock::now() + limits_.idleTime;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Tested under the mutex that stop() sets the flag under: a connection is either queued
        // before that, and then closed by the reader or by stop(), or it is closed here. None can
        // slip in after the final clearing.
        if (stopping_.load()) {
            close_socket(socket);
            return;
        }
        ++open_;
        inbox_.push_back(std::move(connection));
    }
    waker_->wake();
}

void Connections::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock so that a worker can't test the flag, find it unset, and then miss
        // the notification before it sleeps.
        stopping_ = true;
    }
    jobReady_.notify_all();
    waker_->wake();
    // Both kinds of thread must have ended before the queues are cleared, since either may still
    // add to them. The reader closes the connections in reading_ itself.
    if (reader_.joinable()) reader_.join();
    for (std::thread& worker : workers_) worker.join();
    // Lets stop() run twice, as it does when the destructor follows an explicit call: joining a
    // thread again would throw.
    workers_.clear();
    // What the threads left: handed back, or waiting for a worker.
    std::lock_guard<std::mutex> lock(mutex_);
    for (Owned& connection : inbox_) close(connection);
    for (Job& job : jobs_) close(job.connection);
    inbox_.clear();
    jobs_.clear();
}

// Leaves the caller's pointer null. The reading loop relies on that to skip the entry and later
// remove it.
void Connections::close(Owned& connection) {
    if (!connection) return;
    close_socket(connection->socket);
    connection.reset();
    --open_;
}

void Connections::refuse(Owned& connection, int status, const std::string& reason, Clock::time_point now) {
    send_now(connection->socket, refusal_text(status, reason));
    // The socket stays open for a while, because closing it with unread input can make TCP reset
    // the connection, and the client might then lose the refusal before reading it.
    stop_sending(connection->socket);
    // The swap gives the memory back; clear() would keep the capacity through the drain time.
    std::string().swap(connection->buffer);
    connection->phase = Connection::Phase::Draining;
    connection->deadline = now + limits_.drainTime;
}

void Connections::hand_over(Owned& connection, Clock::time_point now) {
    Connection& c = *connection;
    // Only the framed bytes belong to this request. With 300 bytes read and a request of 200, the
    // other 100 stay in the buffer as the start of the next one.
    std::string request = c.buffer.substr(0, c.framing.size());
    c.buffer.erase(0, c.framing.size());
    if (c.framing.wants_continue()) {
        // Answered here (or not needed): the handlers never see it.
        request.erase(c.framing.expect_offset(), c.framing.expect_length());
    }
    // Must be done before the move below: from then on a worker may own the connection, and this
    // thread must not touch `c`.
    c.framing = RequestFraming(limits_.request);
    c.continued = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // When the queue is full nothing has been moved, so the connection is still here to be
        // refused.
        if (jobs_.size() < limits_.waiting) {
            jobs_.push_back(Job{std::move(connection), std::move(request)});
            jobReady_.notify_one();
            return;
        }
    }
    refuse(connection, 503, "the server is busy: try again in a moment", now);
}

// May leave `connection` null, when the request was handed over; callers must test it before using
// it again.
void Connections::examine(Owned& connection, Clock::time_point now) {
    Connection& c = *connection;
    // Done only while the head is being read: once a body has begun, the framing's sizes count
    // from the start of the buffer, which must not shift.
    if (c.framing.state() == RequestFraming::State::Head) {
        // Empty lines before a request line are not part of it (and a
        // request line itself never starts with one, so this takes out
        // nothing that the framing has read).
        std::size_t blank = 0;
        while (c.buffer.compare(blank, 2, "\r\n") == 0) blank += 2;
        c.buffer.erase(0, blank);
    }
    if (c.buffer.empty()) return;
    // Kept to notice the step from head to body, so that the body's time is set once and not
    // renewed with each piece.
    const RequestFraming::State before = c.framing.state();
    switch (c.framing.read(c.buffer.data(), c.buffer.size())) {
        case RequestFraming::State::Head:
            break;
        case RequestFraming::State::Body:
            if (before == RequestFraming::State::Head) {
                c.phase = Connection::Phase::Body;
                c.deadline = now + limits_.bodyTime;
                // A request that is whole in one read skips this case: its body has already come,
                // so the client needs no go-ahead.
                if (c.framing.wants_continue() && !c.continued) {
                    send_now(c.socket, "HTTP/1.1 100 Continue\r\n\r\n");
                    c.continued = true;
                }
            }
            break;
        case RequestFraming::State::Whole:
            hand_over(connection, now);
            break;
        case RequestFraming::State::Refused:
            refuse(connection, c.framing.refusal().status, c.framing.refusal().reason, now);
            break;
    }
}

void Connections::receive(Owned& connection, Clock::time_point now) {
    char bytes[kReadSize];
    // One read per round, even if more is waiting, keeps a busy connection from holding up the
    // others; poll reports the remaining bytes again in the next round.
    const long got = receive_some(connection->socket, bytes, sizeof bytes);
    if (got < 0 && would_block()) return;
    if (got <= 0) {
        close(connection);  // the client closed it, or it failed
        return;
    }
    Connection& c = *connection;
    if (c.phase == Connection::Phase::Draining) return;
    // The time for the head runs from the first byte, not from when the connection was opened.
    if (c.phase == Connection::Phase::Idle) {
        c.phase = Connection::Phase::Head;
        c.deadline = now + limits_.headTime;
    }
    c.buffer.append(bytes, static_cast<std::size_t>(got));
    examine(connection, now);
}

// Each round takes in new and returned connections, polls them all together with the waker, reads
// from the ready ones and then applies the deadlines.
void Connections::read_connections() {
    std::vector<PollEntry> entries;
    while (!stopping_.load()) {
        Clock::time_point now = Clock::now();
        std::vector<Owned> arrived;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Swapping keeps the lock short: the requests are examined without it, and hand_over()
            // has to take it itself.
            arrived.swap(inbox_);
        }
        for (Owned& connection : arrived) {
            // One handed back may hold the start of its next request already.
            if (!connection->buffer.empty()) {
                // Poll would not report bytes that are already in the buffer, so they have to be
                // examined here or the request would wait for more input.
                connection->phase = Connection::Phase::Head;
                connection->deadline = now + limits_.headTime;
                examine(connection, now);
            }
            if (connection) reading_.push_back(std::move(connection));
        }

        // Entry 0 is the waker and entry i + 1 belongs to reading_[i]. The list must keep its
        // order and size until the results are used, which is why finished connections are only
        // made null and are removed after the loop.
        entries.resize(reading_.size() + 1);
        entries[0] = PollEntry{};
        entries[0].fd = waker_->handle();
        entries[0].events = POLLIN;
        Clock::time_point nearest = now + 1s;
        for (std::size_t i = 0; i < reading_.size(); ++i) {
            entries[i + 1] = PollEntry{};
            entries[i + 1].fd = reading_[i]->socket;
            entries[i + 1].events = POLLIN;
            nearest = std::min(nearest, reading_[i]->deadline);
        }
        // Rounded up: with 0.4 ms left, rounding down would poll for 0 ms and spin until the
        // deadline.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nearest - now);
        // A deadline already past gives a negative wait, which poll would take as waiting without
        // end, so it becomes 0.
        poll_sockets(entries.data(), entries.size(), static_cast<int>(std::max<long long>(wait.count(), 0)));
        if (entries[0].revents != 0) waker_->drain();

        // Read again, as the poll may have taken up to a second.
        now = Clock::now();
        for (std::size_t i = 0; i < reading_.size(); ++i) {
            Owned& connection = reading_[i];
            if (entries[i + 1].revents != 0) receive(connection, now);
            // Null when receive() closed the connection or handed it to a worker. The deadline is
            // looked at after the read, so bytes that came in just in time still count.
            if (!connection || now < connection->deadline) continue;
            switch (connection->phase) {
                case Connection::Phase::Idle:
                case Connection::Phase::Draining:
                    close(connection);
                    break;
                case Connection::Phase::Head:
                case Connection::Phase::Body:
                    refuse(connection, 408,
                           "the request did not come whole within " +
                               seconds_text(connection->phase == Connection::Phase::Head ? limits_.headTime
                                                                                        : limits_.bodyTime),
                           now);
                    break;
            }
        }
        reading_.erase(std::remove(reading_.begin(), reading_.end(), nullptr), reading_.end());
    }
    for (Owned& connection : reading_) close(connection);
    reading_.clear();
}

void Connections::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            jobReady_.wait(lock, [this] { return stopping_.load() || !jobs_.empty(); });
            // Stopping goes before waiting jobs: they are left in the queue, and stop() closes
            // their connections unanswered.
            if (stopping_.load()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        Connection& c = *job.connection;
        // Counts this request before comparing: with a limit of 100, the hundredth answer is the
        // one that closes the connection.
        const bool closeAfter = ++c.answered >= limits_.requestsPerConnection;
        bool closedByClient = false;
        RequestStream stream(c.socket, job.request, stopping_, limits_.writeStall);
        const bool written = answer_(stream, closeAfter, &closedByClient);
        // Any of these ends the connection. After a failed write the client can't tell where the
        // next answer would begin, so it can't be used again.
        if (!written || stream.failed() || closeAfter || closedByClient) {
            stop_sending(c.socket);
            close(job.connection);
            continue;
        }
        c.phase = Connection::Phase::Idle;
        c.deadline = Clock::now() + limits_.idleTime;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Once stopping, the connection is not put back, and the pointer stays set. That is
            // how the test below knows it must close it.
            if (!stopping_.load()) {
                inbox_.push_back(std::move(job.connection));
            }
        }
        if (job.connection) {
            close(job.connection);
        } else {
            // The reader may be asleep in its poll, which does not include this connection yet.
            waker_->wake();
        }
    }
}

GuardedServer::GuardedServer(const ConnectionLimits& limits)
    : connections_(limits, [this](httplib::Stream& stream, bool closeAfter, bool* closedByClient) {
          // Runs on a worker's thread, so handlers can run at the same time for different
          // connections and must guard what they share.
          return process_request(stream, closeAfter, *closedByClient, nullptr);
      }) {
    new_task_queue = [] { return new HandOnQueue; };
    set_socket_options(exclusive_address);
}

// Returns at once, with the socket now owned by connections_: the accepting thread neither serves
// nor closes it, and goes on to the next one.
bool GuardedServer::process_and_close_socket(socket_t socket) {
    connections_.admit(socket);
    return true;
}

std::string GuardedServer::bound_address() const {
    std::string ip;
    int port = 0;
    // Read once, so that the test and the call use the same socket. Without a listening socket the
    // result is empty.
    const socket_t listening = svr_sock_;
    if (listening != INVALID_SOCKET) numeric_address(listening, false, ip, port);
    return ip;
}

}  // namespace live
