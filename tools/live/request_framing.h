// Where a request ends, found before any of it is handled: the request
// line, the header fields and the body, each held to its limit whatever the
// body's framing (Content-Length, chunked, or neither: then there is no
// body, as HTTP/1.1 has it). The server's connections feed a request's
// bytes in as they come and hand the request on only once it is whole, so
// a request that breaks a limit is refused having cost no more memory than
// the limit, and the handlers only ever read a request held in memory.
#ifndef OSTREL_LIVE_REQUEST_FRAMING_H
#define OSTREL_LIVE_REQUEST_FRAMING_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace live {

struct RequestLimits {
    std::size_t requestLine = 8192;   // bytes, its CR LF included
    std::size_t fieldLine = 8192;     // bytes of one header field, likewise
    std::size_t fields = 100;         // header fields (and trailer fields)
    std::size_t headBytes = 32768;    // the request line, the fields and the blank line
    std::size_t body = 4096;          // the body's bytes, without chunked framing
    // A file sent up from the page (a POST to an upload target, below)
    // may have a body this large, when its head carries
    // `uploadToken` in X-Ostrel-Token; any other request keeps to `body`.
    // 0: no uploads.
    std::size_t uploadBody = 0;
    std::string uploadToken;
};

// Whether a request to `target` (its path, with any query) sends a file up:
// /api/reference (a reference trace), /api/kit (a calibration kit) or a
// path under /api/upload/.
bool is_upload_target(const std::string& target);

// The limits of the server's connections (connections.h): of the requests,
// of time, and of their number.
struct ConnectionLimits {
    RequestLimits request;
    // From a request's first byte to the end of its head, and from there
    // to the end of its body: beyond, 408 and the connection is closed.
    std::chrono::milliseconds headTime{5000};
    std::chrono::milliseconds bodyTime{5000};
    // A connection without a request under way is closed after this.
    std::chrono::milliseconds idleTime{5000};
    // A write of an answer that makes no progress for this long fails.
    std::chrono::milliseconds writeStall{5000};
    // After a refusal, what the client still sends is read and dropped for
    // this long, so that it gets to read the refusal, then it is closed.
    std::chrono::milliseconds drainTime{1000};
    std::size_t connections = 128;  // open at once; one more gets 503 at once
    std::size_t requestsPerConnection = 100;
    std::size_t workers = 16;
    std::size_t waiting = 64;  // whole requests waiting for a worker; one more gets 503
};

// A request refused before it is handled: the status and why, in words.
struct Refusal {
    int status = 0;
    std::string reason;
};

class RequestFraming {
public:
    enum class State { Head, Body, Whole, Refused };

    explicit RequestFraming(const RequestLimits& limits) : limits_(limits) {}

    // `text` holds the request from its first byte, as far as it has come
    // (and may hold what follows it); each call passes at least the bytes
    // of the one before. Only what was not looked at yet is read.
    State read(const char* text, std::size_t size);
    State state() const { return state_; }

    // Once Whole: the request's size, its head and body as sent.
    std::size_t size() const { return end_; }
    // Once the head is read: true when it asks for "100 Continue" before
    // sending its body; expect_field() is then where that field lies
    // (offset, length), to be taken out once the reader has answered it.
    bool wants_continue() const { return expectLength_ != 0; }
    std::size_t expect_offset() const { return expectOffset_; }
    std::size_t expect_length() const { return expectLength_; }
    // Once Refused.
    const Refusal& refusal() const { return refusal_; }

private:
    enum class Chunk { Size, Data, Trailer };

    State refuse(int status, std::string reason);
    // The line that starts at `from`, if it is complete: its end (after
    // LF), or 0 when it is not yet; refuses one longer than `limit`, or
    // one that does not end with CR LF.
    std::size_t line_end(const char* text, std::size_t size, std::size_t from, std::size_t limit,
                         int tooLongStatus, const char* what);
    // The line of `length` bytes (without CR LF) at `from` in `text`.
    void head_line(const char* text, std::size_t from, std::size_t length);
    void field_line(const char* text, std::size_t from, std::size_t length, bool trailer);
    void head_done();
    void read_chunks(const char* text, std::size_t size);

    RequestLimits limits_;
    State state_ = State::Head;
    Refusal refusal_;
    std::size_t at_ = 0;      // where reading goes on
    std::size_t lines_ = 0;   // of the head, the request line included
    std::size_t fields_ = 0;  // header and trailer fields
    std::size_t headEnd_ = 0;
    std::size_t end_ = 0;
    bool hasLength_ = false;
    std::uint64_t length_ = 0;
    bool chunked_ = false;
    bool hasCoding_ = false;
    std::string coding_;
    Chunk chunk_ = Chunk::Size;
    std::uint64_t chunkLeft_ = 0;
    std::uint64_t decoded_ = 0;
    std::size_t trailerBytes_ = 0;
    std::size_t expectOffset_ = 0;
    std::size_t expectLength_ = 0;
    bool expectsContinue_ = false;
    bool upload_ = false;      // a POST to an upload path
    std::string tokenGiven_;   // its X-Ostrel-Token
};

// The reason phrase of a status the server answers with.
const char* status_phrase(int status);

}  // namespace live

#endif
