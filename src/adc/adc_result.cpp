// OstrelGetADCResult: takes the held reply (or waits for one), hands back
// its result words cut to the leading bits asked for, empties the reply
// cache and starts the next conversion.
#include "adc/adc_start.h"
#include "link/clock.h"
#include "link/device_link.h"
#include "link/record.h"
#include "link/reply_wait.h"
#include "protocol/frames.h"

namespace {

constexpr std::int32_t kNarrowestWidth = 6;
constexpr std::int32_t kWidestWidth = 32;

constexpr std::int32_t clamped_bit_width(std::int32_t bitWidth) {
    return bitWidth < kNarrowestWidth ? kNarrowestWidth
           : bitWidth > kWidestWidth  ? kWidestWidth
                                      : bitWidth;
}

// The top `width` bits set; width is already clamped to 6..32.
constexpr std::uint32_t leading_bits_mask(std::int32_t width) {
    return ~std::uint32_t{0} << (kWidestWidth - width);
}

static_assert(leading_bits_mask(6) == 0xFC000000u, "mask");
static_assert(leading_bits_mask(24) == 0xFFFFFF00u, "mask");
static_assert(leading_bits_mask(27) == 0xFFFFFFE0u, "mask");
static_assert(leading_bits_mask(32) == 0xFFFFFFFFu, "mask");

}  // namespace

extern "C" OSTREL_API int32_t OSTREL_CALL OstrelGetADCResult(
    VNADeviceHelper* handle, uint32_t timeout, uint32_t* firstResult, int32_t bitWidth,
    int32_t* bitWidthUsed, uint32_t, uint32_t restartDelay, uint32_t* timeStamp,
    int32_t selector, uint32_t* secondResult) {
    VNADeviceHelper* record = ostrel::checked_record(handle);
    if (record == nullptr) return OSTREL_BAD_HANDLE;

    const bool restart = timeStamp != OSTREL_NO_RESTART;
    if (!record->replyValid) {
        if (!ostrel::device_usable(record)) return OSTREL_DEVICE_ERROR;
        // The moment the wait begins; what a failed wait leaves behind.
        if (restart && timeStamp != nullptr) *timeStamp = ostrel::clock_read();
        const int32_t waited = ostrel::reply_wait(record, timeout, ostrel::WaitKind::Ordinary);
        if (waited != OSTREL_OK) return waited;
    }

    const std::int32_t width = clamped_bit_width(bitWidth);
    const std::uint32_t mask = leading_bits_mask(width);
    const _VNA_RXBUFFER* reply = &record->reply;
    if (firstResult != nullptr) *firstResult = ostrel::reply_first_word(reply) & mask;
    if (selector == OSTREL_ADC_BOTH) {
        // The reply stays held, so the next call can take its first word.
        if (ostrel::reply_word_count(reply) < 2) return OSTREL_BAD_SELECTOR;
        if (secondResult != nullptr) *secondResult = ostrel::reply_second_word(reply) & mask;
    }
    if (bitWidthUsed != nullptr) *bitWidthUsed = width;
    record->replyValid = 0;

    if (restart) {
        // The restart's outcome does not change this call's result. Its own
        // time stamp would be overwritten at once, so it is not asked for:
        // the location gets one reading, taken after the restart returned.
        ostrel::adc_start(record, restartDelay, nullptr, selector);
        if (timeStamp != nullptr) *timeStamp = ostrel::clock_read();
    }
    return OSTREL_OK;
}
