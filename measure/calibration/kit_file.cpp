/*
 * Converts a calibration kit to text and back, with one table of keys driving both directions.
 * When reading, parse_kit checks the first line that holds words, then hands each later one to
 * read_kit_line, which finds the key's row, tests the value against the row's limits and stores it
 * through the row's function. When writing, kit_lines walks the same rows, so a key is spelled and
 * ordered in one place. Errors come back as text in *why, and parse_kit puts the line number in
 * front.
 */
#include "measure/calibration/kit_file.h"

#include <cmath>
#include <sstream>

#include "measure/formats/file_numbers.h"

namespace measure {
namespace {

constexpr const char* kMagic = "ostrel-kit";
constexpr const char* kVersion = "1";
constexpr std::size_t kLongestName = 64;

// A key, where its value goes, and the values allowed.
struct KitKey {
    const char* key;
    // Gives the address of one member inside the kit passed in, so the pointer lasts no longer
    // than that kit. The lambdas in the table convert to this plain pointer type only while they
    // capture nothing.
    double* (*field)(CalibrationKit&);
    // Both limits are themselves allowed values.
    double minimum;
    double maximum;
};

// The offsets' and terminations' limits are wide: they only keep out values
// no standard has (a negative delay, a line of no impedance).
const KitKey kKeys[] = {
    {"open_offset_delay_ps", [](CalibrationKit& k) { return &k.open.delayPs; }, 0.0, 1e6},
    {"open_offset_loss_gohm_per_s", [](CalibrationKit& k) { return &k.open.lossGohmPerSecond; }, 0.0, 1e6},
    {"open_offset_z0_ohm", [](CalibrationKit& k) { return &k.open.z0Ohm; }, 1e-3, 1e6},
    {"open_c0_ff", [](CalibrationKit& k) { return &k.openCapacitance[0]; }, -1e9, 1e9},
    {"open_c1_ff_per_ghz", [](CalibrationKit& k) { return &k.openCapacitance[1]; }, -1e9, 1e9},
    {"open_c2_ff_per_ghz2", [](CalibrationKit& k) { return &k.openCapacitance[2]; }, -1e9, 1e9},
    {"open_c3_ff_per_ghz3", [](CalibrationKit& k) { return &k.openCapacitance[3]; }, -1e9, 1e9},
    {"short_offset_delay_ps", [](CalibrationKit& k) { return &k.shorted.delayPs; }, 0.0, 1e6},
    {"short_offset_loss_gohm_per_s", [](CalibrationKit& k) { return &k.shorted.lossGohmPerSecond; }, 0.0, 1e6},
    {"short_offset_z0_ohm", [](CalibrationKit& k) { return &k.shorted.z0Ohm; }, 1e-3, 1e6},
    {"short_l0_ph", [](CalibrationKit& k) { return &k.shortInductance[0]; }, -1e9, 1e9},
    {"short_l1_ph_per_ghz", [](CalibrationKit& k) { return &k.shortInductance[1]; }, -1e9, 1e9},
    {"short_l2_ph_per_ghz2", [](CalibrationKit& k) { return &k.shortInductance[2]; }, -1e9, 1e9},
    {"short_l3_ph_per_ghz3", [](CalibrationKit& k) { return &k.shortInductance[3]; }, -1e9, 1e9},
    {"load_offset_delay_ps", [](CalibrationKit& k) { return &k.load.delayPs; }, 0.0, 1e6},
    {"load_offset_loss_gohm_per_s", [](CalibrationKit& k) { return &k.load.lossGohmPerSecond; }, 0.0, 1e6},
    {"load_offset_z0_ohm", [](CalibrationKit& k) { return &k.load.z0Ohm; }, 1e-3, 1e6},
    {"load_resistance_ohm", [](CalibrationKit& k) { return &k.loadResistanceOhm; }, 0.0, 1e9},
    {"load_reactance_ohm", [](CalibrationKit& k) { return &k.loadReactanceOhm; }, -1e9, 1e9},
};
// A new row in the table is read, written and guarded against repeats without further changes. A
// row's index is also its place in the `seen` flags.
constexpr std::size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

// Without a '#', find gives npos and substr keeps the whole line. Splitting on white space also
// drops the carriage return of a line that ends in CR LF. A line holding only a comment gives no
// words, which parse_kit skips.
std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream stream(line.substr(0, line.find('#')));
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

// Spaces and '#' have to stay out: words_of would split the name at the first and cut it off at
// the second.
bool name_allowed(const std::string& name) {
    if (name.empty() || name.size() > kLongestName) return false;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.';
        if (!plain) return false;
    }
    return true;
}

}  // namespace

