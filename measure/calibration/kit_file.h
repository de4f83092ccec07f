// The text file of a calibration kit (calibration_kit.h), line by line a
// key and its value; '#' starts a comment, every key is optional (an
// ideal value stands in for a missing one) and appears at most once:
//   ostrel-kit 1
//   name lab-kit-3                      one word
//   open_offset_delay_ps 29.2           the offset of the open ...
//   open_offset_loss_gohm_per_s 2.2
//   open_offset_z0_ohm 50
//   open_c0_ff 49.4                     C0 .. C3: fF, fF/GHz, fF/GHz^2, fF/GHz^3
//   open_c1_ff_per_ghz -310
//   open_c2_ff_per_ghz2 23
//   open_c3_ff_per_ghz3 -0.16
//   short_offset_delay_ps 31.8          ... of the short, the same three
//   short_l0_ph 2.1                     L0 .. L3: pH, pH/GHz, ...
//   short_l1_ph_per_ghz 0
//   short_l2_ph_per_ghz2 0
//   short_l3_ph_per_ghz3 0
//   load_offset_delay_ps 0              ... of the load, the same three
//   load_resistance_ohm 50
//   load_reactance_ohm 0
// A calibration file keeps the kit it was made with as the same keys, each
// on a line of its own after the word "kit".
#ifndef OSTREL_MEASURE_KIT_FILE_H
#define OSTREL_MEASURE_KIT_FILE_H

#include <cstddef>
#include <string>
#include <vector>

#include "measure/calibration/calibration_kit.h"

namespace measure {

// The largest kit file read.
constexpr std::size_t kMaximumKitFileBytes = 16 * 1024;

// False, with *why naming the line ("line 4: ..."), when `text` is not a
// kit file.
bool parse_kit(const std::string& text, CalibrationKit* kit, std::string* why);

// The kit file's text.
std::string format_kit(const CalibrationKit& kit);

// The kit's keys and values, "name lab-kit-3" first, one a line without
// the file's first line.
std::vector<std::string> kit_lines(const CalibrationKit& kit);

// Reads one "KEY VALUE" line into `kit`; `seen` (one flag a key, kept
// between the lines of one kit) refuses a key given twice. False, with
// *why (no line number), when the key is not known, given twice, or its
// value is not allowed.
bool read_kit_line(const std::vector<std::string>& words, CalibrationKit* kit, std::vector<bool>* seen,
                   std::string* why);

}  // namespace measure

#endif
