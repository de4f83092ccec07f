// The little JSON the live view writes: strings quoted and escaped, numbers
// as text. The page's data is built from these pieces by concatenation.
#ifndef OSTREL_LIVE_JSON_TEXT_H
#define OSTREL_LIVE_JSON_TEXT_H

#include <string>
#include <vector>

namespace live {

// "text" with quotes, backslashes and control characters escaped.
std::string json_string(const std::string& text);

// [a,b,c] of values that are JSON already.
std::string json_array(const std::vector<std::string>& values);

// A double as JSON: the shortest text that reads back the same, or null
// when it is not finite.
std::string json_number(double value);

}  // namespace live

#endif
