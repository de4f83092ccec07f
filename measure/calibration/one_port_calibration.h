// The three-term error model of a reflection measurement, and the open,
// short and load calibration that finds its terms.
//
// Between the detectors and the reference plane (where the device under
// test is connected) a bridge and its cable turn the device's reflection
// coefficient G into the reading
//
//   m = directivity + tracking G / (1 - sourceMatch G)
//
// The three terms are complex and differ with frequency. Measuring three
// known standards at a frequency gives three such equations; written as
//
//   m = e00 + (G m) e11 - G (e00 e11 - e01)
//
// (e00 directivity, e11 source match, e01 tracking) they are linear in
// e00, e11 and e00 e11 - e01, and are solved as a 3 by 3 system. The terms
// then turn any reading back into the device's own reflection:
//
//   G = (m - e00) / (e01 + e11 (m - e00))
#ifndef OSTREL_MEASURE_ONE_PORT_CALIBRATION_H
#define OSTREL_MEASURE_ONE_PORT_CALIBRATION_H

#include <complex>
#include <string>
#include <vector>

namespace measure {

using Complex = std::complex<double>;

struct OnePortErrorTerms {
    Complex directivity;
    Complex sourceMatch;
    Complex tracking;
};

// One value per reflection standard: what each really reflects, or what
// each read at one frequency.
struct ReflectionStandards {
    Complex open{1.0, 0.0};
    Complex shorted{-1.0, 0.0};
    Complex load{0.0, 0.0};
};

// The reading the terms give for a device that reflects `actual`.
Complex raw_reflection(const OnePortErrorTerms& terms, Complex actual);

// The device's reflection for a reading `measured`.
Complex corrected_reflection(const OnePortErrorTerms& terms, Complex measured);

// The terms at one frequency from the standards' readings and what they
// really reflect (ideal unless given). Empty when solved; otherwise why
// not: a reading that is not a number (out of the detectors' range), two
// standards that read alike, or readings no error box can give.
std::string solve_one_port_terms(const ReflectionStandards& readings, OnePortErrorTerms* terms,
                                 const ReflectionStandards& actual = ReflectionStandards{});

// The terms at every frequency of a sweep: readings[i] were measured at
// frequenciesHz[i]. Empty when every frequency was solved, otherwise the
// first that was not, e.g. "at 12500000 Hz the open and the short read
// alike", and `terms` is left empty.
std::string solve_one_port_calibration(const std::vector<double>& frequenciesHz,
                                       const std::vector<ReflectionStandards>& readings,
                                       std::vector<OnePortErrorTerms>* terms,
                                       const ReflectionStandards& actual = ReflectionStandards{});

}  // namespace measure

#endif