bool read_kit_line(const std::vector<std::string>& words, CalibrationKit* kit, std::vector<bool>* seen,
                   std::string* why) {
    // Starting from an empty vector, only the first call adds flags; later calls find the size
    // already right and keep what is set. The extra last flag belongs to "name", which has no row
    // because its value is text.
    seen->resize(kKeyCount + 1, false);
    if (words.size() != 2) {
        *why = "'KEY VALUE' was expected";
        return false;
    }
    if (words[0] == "name") {
        if ((*seen)[kKeyCount]) {
            *why = "'name' is given twice";
            return false;
        }
        if (!name_allowed(words[1])) {
            *why = "the kit's name must be one word of letters, digits, '-', '_' or '.', at most 64 long";
            return false;
        }
        (*seen)[kKeyCount] = true;
        kit->name = words[1];
        return true;
    }
    // The flag and the value are set only after the checks have passed, so a refused line changes
    // neither the kit nor the flags.
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        if (words[0] != kKeys[i].key) continue;
        if ((*seen)[i]) {
            *why = "'" + words[0] + "' is given twice";
            return false;
        }
        double value = 0.0;
        // The finite test must come before the limits: a NaN compares false with both of them and
        // would be let in.
        if (!read_number(words[1], &value) || !std::isfinite(value)) {
            *why = words[1] + " is not a number";
            return false;
        }
        // For example, "open_offset_z0_ohm 0" is refused because it lies below 1e-3;
        // through_offset divides by that impedance.
        if (value < kKeys[i].minimum || value > kKeys[i].maximum) {
            *why = words[0] + " " + words[1] + " is outside " + exact_number(kKeys[i].minimum) + " to " +
                   exact_number(kKeys[i].maximum);
            return false;
        }
        (*seen)[i] = true;
        *kKeys[i].field(*kit) = value;
        return true;
    }
    *why = "'" + words[0] + "' is not a key of a kit file";
    return false;
}

bool parse_kit(const std::string& text, CalibrationKit* kit, std::string* why) {
    if (text.size() > kMaximumKitFileBytes) {
        *why = "a kit file is at most " + std::to_string(kMaximumKitFileBytes) + " bytes, and this one has " +
               std::to_string(text.size());
        return false;
    }
    // Lines are read into a local kit and copied out at the very end, so a failure halfway leaves
    // the caller's kit as it was.
    CalibrationKit read;
    // Replaces the default name "ideal", which would otherwise label a file that gives values but
    // no name.
    read.name = "kit";
    std::vector<bool> seen;
    std::istringstream stream(text);
    std::size_t number = 0;
    bool begun = false;
    for (std::string line; std::getline(stream, line);) {
        // Blank and comment lines count too, so the number agrees with what a text editor shows.
        ++number;
        const std::vector<std::string> words = words_of(line);
        if (words.empty()) continue;
        std::string problem;
        if (!begun) {
            if (words.size() != 2 || words[0] != kMagic || words[1] != kVersion) {
                problem = std::string("not a kit file (it must begin with '") + kMagic + " " + kVersion + "')";
            }
            begun = true;
        } else {
            // The result can be ignored because read_kit_line fills `problem` on each path that
            // returns false.
            read_kit_line(words, &read, &seen, &problem);
        }
        if (!problem.empty()) {
            *why = "line " + std::to_string(number) + ": " + problem;
            return false;
        }
    }
    // Reached also by a text made up only of blank lines and comments.
    if (!begun) {
        *why = "the kit file is empty";
        return false;
    }
    *kit = read;
    return true;
}

std::vector<std::string> kit_lines(const CalibrationKit& kit) {
    std::vector<std::string> lines{"name " + kit.name};
    // The table's functions take a kit they may change, hence a copy of the const one.
    CalibrationKit copy = kit;
    // Keys at their ideal values are written as well, so the text doesn't depend on the defaults
    // of whoever reads it.
    for (const KitKey& key : kKeys) lines.push_back(std::string(key.key) + " " + exact_number(*key.field(copy)));
    return lines;
}

std::string format_kit(const CalibrationKit& kit) {
    std::string text = std::string(kMagic) + " " + kVersion + "\n";
    for (const std::string& line : kit_lines(kit)) text += line + "\n";
    return text;
}

}  // namespace measure
