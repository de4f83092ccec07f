// Where a request ends, and every request refused before it is handled:
// each case read whole at once and byte by byte, with the same outcome.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "request_framing.h"

namespace {

using State = live::RequestFraming::State;

const std::string kGet = "GET / HTTP/1.1\r\nHost: 127.0.0.1:8470\r\n\r\n";

// Each line in `fields` must bring its own CR LF; the one added after them makes the blank line
// that ends the head. With an empty body the result is the head alone, which the cases use to work
// out where a request should end.
std::string post(const std::string& fields, const std::string& body) {
    return "POST /api/settings HTTP/1.1\r\nHost: 127.0.0.1:8470\r\n" + fields + "\r\n" + body;
}

std::string chunked(const std::string& chunks) { return post("Transfer-Encoding: chunked\r\n", chunks); }

// The names are numbered, so no field is a repeat of another. A line is 6 bytes longer than its
// value up to X-9 and 7 from X-10: fields(100, 200) makes 10 * 207 + 90 * 208 = 20790 bytes,
// within the head's 32768, while fields(40, 1000) makes 40310 and breaks that limit with far fewer
// than 100 fields.
std::string fields(int count, std::size_t length) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "X-" + std::to_string(i) + ": " + std::string(length, 'v') + "\r\n";
    return text;
}

// One result for both ways of reading, so that they can be compared with the same expectation.
// What `size` means depends on `state`, which has to be checked first.
struct Outcome {
    State state;
    std::size_t size;  // Whole: the request's; Refused: the status
};

// The reader sees everything in a single call, including whatever follows the request, so it must
// find the end by itself and not take the end of the buffer for it.
Outcome at_once(const std::string& text) {
    live::RequestFraming framing{live::RequestLimits{}};
    const State state = framing.read(text.data(), text.size());
    return {state, state == State::Refused ? static_cast<std::size_t>(framing.refusal().status) : framing.size()};
}

// Each call passes the text from its start again, one byte longer, to the same framing object:
// `read` takes all that has come so far, not just the new part. This puts a break at every place
// where a real connection could split the request, such as between CR and LF or inside a chunk
// size.
Outcome byte_by_byte(const std::string& text) {
    live::RequestFraming framing{live::RequestLimits{}};
    State state = State::Head;
    for (std::size_t size = 1; size <= text.size(); ++size) {
        state = framing.read(text.data(), size);
        // Reading ends at the first final state, so bytes after the request are not offered, and a
        // refusal is noted at the earliest byte that brings it about.
        if (state == State::Whole || state == State::Refused) break;
    }
    return {state, state == State::Refused ? static_cast<std::size_t>(framing.refusal().status) : framing.size()};
}

TEST(RequestFraming, FindsWhereEachFramingEnds) {
    const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
    // Expected sizes are built from the same helpers as the requests, leaving out what follows. In
    // the first POST the body is 'stop=9Mrest' with a length of 7, so the request ends after
    // 'stop=9M' and 'rest' is left over.
    const struct {
        std::string request;
        std::size_t size;  // of the request, at the start of `request`
        const char* what;
    } cases[] = {
        {kGet, kGet.size(), "a GET"},
        {kGet + "GET /app.js HTTP/1.1\r\n", kGet.size(), "a GET and the next one"},
        {"GET / HTTP/1.0\r\n\r\n", 18, "HTTP/1.0, no field"},
        {post(form + "Content-Length: 7\r\n", "stop=9Mrest"), post(form + "Content-Length: 7\r\n", "").size() + 7,
         "a length"},
        {post("Content-Length: 4096\r\n", std::string(4096, 'x')), post("Content-Length: 4096\r\n", "").size() + 4096,
         "a body of the limit"},
        {post("content-length:0\r\n", "GET"), post("content-length:0\r\n", "").size(), "an empty body"},
        // Neither length nor chunks: no body, and what follows is the next request.
        {post(form, "stop=9M"), post(form, "").size(), "no length"},
        {chunked("7\r\nstop=9M\r\n0\r\n\r\nGET"), chunked("7\r\nstop=9M\r\n0\r\n\r\n").size(), "chunks"},
        {chunked("3;name=value\r\nsto\r\n004\r\np=9M\r\n0\r\nX-Trailer: 1\r\n\r\n"),
         chunked("3;name=value\r\nsto\r\n004\r\np=9M\r\n0\r\nX-Trailer: 1\r\n\r\n").size(),
         "chunks with an extension and a trailer"},
        {chunked("1000\r\n" + std::string(4096, 'x') + "\r\n0\r\n\r\n"),
         chunked("1000\r\n" + std::string(4096, 'x') + "\r\n0\r\n\r\n").size(), "chunks of the limit"},
        {"GET / HTTP/1.1\r\n" + fields(100, 200) + "\r\n", 16 + fields(100, 200).size() + 2, "100 fields"},
    };
    for (const auto& c : cases) {
        // Both readings must agree on the size too, so bytes of a next request that are already in
        // the buffer must not count towards this one.
        for (const Outcome& outcome : {at_once(c.request), byte_by_byte(c.request)}) {
            EXPECT_EQ(outcome.state, State::Whole) << c.what;
            EXPECT_EQ(outcome.size, c.size) << c.what;
        }
    }
}

