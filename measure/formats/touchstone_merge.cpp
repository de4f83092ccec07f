/*
 * Joins two parsed files into the text of one two-port file, S11 from the reflection data and S21
 * from the transmission data. Port counts, numbers of points and then each frequency are compared
 * before a row is written. The text is built in a local and moved out at the end, so a refusal
 * leaves *text alone. Values are written with append_exact, without the nine-digit rounding of a
 * sweep's own file.
 */
#include "measure/formats/touchstone_merge.h"

#include <cmath>
#include <complex>
#include <cstdio>

#include "measure/formats/file_numbers.h"

namespace measure {
namespace {

constexpr double kPi = 3.14159265358979323846;

void append_value(std::string* out, std::complex<double> value, TouchstoneFormat format) {
    double first = value.real(), second = value.imag();
    if (format != TouchstoneFormat::Ri) {
        // Zero is caught for both the angle and the logarithm, giving "0 0" in MA and "-300 0" in
        // DB. A value of 0.1i is written as "0.1 90" in MA and "-20 90" in DB.
        const double magnitude = std::abs(value);
        second = magnitude == 0.0 ? 0.0 : std::arg(value) * 180.0 / kPi;
        first = format == TouchstoneFormat::Ma ? magnitude : (magnitude == 0.0 ? -300.0 : 20.0 * std::log10(magnitude));
    }
    out->push_back(' ');
    append_exact(out, first);
    out->push_back(' ');
    append_exact(out, second);
}

// Twelve digits let a message show a small difference: 1000000000.25 Hz does not print as
// 1000000000 Hz.
std::string hertz_text(double hertz) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.12g Hz", hertz);
    return buffer;
}

}  // namespace

bool merged_touchstone_text(const NetworkData& reflection, const NetworkData& transmission,
                            TouchstoneFormat format, const std::vector<std::string>& comments, std::string* text,
                            std::string* why) {
    if (reflection.ports != 1 || transmission.ports != 2) {
        *why = "a merge takes a reflection sweep's one-port file and a transmission sweep's two-port file";
        return false;
    }
    const std::size_t n = reflection.frequencyHz.size();
    if (n != transmission.frequencyHz.size()) {
        *why = "the sweeps are on different plans: the reflection file holds " + std::to_string(n) +
               " frequencies, the transmission file " + std::to_string(transmission.frequencyHz.size());
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        // There is no tolerance: 1000000 and 1000000.5 hertz count as different plans. Rows are
        // paired by index alone below, so this equality is what puts both values at the same
        // frequency.
        if (reflection.frequencyHz[i] != transmission.frequencyHz[i]) {
            *why = "the sweeps are on different plans: point " + std::to_string(i + 1) + " is at " +
                   hertz_text(reflection.frequencyHz[i]) + " in the reflection file and at " +
                   hertz_text(transmission.frequencyHz[i]) + " in the transmission file";
            return false;
        }
    }
    std::string made;
    for (const std::string& comment : comments) made += "! " + comment + "\n";
    made += "! S11 is from a reflection sweep, S21 from a transmission sweep on the same plan. S12 and S22 were "
            "not measured and are written as zero";
    made += format == TouchstoneFormat::Db ? " (-300 dB).\n" : ".\n";
    made += "! Columns: Hz, S11, S21, S12, S22.\n";
    // Indexed by the enum's value, so the names must keep the order Db, Ma, Ri.
    static const char* const kFormats[] = {"DB", "MA", "RI"};
    // R is 50 whatever the two files gave, because read_touchstone_text has already converted
    // their values to 50 ohms.
    made += std::string("# HZ S ") + kFormats[static_cast<int>(format)] + " R 50\n";
    for (std::size_t i = 0; i < n; ++i) {
        append_exact(&made, reflection.frequencyHz[i]);
        append_value(&made, reflection.s11[i], format);
        append_value(&made, transmission.s21[i], format);
        // S12 and S22 go through append_value as complex zeros, so they take the form of a zero in
        // the chosen format.
        append_value(&made, 0.0, format);
        append_value(&made, 0.0, format);
        made += '\n';
    }
    *text = std::move(made);
    return true;
}

}  // namespace measure
