// How the C interface's functions refuse: the reason copied into the
// caller's buffer (cut to fit, always terminated), and -1.
#ifndef OSTREL_MEASURE_C_API_REFUSAL_H
#define OSTREL_MEASURE_C_API_REFUSAL_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

inline std::int32_t refuse(char* why, std::size_t whySize, const std::string& reason) {
    if (why != nullptr && whySize > 0) {
        const std::size_t n = reason.size() < whySize - 1 ? reason.size() : whySize - 1;
        std::memcpy(why, reason.data(), n);
        why[n] = '\0';
    }
    return -1;
}

#endif