TEST(RequestFraming, RefusesWhatBreaksALimitOrTheSyntaxBeforeReadingOn) {
    // Many requests here stop right after the part that is at fault, so the refusal has to come
    // without waiting for more. Chunk sizes are hexadecimal: 1001 is 4097, one byte over the
    // limit, and fa0 followed by 61 is 4000 + 97 = 4097, refused at the second size line before
    // any of its data.
    const struct {
        std::string request;
        int status;
        const char* reason;
    } cases[] = {
        {"GET /" + std::string(8200, 'a'), 414, "the request line is longer than 8192 bytes"},
        {"GET /" + std::string(8200, 'a') + " HTTP/1.1\r\n\r\n", 414, "request line"},
        {"GET / HTTP/1.1\r\nX: " + std::string(8200, 'a'), 431, "a header field is longer than 8192 bytes"},
        {"GET / HTTP/1.1\r\n" + fields(101, 1), 431, "more than 100 header fields"},
        {"GET / HTTP/1.1\r\n" + fields(40, 1000), 431, "head is larger than 32768 bytes"},
        {"GET / HTTP/1.1\nHost: a\n\n", 400, "end with CR LF"},
        {"GET / HTTP/1.1\r\nHost: a\n\r\n", 400, "end with CR LF"},
        {"GET /\r\n\r\n", 400, "is not METHOD TARGET HTTP/1.1"},
        {"GET / HTTP/2.0\r\n\r\n", 400, "METHOD TARGET"},
        {"G(T / HTTP/1.1\r\n\r\n", 400, "METHOD TARGET"},
        {"GET /a\x01 HTTP/1.1\r\n\r\n", 400, "METHOD TARGET"},
        {"GET  / HTTP/1.1\r\n\r\n", 400, "METHOD TARGET"},
        {"GET / HTTP/1.1\r\nHost\r\n\r\n", 400, "is not NAME: VALUE"},
        {"GET / HTTP/1.1\r\n Host: a\r\n\r\n", 400, "is not NAME: VALUE"},
        {"GET / HTTP/1.1\r\nHost : a\r\n\r\n", 400, "is not NAME: VALUE"},
        // A body too large is refused on its head, before any of it is read.
        {post("Content-Length: 4097\r\n", ""), 413, "the body of 4097 bytes is larger than the limit of 4096 bytes"},
        {post("Content-Length: 99999999999999999999\r\n", ""), 400, "is not a number"},
        {post("Content-Length: 12a\r\n", ""), 400, "is not a number of bytes"},
        {post("Content-Length: -1\r\n", ""), 400, "is not a number"},
        {post("Content-Length: 3\r\nContent-Length: 3\r\n", ""), 400, "more than once"},
        {post("Content-Length: 3\r\nTransfer-Encoding: chunked\r\n", ""), 400, "not both"},
        {post("Transfer-Encoding: gzip, chunked\r\n", ""), 501, "transfer coding 'gzip, chunked'"},
        {post("Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", ""), 400, "more than once"},
        {post("Expect: 200-ok\r\n", ""), 417, "the expectation '200-ok'"},
        {chunked("1001\r\n"), 413, "larger than the limit of 4096 bytes"},
        {chunked("fffffffffffffffffffff\r\n"), 413, "larger than the limit"},
        {chunked("fa0\r\n" + std::string(4000, 'x') + "\r\n61\r\n"), 413, "larger than the limit"},
        {chunked("zz\r\n"), 400, "the chunk size 'zz' is not a hexadecimal number"},
        {chunked("0x5\r\n"), 400, "not a hexadecimal number"},
        {chunked("+5\r\n"), 400, "not a hexadecimal number"},
        {chunked("3\r\nabcd\r\n"), 400, "does not end with CR LF"},
        {chunked("3;" + std::string(300, 'e')), 400, "a chunk's size line is longer than 256 bytes"},
        {chunked([] {
             std::string ones;
             // The data adds up to 4096 bytes, just what a body may have, but each byte costs 5
             // more of framing, 20480 in all. Only a limit on the framing itself can refuse this
             // one.
             for (int i = 0; i < 4096; ++i) ones += "1\r\nx\r\n";
             return ones;
         }()),
         413, "chunked framing is larger than"},
        {chunked("0\r\n" + fields(101, 1)), 431, "more than 100 header fields"},
    };
    for (const auto& c : cases) {
        // A new framing for each case, since the object keeps its progress between calls.
        live::RequestFraming framing{live::RequestLimits{}};
        EXPECT_EQ(framing.read(c.request.data(), c.request.size()), State::Refused) << c.reason;
        EXPECT_EQ(framing.refusal().status, c.status) << c.reason << ": " << framing.refusal().reason;
        EXPECT_NE(framing.refusal().reason.find(c.reason), std::string::npos) << framing.refusal().reason;
        // The slow reading is held to the same status, though not to the wording of the reason.
        // For a refusal `size` carries the status, hence the comparison with `c.status` below.
        const Outcome slowly = byte_by_byte(c.request);
        EXPECT_EQ(slowly.state, State::Refused) << c.reason;
        EXPECT_EQ(slowly.size, static_cast<std::size_t>(c.status)) << c.reason;
    }
}

