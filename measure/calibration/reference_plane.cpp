/*
 * Moves a corrected S11 or S21 value to another plane and, for S11, to another impedance.
 * reference_plane_problem decides whether the settings can be used; to_reference_plane does no
 * checks of its own, so the settings need to have passed first. It takes out delay and loss before
 * it renormalises, because the new impedance applies at the moved plane. The `reflection` flag
 * tells the two paths apart throughout.
 */
#include "measure/calibration/reference_plane.h"

#include <cmath>

#include "measure/formats/file_numbers.h"

namespace measure {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSystemOhm = 50.0;
constexpr double kLongestDelayNs = 1e6;
constexpr double kLargestLossDb = 100.0;

std::string out_of_range(const char* what, double value, double minimum, double maximum) {
    return std::string(what) + " " + exact_number(value) + " is not a number from " + exact_number(minimum) +
           " to " + exact_number(maximum);
}

}  // namespace

// The comparisons are exact, so even a tiny delay counts as a change.
bool is_plain_reference(const ReferencePlane& plane) {
    return plane.electricalDelayNs == 0.0 && plane.portExtensionNs == 0.0 && plane.portExtensionLossDb == 0.0 &&
           plane.referenceOhm == kSystemOhm;
}

std::string reference_plane_problem(const ReferencePlane& plane, bool reflection) {
    // Each range is tested as "not inside" because a NaN fails every comparison and is thereby
    // refused. A negative delay is allowed and turns the phase the other way.
    if (!(std::fabs(plane.electricalDelayNs) <= kLongestDelayNs)) {
        return out_of_range("the electrical delay (ns)", plane.electricalDelayNs, -kLongestDelayNs, kLongestDelayNs);
    }
    if (!(std::fabs(plane.portExtensionNs) <= kLongestDelayNs)) {
        return out_of_range("the port extension (ns)", plane.portExtensionNs, -kLongestDelayNs, kLongestDelayNs);
    }
    if (!(plane.portExtensionLossDb >= 0.0 && plane.portExtensionLossDb <= kLargestLossDb)) {
        return out_of_range("the port extension's loss (dB)", plane.portExtensionLossDb, 0.0, kLargestLossDb);
    }
    // The lower limit keeps R away from zero, where the numerator and denominator in
    // to_reference_plane would become the same.
    if (!(plane.referenceOhm >= 0.1 && plane.referenceOhm <= 1e6)) {
        return out_of_range("the reference impedance (ohm)", plane.referenceOhm, 0.1, 1e6);
    }
    if (!reflection && plane.referenceOhm != kSystemOhm) {
        return "a transmission sweep stays at 50 ohm: renormalising S21 needs the device's reflections, which "
               "it does not measure";
    }
    return "";
}

std::complex<double> to_reference_plane(const ReferencePlane& plane, bool reflection, double frequencyHz,
                                        std::complex<double> value) {
    // A reflected wave crosses the extension twice, a transmitted one once. The electrical delay
    // is not multiplied, as it applies to the result as given.
    const double ways = reflection ? 2.0 : 1.0;
    const double delayNs = plane.electricalDelayNs + ways * plane.portExtensionNs;
    // Divided by 20 because the value is an amplitude: a 3 dB extension on S11 gives 10^(6/20),
    // about 1.995.
    const double gain = std::pow(10.0, ways * plane.portExtensionLossDb / 20.0);
    std::complex<double> moved = value;
    // A 1 ns extension on S11 is a delay of 2 ns; at 250 MHz that is half a turn, so the value
    // changes sign. The positive angle cancels the phase lag of the cable.
    if (delayNs != 0.0 || gain != 1.0) moved *= std::polar(gain, 2.0 * kPi * frequencyHz * delayNs * 1e-9);
    if (!reflection || plane.referenceOhm == kSystemOhm) return moved;
    // Z = 50 (1 + G) / (1 - G), G' = (Z - R) / (Z + R), without dividing
    // by 1 - G (an open stays +1).
    const double r = plane.referenceOhm;
    // An open (G = 1) gives 100 / 100 = 1 for any R, and a 50 ohm device (G = 0) against 75 ohm
    // gives (50 - 75) / (50 + 75) = -0.2.
    const std::complex<double> numerator = kSystemOhm * (1.0 + moved) - r * (1.0 - moved);
    const std::complex<double> denominator = kSystemOhm * (1.0 + moved) + r * (1.0 - moved);
    return numerator / denominator;
}

std::vector<std::string> describe_reference_plane(const ReferencePlane& plane, bool reflection) {
    std::vector<std::string> lines;
    if (plane.electricalDelayNs != 0.0) {
        lines.push_back("electrical delay " + exact_number(plane.electricalDelayNs) + " ns taken out");
    }
    // The figures are given one way, as entered; the note in brackets tells the reader that S11
    // had them applied twice.
    if (plane.portExtensionNs != 0.0 || plane.portExtensionLossDb != 0.0) {
        lines.push_back("port extension " + exact_number(plane.portExtensionNs) + " ns, " +
                        exact_number(plane.portExtensionLossDb) + " dB one way" +
                        (reflection ? " (there and back on this path)" : ""));
    }
    // The same condition decides in to_reference_plane whether to renormalise, so the line appears
    // just when that step runs.
    if (reflection && plane.referenceOhm != kSystemOhm) {
        lines.push_back("S11 referred to " + exact_number(plane.referenceOhm) + " ohm");
    }
    return lines;
}

}  // namespace measure
