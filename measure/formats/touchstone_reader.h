// Reading Touchstone files: version 1.x (an option line, then records) and
// version 2.0 (keywords in brackets), one or two ports.
//
// Version 1.x: '!' starts a comment anywhere; the first option line
// "# <unit> <parameter> <format> R <ohms>" (fields in any order and case,
// defaults GHZ S MA R 50; later option lines are ignored) says how the
// records read: a frequency in HZ, KHZ, MHZ or GHZ, then 2 * ports^2
// numbers as pairs in DB (dB, degrees), MA (magnitude, degrees) or RI
// (real, imaginary), two-port pairs in the order 11, 21, 12, 22. A record
// may run over several lines. S, Y and Z parameters are read; Y and Z are
// normalised to R in version 1.x. A two-port file may end with noise
// parameters, which start where the frequency stops rising: they are
// skipped.
//
// Version 2.0 (the first keyword [Version] 2.0): [Number of Ports],
// [Two-Port Data Order] 12_21 or 21_12, [Number of Frequencies],
// [Reference] (one resistance a port, all the same here), [Matrix Format]
// Full, Lower or Upper, [Network Data], [Noise Data] (skipped) and [End];
// [Begin Information] ... [End Information] is skipped. Y and Z are in
// siemens and ohms there.
//
// What is read is S at 50 ohms: S in another reference is renormalised,
// Y and Z are converted. Errors name the line.
#ifndef OSTREL_MEASURE_TOUCHSTONE_READER_H
#define OSTREL_MEASURE_TOUCHSTONE_READER_H

#include <complex>
#include <cstddef>
#include <string>
#include <vector>

namespace measure {

// The largest Touchstone or CSV text the readers take.
constexpr std::size_t kMaxReadFileBytes = 64u * 1024u * 1024u;
// The most frequencies a file may hold.
constexpr std::size_t kMaxReadPoints = 1000000;

struct NetworkData {
    int ports = 0;                         // 1 or 2
    double fileReferenceOhms = 50.0;       // the file's R; the values below are at 50 ohms
    std::vector<double> frequencyHz;       // rising
    std::vector<std::complex<double>> s11; // at each frequency
    std::vector<std::complex<double>> s21; // two-port files only, as the next two
    std::vector<std::complex<double>> s12;
    std::vector<std::complex<double>> s22;
    std::vector<std::string> comments;     // without the '!', in the file's order
};

// The number of ports a file name says: 1 for ".s1p", 2 for ".s2p" (any
// case); 0 otherwise.
int touchstone_ports_of_name(const std::string& fileName);

// Reads `text` as a file of `ports` ports (1 or 2; a version 2.0 file's
// [Number of Ports] must agree). False, with *why naming the line, for text
// that breaks the format or holds what does not convert to S.
bool read_touchstone_text(const std::string& text, int ports, NetworkData* data, std::string* why);

}  // namespace measure

#endif
