#include "measure/touchstone.h"

#include <cmath>

#include "measure/number_format.h"

namespace measure {
namespace {

constexpr int kDigits = 12;
constexpr double kPi = 3.14159265358979323846;

// A zero S-parameter in each format.
const char* zero_pair(TouchstoneFormat format) {
    return format == TouchstoneFormat::Db ? " -300 0" : " 0 0";
}

std::string s21_pair(const Trace& trace, std::size_t index, TouchstoneFormat format) {
    const double db = trace.s21Db[index], degrees = trace.s21Deg[index];
    switch (format) {
        case TouchstoneFormat::Db: break;
        case TouchstoneFormat::Ma:
            return " " + significant_number(std::pow(10.0, db / 20.0), kDigits) + " " +
                   significant_number(degrees, kDigits);
        case TouchstoneFormat::Ri: {
            const double magnitude = std::pow(10.0, db / 20.0);
            const double radians = degrees * kPi / 180.0;
            return " " + significant_number(magnitude * std::cos(radians), kDigits) + " " +
                   significant_number(magnitude * std::sin(radians), kDigits);
        }
    }
    return " " + significant_number(db, kDigits) + " " + significant_number(degrees, kDigits);
}

}  // namespace

const char* touchstone_format_name(TouchstoneFormat format) {
    switch (format) {
        case TouchstoneFormat::Ma: return "ma";
        case TouchstoneFormat::Ri: return "ri";
        case TouchstoneFormat::Db: break;
    }
    return "db";
}

bool touchstone_format_from_name(const std::string& name, TouchstoneFormat* format) {
    for (const TouchstoneFormat candidate : {TouchstoneFormat::Db, TouchstoneFormat::Ma, TouchstoneFormat::Ri}) {
        if (name == touchstone_format_name(candidate)) {
            *format = candidate;
            return true;
        }
    }
    return false;
}

std::string touchstone_text(const Trace& trace, TouchstoneFormat format,
                            const std::vector<std::string>& comments) {
    static const char* const kOptionFormats[] = {"DB", "MA", "RI"};
    std::string text;
    for (const std::string& comment : comments) text += "! " + comment + "\n";
    text += "! S21 is measured. S11, S12 and S22 were not measured and are written as zero";
    text += format == TouchstoneFormat::Db ? " (-300 dB).\n" : ".\n";
    text += "! Columns: Hz, S11, S21, S12, S22.\n";
    text += std::string("# HZ S ") + kOptionFormats[static_cast<int>(format)] + " R 50\n";
    const char* zero = zero_pair(format);
    for (std::size_t i = 0; i < trace.frequencyHz.size(); ++i) {
        const std::string frequency = std::to_string(trace.frequencyHz[i]);
        const std::string missing = missing_reason(trace, i);
        if (!missing.empty()) {
            text += "! " + frequency + " Hz left out: " + missing + "\n";
            continue;
        }
        text += frequency + zero + s21_pair(trace, i, format) + zero + zero + "\n";
    }
    return text;
}

}  // namespace measure
