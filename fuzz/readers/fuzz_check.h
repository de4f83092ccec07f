// What every reader's fuzz target checks beside the sanitizers: an answer
// that says why, in a message of bounded size. A violation aborts, which
// the fuzzer reports with the input that caused it.
#ifndef OSTREL_FUZZ_READERS_FUZZ_CHECK_H
#define OSTREL_FUZZ_READERS_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ostrel_fuzz {

// The longest reason a refusal may give: enough for a sentence that names
// the line and quotes a value, never a whole hostile input.
constexpr std::size_t kLongestReason = 1000;

[[noreturn]] inline void violated(const char* what, const std::string& detail) {
    std::fprintf(stderr, "invariant violated: %s: %.300s\n", what, detail.c_str());
    std::abort();
}

// A refusal says why, and never echoes a whole hostile input back.
inline void check_refusal(bool accepted, const std::string& why, std::size_t longest) {
    if (accepted) return;
    if (why.empty()) violated("refused without a reason", why);
    if (why.size() > longest) violated("reason too long", why);
}

}  // namespace ostrel_fuzz

#endif
