// libFuzzer target: where a request to the live view ends, fed as a hostile
// client sends it, in pieces whose sizes come from the input's first bytes.
// The framing must end Whole within what was sent, or Refused with a status
// and a reason, or wait for more; never read past what it was given.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "request_framing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t piece = 1 + data[0] % 64;
    live::RequestLimits limits;
    limits.body = 64 + data[1] * 16u;
    const std::string request(reinterpret_cast<const char*>(data + 2), size - 2);
    live::RequestFraming framing(limits);
    live::RequestFraming::State state = live::RequestFraming::State::Head;
    for (std::size_t sent = 0; sent < request.size();) {
        sent = std::min(request.size(), sent + piece);
        // A copy of exactly what was sent, so that AddressSanitizer sees any read beyond it.
        const std::string given = request.substr(0, sent);
        state = framing.read(given.data(), given.size());
        if (state == live::RequestFraming::State::Whole) {
            if (framing.size() == 0 || framing.size() > given.size()) {
                ostrel_fuzz::violated("a whole request beyond what was sent", given);
            }
            break;
        }
        if (state == live::RequestFraming::State::Refused) {
            const live::Refusal& refusal = framing.refusal();
            if (refusal.status < 400 || refusal.status > 599) {
                ostrel_fuzz::violated("a refusal without an error status", refusal.reason);
            }
            ostrel_fuzz::check_refusal(false, refusal.reason, ostrel_fuzz::kLongestReason);
            break;
        }
    }
    return 0;
}
