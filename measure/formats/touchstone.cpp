/*
 * Writes sweeps as Touchstone text, touchstone_text for a measured S21 and touchstone_s1p_text for
 * a measured S11. Both write the caller's comments, their own notes, the option line and then a
 * row per point, with a comment line in place of a point whose value is NaN. The number pairs go
 * through shared helpers, so both kinds of file format their values alike. Neither function checks
 * that the frequencies rise; touchstone_order_problem is the separate test for that.
 */
#include "measure/formats/touchstone.h"

#include <cmath>

#include "measure/plans/frequency_text.h"
#include "measure/formats/file_numbers.h"
#include "measure/plans/synthesised_frequency.h"

namespace measure {
namespace {

constexpr double kPi = 3.14159265358979323846;
// What the instrument resolves of a value, and no binary noise beyond it.
constexpr int kSignificantDigits = 9;

// A zero S-parameter in each format.
const char* zero_pair(TouchstoneFormat format) {
    // The logarithm of zero is minus infinity, which a row cannot hold, so DB gets -300, a
    // magnitude of 1e-15. The leading space separates the pair from what is already on the row.
    return format == TouchstoneFormat::Db ? " -300 0" : " 0 0";
}

// A value given in dB and degrees as a pair in `format`, each number to
// kSignificantDigits.
void append_pair(std::string* out, double db, double degrees, TouchstoneFormat format) {
    // DB passes both numbers through, MA replaces only the first, and RI replaces both. So -20 dB
    // at 60 degrees is written as "-20 60", "0.1 60" or "0.05 0.0866025404".
    double first = db, second = degrees;
    if (format != TouchstoneFormat::Db) {
        const double magnitude = std::pow(10.0, db / 20.0);
        first = magnitude;
        if (format == TouchstoneFormat::Ri) {
            const double radians = degrees * kPi / 180.0;
            first = magnitude * std::cos(radians);
            second = magnitude * std::sin(radians);
        }
    }
    out->push_back(' ');
    append_significant(out, first, kSignificantDigits);
    out->push_back(' ');
    append_significant(out, second, kSignificantDigits);
}

void append_s21(std::string* out, const Trace& trace, std::size_t index, TouchstoneFormat format) {
    append_pair(out, trace.s21Db[index], trace.s21Deg[index], format);
}

// A complex value as a pair; zero in DB as -300 dB.
void append_complex(std::string* out, std::complex<double> value, TouchstoneFormat format) {
    // RI takes no logarithm, so a zero needs no special case on this path.
    if (format == TouchstoneFormat::Ri) {
        out->push_back(' ');
        append_significant(out, value.real(), kSignificantDigits);
        out->push_back(' ');
        append_significant(out, value.imag(), kSignificantDigits);
        return;
    }
    const double magnitude = std::abs(value);
    // Without this return append_pair would be given minus infinity as the dB value.
    if (magnitude == 0.0) {
        *out += zero_pair(format);
        return;
    }
    // MA also travels through dB here, and append_pair turns it back into a magnitude: 0.5 becomes
    // about -6.02 dB and then 0.5 again.
    append_pair(out, 20.0 * std::log10(magnitude), std::arg(value) * 180.0 / kPi, format);
}

std::string option_line(TouchstoneFormat format, double referenceOhm = 50.0) {
    // Indexed by the enum's value, so the order must stay that of TouchstoneFormat: Db, Ma, Ri.
    static const char* const kOptionFormats[] = {"DB", "MA", "RI"};
    std::string line = std::string("# HZ S ") + kOptionFormats[static_cast<int>(format)] + " R ";
    append_exact(&line, referenceOhm);
    return line + "\n";
}

// The rows' frequencies are the planned ones, whole hertz, which files of
// other instruments of the same plan line up with.
std::string frequency_comment(const Trace& trace) {
    std::string text = "! Frequencies are the planned ones; the synthesisers made each within ";
    append_fixed(&text, largest_frequency_offset_hz(trace.plannedHz, trace.synthesisedHz), 3);
    return text + " Hz of its plan (the CSV lists both).\n";
}

void append_left_out(std::string* text, std::uint32_t plannedHz, const std::string& why) {
    *text += "! ";
    append_integer(text, plannedHz);
    *text += " Hz left out: " + why + "\n";
}

}  // namespace

std::string touchstone_order_problem(const std::vector<std::uint32_t>& frequencyHz) {
    for (std::size_t i = 1; i < frequencyHz.size(); ++i) {
        // A repeated frequency counts as a problem too. Messages number points from 1, so for 100,
        // 200, 200 the loop stops at i = 2 and names points 2 and 3. A list of no or one frequency
        // passes.
        if (frequencyHz[i] > frequencyHz[i - 1]) continue;
        return "a Touchstone file needs rising frequencies, and points " + std::to_string(i) + " and " +
               std::to_string(i + 1) + " (" + format_frequency(frequencyHz[i - 1]) + " and " +
               format_frequency(frequencyHz[i]) + ") do not rise: list the frequencies from the lowest to the highest";
    }
    return "";
}

const char* touchstone_format_name(TouchstoneFormat format) {
    switch (format) {
        case TouchstoneFormat::Ma: return "ma";
        case TouchstoneFormat::Ri: return "ri";
        // Db leaves the switch for the return below, which also gives a value outside the
        // enumerators a name.
        case TouchstoneFormat::Db: break;
    }
    return "db";
}

// Compares with touchstone_format_name, so each spelling is kept in one place. The match is exact:
// "DB" is refused, and *format is then left as it was.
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
    std::string text;
    for (const std::string& comment : comments) text += "! " + comment + "\n";
    text += "! S21 is measured. S11, S12 and S22 were not measured and are written as zero";
    text += format == TouchstoneFormat::Db ? " (-300 dB).\n" : ".\n";
    text += frequency_comment(trace);
    text += "! Columns: Hz, S11, S21, S12, S22.\n";
    text += option_line(format);
    const char* zero = zero_pair(format);
    // An estimate of 80 bytes a row to save regrowing the string; longer rows still fit, as
    // appending grows it.
    text.reserve(text.size() + trace.plannedHz.size() * 80);
    // s21Db and s21Deg are indexed by the planned frequencies, so both must be at least as long as
    // plannedHz.
    for (std::size_t i = 0; i < trace.plannedHz.size(); ++i) {
        if (std::isnan(trace.s21Db[i]) || std::isnan(trace.s21Deg[i])) {
            append_left_out(&text, trace.plannedHz[i], missing_reason(trace, i));
            continue;
        }
        append_integer(&text, trace.plannedHz[i]);
        // One zero pair goes before S21 and two after it, which gives the order S11, S21, S12, S22
        // that the columns comment announces.
        text += zero;
        append_s21(&text, trace, i, format);
        text += zero;
        text += zero;
        text += '\n';
    }
    return text;
}

std::string touchstone_s1p_text(const Trace& trace, const std::vector<std::complex<double>>& s11,
                                TouchstoneFormat format, const std::vector<std::string>& comments,
                                double referenceOhm) {
    std::string text;
    for (const std::string& comment : comments) text += "! " + comment + "\n";
    text += "! S11 is measured.\n";
    text += frequency_comment(trace);
    text += "! Columns: Hz, S11.\n";
    text += option_line(format, referenceOhm);
    text.reserve(text.size() + s11.size() * 50);
    // Stops at the end of the shorter list, so neither is read past its end.
    for (std::size_t i = 0; i < trace.plannedHz.size() && i < s11.size(); ++i) {
        if (std::isnan(s11[i].real()) || std::isnan(s11[i].imag())) {
            // missing_reason is given the trace and not s11, so it can come back empty for a point
            // whose S11 is NaN. The fixed text then keeps the comment from ending without a
            // reason.
            const std::string missing = missing_reason(trace, i);
            append_left_out(&text, trace.plannedHz[i], missing.empty() ? std::string("no S11 there") : missing);
            continue;
        }
        append_integer(&text, trace.plannedHz[i]);
        append_complex(&text, s11[i], format);
        text += '\n';
    }
    return text;
}

}  // namespace measure
