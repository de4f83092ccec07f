// Reads the fuzzer's input as a stream of choices. Past the end every read
// answers 0, so that a short input still makes a complete, bounded run.
#ifndef OSTREL_FUZZ_INPUT_READER_H
#define OSTREL_FUZZ_INPUT_READER_H

#include <cstddef>
#include <cstdint>

namespace ostrel_fuzz {

class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool exhausted() const { return position_ >= size_; }

    std::uint8_t byte() { return exhausted() ? 0 : data_[position_++]; }

    std::uint32_t word() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | byte();
        return value;
    }

    // Mostly the values where behaviour changes (delay and time-out bounds,
    // selectors, sign bits), sometimes any word.
    std::uint32_t telling_word() {
        static constexpr std::uint32_t kTelling[] = {
            0,          1,          2,          3,           4,          9,
            10,         999,        1000,       1001,        255999,     256000,
            300000,     0x20000000, 0x30000000, 0x7FFFFFFF,  0x80000000, 0xFFFFFFFF,
            0xFFFFFFFE, 5,          6,          24,          27,         32,
            33,         0xFFFFFFFB,
        };
        std::uint8_t choice = byte();
        if (choice < sizeof kTelling / sizeof kTelling[0]) return kTelling[choice];
        if (choice < 0xF0) return choice;
        return word();
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

}  // namespace ostrel_fuzz

#endif
