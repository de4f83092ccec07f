/*
 * Writes a trace as the text of a two-port Touchstone file and maps the number formats to and from
 * their names. touchstone_text puts the comments first, then the option line, then a row for each
 * frequency, with the measured S21 set between zeros for the other three parameters. A point
 * without a level or phase becomes a comment line in place of a row.
 */
#include "measure/touchstone.h"

#include <cmath>

#include "measure/number_format.h"

namespace measure {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A zero S-parameter in each format.
const char* zero_pair(TouchstoneFormat format) {
    // Zero has no finite value in dB, so -300 dB, a magnitude of 1e-15, stands in for it.
    return format == TouchstoneFormat::Db ? " -300 0" : " 0 0";
}

// S21 at the point, each number the shortest that reads back the same.
void append_s21(std::string* out, const Trace& trace, std::size_t index, TouchstoneFormat format) {
    const double db = trace.s21Db[index], degrees = trace.s21Deg[index];
    double first = db, second = degrees;
    if (format != TouchstoneFormat::Db) {
        // In MA format the degrees stay as the second number, while RI replaces both: -20 dB at 90
        // degrees is a magnitude of 0.1, written as about 0 and 0.1.
        const double magnitude = std::pow(10.0, db / 20.0);
        first = magnitude;
        if (format == TouchstoneFormat::Ri) {
            const double radians = degrees * kPi / 180.0;
            first = magnitude * std::cos(radians);
            second = magnitude * std::sin(radians);
        }
    }
    out->push_back(' ');
    append_exact(out, first);
    out->push_back(' ');
    append_exact(out, second);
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
    // Matching against touchstone_format_name keeps the two directions in step. The comparison is
    // case-sensitive, and *format is left alone when nothing matches.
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
    // Indexed by the numeric value of the format, so the order here must follow the order of the
    // enumerators.
    static const char* const kOptionFormats[] = {"DB", "MA", "RI"};
    std::string text;
    // Each comment gets a single "!", so it must not contain line breaks: text after one would be
    // read as data.
    for (const std::string& comment : comments) text += "! " + comment + "\n";
    text += "! S21 is measured. S11, S12 and S22 were not measured and are written as zero";
    text += format == TouchstoneFormat::Db ? " (-300 dB).\n" : ".\n";
    text += "! Columns: Hz, S11, S21, S12, S22.\n";
    text += std::string("# HZ S ") + kOptionFormats[static_cast<int>(format)] + " R 50\n";
    const char* zero = zero_pair(format);
    // About 80 characters a row is an estimate that saves reallocations, not a limit.
    text.reserve(text.size() + trace.frequencyHz.size() * 80);
    for (std::size_t i = 0; i < trace.frequencyHz.size(); ++i) {
        // NaN must not reach the data rows, where a reader expects numbers. The comment line keeps
        // the gap and its reason visible.
        if (std::isnan(trace.s21Db[i]) || std::isnan(trace.s21Deg[i])) {
            text += "! " + std::to_string(trace.frequencyHz[i]) + " Hz left out: " +
                    missing_reason(trace, i) + "\n";
            continue;
        }
        append_integer(&text, trace.frequencyHz[i]);
        text += zero;
        append_s21(&text, trace, i, format);
        text += zero;
        text += zero;
        text += '\n';
    }
    return text;
}

}  // namespace measure
