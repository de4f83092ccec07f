// Numbers as people type them, one syntax for every program of the project
// (the sweep tool's options, the simulated instrument's settings):
//
//   [+|-] digits [. digits] [exponent | suffix]
//
// with an exponent e or E and a whole power of ten (1e7, 2.5E-3), or one
// suffix: p n u m (10^-12 .. 10^-3), k K M G T (10^3 .. 10^12). So 10M,
// 1.5k, 100p, 1u and 1e7 are all numbers; nothing may follow, not even a
// space (callers that allow a unit take it off first).
#ifndef OSTREL_MEASURE_NUMBER_TEXT_H
#define OSTREL_MEASURE_NUMBER_TEXT_H

#include <cstdint>
#include <string>

namespace measure {

// What a message shows after "is not a number": the forms allowed.
extern const char* const kNumberForms;

// False, with *why set ("is not a number (...)", "is too large"), when
// `text` is not a finite number; *value is then left alone.
bool parse_real(const std::string& text, double* value, std::string* why);

// The exact whole number `text` stands for (1.5k is 1500, 2e3 is 2000);
// false, with *why set, when it is not a number, not whole, negative or
// above `maximum`.
bool parse_whole(const std::string& text, std::uint64_t maximum, std::uint64_t* value,
                 std::string* why);

// A number for messages: "0.001", "1e+06", "4294967295" (%.10g).
std::string number_for_message(double value);

}  // namespace measure

#endif
