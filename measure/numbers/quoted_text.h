// A value from outside, quoted for a message: whatever its bytes, the
// message stays one readable line of bounded length.
#ifndef OSTREL_MEASURE_QUOTED_TEXT_H
#define OSTREL_MEASURE_QUOTED_TEXT_H

#include <string>
#include <string_view>

namespace measure {

// The longest part of a value shown, in characters.
constexpr std::size_t kQuotedCharacters = 120;

// `text` in single quotes, with control bytes, backslashes, bytes that are
// not UTF-8 and a byte-order mark shown escaped (\n, \t, \r, \0, \\,
// \xNN, \uFEFF), so that nothing in it is invisible or cuts the message
// short. A value longer than kQuotedCharacters is cut there, with its
// whole length given: "'1M1M1M...' (cut; 1048576 bytes)".
std::string quoted_value(std::string_view text);

}  // namespace measure

#endif