// The reader answers "100 Continue" once the head is read, and takes the
// field out before the request is handled.
TEST(RequestFraming, FindsTheExpectationOfAContinueBeforeTheBody) {
    const std::string head = "POST /api/settings HTTP/1.1\r\nExpect: 100-Continue\r\nContent-Length: 7\r\n\r\n";
    live::RequestFraming framing{live::RequestLimits{}};
    // The head is complete but its 7 bytes of body are still to come, which is the moment when a
    // client that sent the expectation may be waiting for an answer.
    EXPECT_EQ(framing.read(head.data(), head.size()), State::Body);
    // The offset and length mean something only when there is an expectation, so the test stops
    // here without one. The value is matched without regard to case: the head says 100-Continue.
    ASSERT_TRUE(framing.wants_continue());
    // The range takes in the line's CR LF, so cutting it out leaves the other fields and the blank
    // line well formed.
    EXPECT_EQ(head.substr(framing.expect_offset(), framing.expect_length()), "Expect: 100-Continue\r\n");
    const std::string whole = head + "stop=9M";
    // The same framing goes on from the head it has read, given the whole text again and not the
    // body alone.
    EXPECT_EQ(framing.read(whole.data(), whole.size()), State::Whole);
    EXPECT_EQ(framing.size(), whole.size());
    live::RequestFraming plain{live::RequestLimits{}};
    plain.read(kGet.data(), kGet.size());
    EXPECT_FALSE(plain.wants_continue());
}

}  // namespace

namespace {

// A file sent up may be larger than other bodies, with the run's token in
// its head only; by length and in chunks alike.
TEST(RequestFraming, AnUploadWithTheTokenMayBeLarger) {
    // The body of 20000 bytes lies between the two limits, over the 4096 of ordinary requests and
    // under the 65536 set here for uploads. Whether a case passes therefore depends only on which
    // limit applies to it.
    live::RequestLimits limits;
    limits.uploadBody = 64 * 1024;
    limits.uploadToken = std::string(32, 't');
    const std::string body(20000, 'x');
    // Builds the same request in either framing, with the token's field left out altogether when
    // `token` is empty. The token stands before the length or transfer coding.
    const auto request = [&](const std::string& line, const std::string& token, bool chunks) {
        std::string head = line + "\r\nHost: 127.0.0.1:8470\r\n";
        if (!token.empty()) head += "X-Ostrel-Token: " + token + "\r\n";
        if (!chunks) return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        char size[16];
        // The chunk size has to be hexadecimal: 20000 is written as 4e20.
        std::snprintf(size, sizeof size, "%zx", body.size());
        return head + "Transfer-Encoding: chunked\r\n\r\n" + size + "\r\n" + body + "\r\n0\r\n\r\n";
    };
    // Each refused case differs from the accepted one in a single thing, the token, the path or
    // the method, so all three are needed for the larger limit.
    const struct {
        const char* line;
        std::string token;
        State state;
        const char* what;
    } cases[] = {
        {"POST /api/upload/calibration HTTP/1.1", std::string(32, 't'), State::Whole, "an upload with the token"},
        {"POST /api/upload/calibration HTTP/1.1", std::string(32, 'u'), State::Refused, "with another token"},
        {"POST /api/upload/calibration HTTP/1.1", "", State::Refused, "without a token"},
        {"POST /api/settings HTTP/1.1", std::string(32, 't'), State::Refused, "another path with the token"},
        {"PUT /api/upload/calibration HTTP/1.1", std::string(32, 't'), State::Refused, "another method"},
    };
    for (const auto& c : cases) {
        for (const bool chunks : {false, true}) {
            live::RequestFraming framing(limits);
            const std::string text = request(c.line, c.token, chunks);
            EXPECT_EQ(framing.read(text.data(), text.size()), c.state) << c.what << (chunks ? ", in chunks" : "");
            if (c.state == State::Refused) {
                // A request that does not qualify falls back to the ordinary limit, so it is
                // refused for its size and not for its token.
                EXPECT_EQ(framing.refusal().status, 413) << c.what;
            }
        }
    }
}

}  // namespace
