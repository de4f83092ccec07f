// Touchstone files (version 1.1) of a two-port sweep.
//
// The option line is "# HZ S <format> R 50": frequencies in hertz, then at
// each frequency S11, S21, S12, S22 as pairs in the format (DB: dB and
// degrees; MA: magnitude and degrees; RI: real and imaginary part). The
// frequencies are the planned ones, in whole hertz (a comment gives the
// largest distance of a synthesised frequency from its plan); the values
// have 9 significant digits. Only
// S21 is measured: S11, S12 and S22 are written as zero (in DB a magnitude
// of -300 dB, which reads back as zero) and a comment says so. A point
// without a whole S21 (a converter out of its range) has no value a file
// could hold: it is left out, with a comment in its place.
#ifndef OSTREL_MEASURE_TOUCHSTONE_H
#define OSTREL_MEASURE_TOUCHSTONE_H

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "measure/traces/trace.h"

namespace measure {

enum class TouchstoneFormat { Db, Ma, Ri };

// "db", "ma", "ri".
const char* touchstone_format_name(TouchstoneFormat format);
bool touchstone_format_from_name(const std::string& name, TouchstoneFormat* format);

// A Touchstone file lists its frequencies rising from line to line. Empty
// when `frequencyHz` (a plan's planned frequencies) does; otherwise why not,
// naming the first pair of points that does not rise.
std::string touchstone_order_problem(const std::vector<std::uint32_t>& frequencyHz);

// The file's text. `comments` are written first, each as a '!' line.
std::string touchstone_text(const Trace& trace, TouchstoneFormat format,
                            const std::vector<std::string>& comments);

// The one-port file (.s1p) of a reflection sweep: the same option line,
// then at each frequency S11 as one pair, `s11[i]` at the trace's
// frequency i. A point without a whole S11 is left out with a comment, as
// above; an S11 of zero is written in DB as -300 dB. `referenceOhm` is the
// impedance S11 is referred to: the option line's R.
std::string touchstone_s1p_text(const Trace& trace, const std::vector<std::complex<double>>& s11,
                                TouchstoneFormat format, const std::vector<std::string>& comments,
                                double referenceOhm = 50.0);

}  // namespace measure

#endif
