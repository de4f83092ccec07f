/*
 * Finds where one HTTP/1.x request ends in text that grows as bytes arrive, and refuses it with a
 * status and reason once it breaks a rule or limit. Each read() must be given the request from its
 * first byte, because the positions kept between calls are offsets into that text. The head is
 * taken line by line, then head_done() chooses how the body is framed, and the body is waited for
 * by its length or walked by read_chunks(). The state goes from Head to Body or straight to Whole,
 * and a refusal is final.
 */
#include "request_framing.h"

#include <cstring>

#include "access.h"

namespace live {
namespace {

bool is_token_char(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // strchr also finds the terminating zero of its list, so a zero byte has to be excluded
    // separately.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

std::string lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Only the request's side is lowered, so `wanted` must be given in lower case.
bool same_name(const char* name, std::size_t length, const char* wanted) {
    if (std::strlen(wanted) != length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != wanted[i]) return false;
    }
    return true;
}

// A piece of a request quoted in a refusal: short, and only printable.
std::string quoted(const char* text, std::size_t length) {
    std::string out = "'";
    for (std::size_t i = 0; i < length && i < 40; ++i) {
        out += text[i] >= ' ' && text[i] <= '~' ? text[i] : '?';
    }
    return out + (length > 40 ? "...'" : "'");
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// The query is cut off first: "/api/kit?x=1" counts, while "/api/kit/" does not, since only the
// "/api/upload/" paths match by prefix.
bool is_upload_target(const std::string& target) {
    const std::string path = target.substr(0, target.find('?'));
    return path == "/api/reference" || path == "/api/kit" || path.rfind("/api/upload/", 0) == 0;
}

const char* status_phrase(int status) {
    switch (status) {
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 413: return "Content Too Large";
        case 414: return "URI Too Long";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 503: return "Service Unavailable";
        default: return "Error";
    }
}

// The first refusal stands: a later one changes neither status nor reason, so callers may simply
// return after refusing.
RequestFraming::State RequestFraming::refuse(int status, std::string reason) {
    if (state_ != State::Refused) {
        refusal_.status = status;
        refusal_.reason = std::move(reason);
        state_ = State::Refused;
    }
    return state_;
}

// Returns the offset just past the line's LF, or 0 when there is no line to use. Zero means either
// that more bytes are needed or that the request was refused, so the caller must look at state_ to
// tell them apart.
std::size_t RequestFraming::line_end(const char* text, std::size_t size, std::size_t from, std::size_t limit,
                                     int tooLongStatus, const char* what) {
    // The limit counts the CR LF too. With a limit of 256, an LF at the 256th byte is still found,
    // while 256 bytes without one are refused without waiting for more.
    const std::size_t window = size - from < limit ? size - from : limit;
    const void* found = std::memchr(text + from, '\n', window);
    if (found == nullptr) {
        if (size - from >= limit) {
            refuse(tooLongStatus, std::string(what) + " is longer than " + std::to_string(limit) + " bytes");
        }
        return 0;
    }
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - text) + 1;
    if (end - from < 2 || text[end - 2] != '\r') {
        refuse(400, "the lines of a request's head end with CR LF");
        return 0;
    }
    return end;
}

void RequestFraming::head_line(const char* text, std::size_t from, std::size_t length) {
    if (lines_++ != 0) {
        field_line(text, from, length, false);
        return;
    }
    // METHOD SP TARGET SP HTTP/1.x, the target without spaces or controls.
    const std::string line(text + from, length);
    const std::size_t space = line.find(' ');
    const std::size_t second = space == std::string::npos ? space : line.find(' ', space + 1);
    // Tested in order: a missing first space makes this false, and the loops below then do not run
    // on a meaningless position.
    bool good = space != std::string::npos && space != 0 && second != std::string::npos && second > space + 1;
    for (std::size_t i = 0; good && i < space; ++i) good = is_token_char(line[i]);
    for (std::size_t i = space + 1; good && i < second; ++i) {
        good = static_cast<unsigned char>(line[i]) > ' ' && line[i] != 0x7F;
    }
    if (good) {
        // The version is everything after the second space, so a further space or trailing text
        // fails the exact comparison.
        const std::string version = line.substr(second + 1);
        good = version == "HTTP/1.1" || version == "HTTP/1.0";
    }
    if (!good) {
        refuse(400, "the request line " + quoted(line.data(), length) + " is not METHOD TARGET HTTP/1.1");
        return;
    }
    // Decided on the first line because field_line() keeps the token only for an upload.
    upload_ = line.compare(0, space, "POST") == 0 && is_upload_target(line.substr(space + 1, second - space - 1));
}

// Reads one header field, or one trailer field after a chunked body. Both count towards the same
// limit of fields.
void RequestFraming::field_line(const char* text, std::size_t from, std::size_t length, bool trailer) {
    const char* line = text + from;
    if (++fields_ > limits_.fields) {
        refuse(431, "the request has more than " + std::to_string(limits_.fields) + " header fields");
        return;
    }
    const char* colon = static_cast<const char*>(std::memchr(line, ':', length));
    bool good = colon != nullptr && colon != line;
    for (const char* c = line; good && c < colon; ++c) good = is_token_char(*c);
    if (!good) {
        refuse(400, "the header line " + quoted(line, length) + " is not NAME: VALUE");
        return;
    }
    if (trailer) return;  // a trailer field changes nothing of the framing
    const std::size_t nameLength = static_cast<std::size_t>(colon - line);
    const char* value = colon + 1;
    const char* end = line + length;
    while (value < end && (*value == ' ' || *value == '\t')) ++value;
    while (end > value && (end[-1] == ' ' || end[-1] == '\t')) --end;
    const std::string given(value, end);

    if (same_name(line, nameLength, "content-length")) {
        if (hasLength_) {
            refuse(400, "Content-Length is given more than once");
            return;
        }
        hasLength_ = true;
        // Eighteen digits at most stay below 10^18, which fits 64 bits, so stoull cannot overflow.
        // Signs, inner spaces and lists such as "5, 5" fail the digit test.
        bool digits = !given.empty() && given.size() <= 18;
        for (const char c : given) digits = digits && c >= '0' && c <= '9';
        if (!digits) {
            refuse(400, "Content-Length " + quoted(given.data(), given.size()) + " is not a number of bytes");
            return;
        }
        length_ = std::stoull(given);
    } else if (same_name(line, nameLength, "transfer-encoding")) {
        if (hasCoding_) {
            refuse(400, "Transfer-Encoding is given more than once");
            return;
        }
        hasCoding_ = true;
        // Only noted here: the fields may come in any order, so the conflict with Content-Length
        // is judged in head_done().
        coding_ = lower(given);
    } else if (same_name(line, nameLength, "expect")) {
        if (expectsContinue_ || lower(given) != "100-continue") {
            refuse(417, "the expectation " + quoted(given.data(), given.size()) + " is not supported");
            return;
        }
        expectsContinue_ = true;
        // The position and length of the whole line in the request's text, its CR LF included.
        expectOffset_ = from;
        expectLength_ = length + 2;
    } else if (upload_ && same_name(line, nameLength, "x-ostrel-token")) {
        tokenGiven_ = given;
    }
}

// Runs once, after the empty line, when every header field is known. The body limit is settled
// first because both the Content-Length check and read_chunks() use it.
void RequestFraming::head_done() {
    headEnd_ = at_;
    // An upload with the run's token may be larger; the server checks the
    // token again before it handles the request.
    if (upload_ && limits_.uploadBody > limits_.body && !limits_.uploadToken.empty() &&
        token_matches(limits_.uploadToken, tokenGiven_)) {
        limits_.body = limits_.uploadBody;
    }
    if (hasCoding_) {
        if (hasLength_) {
            refuse(400, "a request gives either Content-Length or Transfer-Encoding, not both");
        } else if (coding_ != "chunked") {
            refuse(501, "the transfer coding " + quoted(coding_.data(), coding_.size()) +
                            " is not supported: send the body with a Content-Length");
        } else {
            chunked_ = true;
            state_ = State::Body;
        }
        return;
    }
    // Judged from the declared length, so an oversized body is refused before it has arrived.
    if (hasLength_ && length_ > limits_.body) {
        refuse(413, "the body of " + std::to_string(length_) + " bytes is larger than the limit of " +
                        std::to_string(limits_.body) + " bytes");
        return;
    }
    // A missing or zero length means no body, and the request ends with its head.
    state_ = hasLength_ && length_ > 0 ? State::Body : State::Whole;
    if (state_ == State::Whole) end_ = headEnd_;
}

// Walks as many complete pieces as have arrived. at_ moves only past a whole size line, trailer
// line or chunk, so a return for lack of bytes resumes at the same piece on the next call.
void RequestFraming::read_chunks(const char* text, std::size_t size) {
    // The framing that a body of the limit's size may decently take: a few
    // chunks, not thousands of one byte each.
    const std::size_t framingLimit = limits_.body + 4096;
    while (state_ == State::Body) {
        if (chunk_ == Chunk::Data) {
            // Waits for the chunk's data and the CR LF after it together.
            if (size - at_ < chunkLeft_ + 2) return;
            at_ += static_cast<std::size_t>(chunkLeft_);
            if (text[at_] != '\r' || text[at_ + 1] != '\n') {
                refuse(400, "a chunk of the body does not end with CR LF");
                return;
            }
            at_ += 2;
            chunk_ = Chunk::Size;
            continue;
        }
        // With a body limit of 2000 the allowance is 6096. One-byte chunks sent as "1", CR LF, the
        // byte, CR LF carry 5 bytes of framing each, so the 1220th brings 6100 and is refused.
        if (at_ - headEnd_ > decoded_ + framingLimit) {
            refuse(413, "the body's chunked framing is larger than " + std::to_string(framingLimit) + " bytes");
            return;
        }
        const std::size_t end = line_end(text, size, at_, chunk_ == Chunk::Size ? 256 : limits_.fieldLine,
                                         chunk_ == Chunk::Size ? 400 : 431,
                                         chunk_ == Chunk::Size ? "a chunk's size line" : "a trailer field");
        if (end == 0) return;
        const char* line = text + at_;
        const std::size_t length = end - at_ - 2;
        at_ = end;
        if (chunk_ == Chunk::Trailer) {
            // The empty line after the trailer fields ends the request; without any trailer fields
            // it directly follows the zero chunk's size line.
            if (length == 0) {
                end_ = at_;
                state_ = State::Whole;
                return;
            }
            // Added up over all trailer lines, as each line alone may be within its own limit.
            trailerBytes_ += length + 2;
            if (trailerBytes_ > limits_.headBytes) {
                refuse(431, "the body's trailer is larger than " + std::to_string(limits_.headBytes) + " bytes");
                return;
            }
            field_line(text, static_cast<std::size_t>(line - text), length, true);
            continue;
        }
        // HEX [; extension]
        std::size_t i = 0;
        std::uint64_t value = 0;
        bool tooLarge = false;
        // With a limit of 1000, "3E9" gives 3, 62, then 1001, which is too large. Further digits
        // are still read, so a malformed size gets 400 rather than 413.
        for (; i < length && hex_digit(line[i]) >= 0; ++i) {
            value = value * 16 + static_cast<std::uint64_t>(hex_digit(line[i]));
            if (value > limits_.body) tooLarge = true;
            if (tooLarge) value = limits_.body + 1;  // no further, so that it cannot wrap
        }
        if (i == 0 || (i < length && line[i] != ';' && line[i] != ' ' && line[i] != '\t')) {
            refuse(400, "the chunk size " + quoted(line, length) + " is not a hexadecimal number");
            return;
        }
        // The second test covers chunks that fit singly: 600 and then 500 against a limit of 1000
        // make 1100.
        if (tooLarge || decoded_ + value > limits_.body) {
            refuse(413, "the body is larger than the limit of " + std::to_string(limits_.body) + " bytes");
            return;
        }
        decoded_ += value;
        chunkLeft_ = value;
        // A size of zero marks the last chunk, which has no data of its own; trailer lines follow.
        chunk_ = value == 0 ? Chunk::Trailer : Chunk::Data;
    }
}

// May be called again after each arrival of bytes. Once the request is whole or refused, neither
// branch runs and the same state is returned.
RequestFraming::State RequestFraming::read(const char* text, std::size_t size) {
    while (state_ == State::Head) {
        const bool first = lines_ == 0;
        const std::size_t end = line_end(text, size, at_, first ? limits_.requestLine : limits_.fieldLine,
                                         first ? 414 : 431, first ? "the request line" : "a header field");
        if (state_ == State::Refused) return state_;
        if (end == 0) {
            // Catches a head that is over the limit while its current line is still unfinished;
            // the test below does so for a finished line.
            if (size > limits_.headBytes) {
                refuse(431, "the request's head is larger than " + std::to_string(limits_.headBytes) + " bytes");
            }
            return state_;
        }
        if (end > limits_.headBytes) {
            return refuse(431,
                          "the request's head is larger than " + std::to_string(limits_.headBytes) + " bytes");
        }
        const std::size_t from = at_;
        at_ = end;
        // An empty line ends the head only after a request line. As the very first line it goes to
        // head_line() and is refused.
        if (end - from == 2 && !first) {
            head_done();
        } else {
            head_line(text, from, end - from - 2);
        }
    }
    if (state_ == State::Body) {
        if (chunked_) {
            read_chunks(text, size);
        } else if (size - headEnd_ >= length_) {
            // Bytes beyond the declared length may already be in the text; end_ marks where this
            // request stops.
            end_ = headEnd_ + static_cast<std::size_t>(length_);
            state_ = State::Whole;
        }
    }
    return state_;
}

}  // namespace live
