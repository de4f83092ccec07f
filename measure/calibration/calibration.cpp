/*
 * Turns calibrations into text and back, checks whether one fits a sweep, and corrects a trace
 * with its thru. To add a standard, calibration_with_standard parses the existing text, compares
 * its settings with the sweep's, stores the standard and formats the whole again; nothing here
 * opens a file. To correct a trace, a caller parses the text, asks first_difference whether the
 * settings agree, then calls apply_thru, which does not compare them itself. Parser and
 * format_calibration must keep to the same keys in the same order, since the header is read
 * strictly in sequence.
 */
#include "measure/calibration/calibration.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "measure/calibration/kit_file.h"
#include "measure/checks/standard_checks.h"
#include "measure/numbers/quoted_text.h"
#include "measure/plans/frequency_text.h"
#include "measure/formats/file_numbers.h"

namespace measure {
namespace {

// The magic word and the version are checked apart, so a calibration of another version gets its
// own message. The version is compared as text: "01" is not "1".
constexpr const char* kMagic = "ostrel-calibration";
constexpr const char* kVersion = "1";

// The detector model's fields with their names in the file.
struct DetectorField {
    // The key must match the file word for word, as Parser::key compares it exactly.
    const char* key;
    double DetectorModel::*field;
    // The description and the unit serve the message of first_difference; they are not written to
    // the file. The unit begins with its own space because it is appended straight to the number.
    const char* description;
    const char* unit;
};
// The parser, format_calibration and first_difference all loop over this table, so a new row is
// read, written and compared at once. The row order is the line order in the file: moving or
// adding a row makes files already written unreadable.
constexpr DetectorField kDetectorFields[] = {
    {"magnitude_uv_per_db", &DetectorModel::magnitudeMicrovoltsPerDb, "the magnitude detector's slope", " uV/dB"},
    {"magnitude_uv_at_0_db", &DetectorModel::magnitudeMicrovoltsAt0Db, "the magnitude detector's output at 0 dB", " uV"},
    {"phase_uv_per_degree", &DetectorModel::phaseMicrovoltsPerDegree, "the phase detector's slope", " uV/degree"},
    {"phase_uv_at_0_degrees", &DetectorModel::phaseMicrovoltsAt0Degrees, "the phase detector's output at 0 degrees", " uV"},
    {"attenuation_step_db", &DetectorModel::attenuationStepDb, "the attenuator step", " dB"},
};

// The words of a line before any '#', at most kMostWords of them: no line
// of the format has more, so a line of a million words is refused as one
// with too many without holding them all.
constexpr std::size_t kMostWords = 8;
// Returns no words for a blank line or one holding only a comment, which Parser::next uses to skip
// it.
std::vector<std::string> words_of(std::string_view line) {
    line = line.substr(0, line.find('#'));
    // Carriage return counts as blank, so lines ending in CR LF give the same words as lines
    // ending in LF.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    std::vector<std::string> words;
    std::size_t at = 0;
    while (words.size() < kMostWords) {
        while (at < line.size() && blank(line[at])) ++at;
        if (at == line.size()) break;
        std::size_t end = at;
        while (end < line.size() && !blank(line[end])) ++end;
        words.emplace_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// Takes digits only, with no sign, space or point, and leaves *value alone on failure. Twenty
// digits are enough for the largest 64-bit number; leading zeros count towards that length.
bool whole_number(const std::string& text, std::uint64_t limit, std::uint64_t* value) {
    if (text.empty() || text.size() > 20) return false;
    std::uint64_t parsed = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        // The limit is tested after each digit, so `parsed` is at most `limit` before it is
        // multiplied by ten. With the limits used here, 0xFFFFFFFF at most, the product cannot
        // overflow 64 bits.
        parsed = parsed * 10 + static_cast<std::uint64_t>(c - '0');
        if (parsed > limit) return false;
    }
    *value = parsed;
    return true;
}

bool word32(const std::string& text, std::uint32_t* value) {
    std::uint64_t parsed = 0;
    if (!whole_number(text, 0xFFFFFFFFull, &parsed)) return false;
    *value = static_cast<std::uint32_t>(parsed);
    return true;
}

// Reads the file line by line, saying where it stopped.
class Parser {
public:
    // The text is read a line at a time as it is parsed, so that a file of
    // many short lines never becomes as many strings at once.
    Parser(const std::string& text, std::string* why) : text_(text), why_(why) {}

    // Builds the result in a local and moves it to *out only at the end, so a refused text leaves
    // the caller's calibration as it was. The header comes first because its point count says how
    // many value lines each standard must have.
    bool parse(Calibration* out) {
        Calibration read;
        std::vector<std::string> words;
        if (!next(&words) || words.size() != 2 || words[0] != kMagic) {
            return refuse("not a calibration file (it must begin with '" + std::string(kMagic) + " " +
                          kVersion + "')");
        }
        if (words[1] != kVersion) return refuse("calibration format " + quoted_value(words[1]) + " is not known (this is " + kVersion + ")");
        if (!header(&read)) return false;
        std::vector<bool> kitKeys;
        while (next(&words)) {
            // Kit lines count only before the first standard. A later one falls through to the
            // check below and is refused as not being a standard line.
            if (words[0] == "kit" && read.standards.empty()) {
                std::string problem;
                const std::vector<std::string> kitWords(words.begin() + 1, words.end());
                // The default name is set once, before the first kit line is read; setting it at
                // each line would wipe out a name that an earlier line gave.
                if (!read.hasKit) read.kit.name = "kit";
                if (!read_kit_line(kitWords, &read.kit, &kitKeys, &problem)) return refuse("the kit: " + problem);
                read.hasKit = true;
                continue;
            }
            if (words[0] != "standard" || words.size() != 3) return refuse("a 'standard NAME DATE' line was expected");
            CalibrationStandard standard;
            standard.name = words[1];
            standard.measuredAt = words[2];
            // Names must be unique, because find_standard returns the first match and a second
            // block would never be found.
            if (find_standard(read, standard.name) != nullptr) return refuse("standard " + quoted_value(standard.name) + " appears twice");
            // Reads exactly as many value lines as the plan has points, so the db and degrees of a
            // parsed standard can be indexed by plan point.
            if (!values(read.settings.plan.plannedHz.size(), &standard)) return false;
            read.standards.push_back(standard);
        }
        *out = std::move(read);
        return true;
    }

private:
    // The next line with words on it.
    bool next(std::vector<std::string>* words) {
        while (at_ < text_.size()) {
            std::size_t end = text_.find('\n', at_);
            if (end == std::string::npos) end = text_.size();
            *words = words_of(std::string_view(text_).substr(at_, end - at_));
            // Steps over the newline. After a last line without one, at_ ends up one past the
            // text's size, which the loop condition takes as the end.
            at_ = end + 1;
            // Lines are counted before blank and comment lines are skipped, so messages give the
            // line number an editor shows.
            linesRead_ = ++line_;
            if (!words->empty()) return true;
        }
        return false;
    }

    // Returns false so that callers can refuse in one statement. The line number is left out when
    // no line has been read, or when line_ was pushed past linesRead_ to say that the text ran
    // out.
    bool refuse(const std::string& message) {
        *why_ = line_ == 0 || line_ > linesRead_ ? message
                                                    : "line " + std::to_string(line_) + ": " + message;
        return false;
    }

    // Reads the next line with words on it, which must be this key and exactly one value. On
    // success the value is in (*words)[1].
    bool key(const char* name, std::vector<std::string>* words) {
        if (!next(words)) {
            // Moves line_ past linesRead_, which makes refuse leave out the line number: the
            // trouble is the end of the text, not its last line.
            ++line_;
            return refuse(std::string("the file ends where '") + name + "' was expected");
        }
        if ((*words)[0] != name || words->size() != 2) return refuse(std::string("'") + name + " VALUE' was expected");
        return true;
    }

    // The keys must come in exactly this order, the one format_calibration writes; a missing,
    // repeated or misplaced key is refused at the line where another was expected.
    bool header(Calibration* read) {
        std::vector<std::string> words;
        if (!key("updated", &words)) return false;
        read->updatedAt = words[1];
        if (!key("reference_clock_hz", &words)) return false;
        if (!word32(words[1], &read->settings.plan.referenceClockHz)) return refuse("the reference clock is not a whole number of hertz");
        if (!key("attenuation_code", &words)) return false;
        std::uint64_t code = 0;
        if (!whole_number(words[1], 7, &code)) return refuse("the attenuation code is not one of 0..7");
        read->settings.attenuationCode = static_cast<int>(code);
        for (const DetectorField& field : kDetectorFields) {
            if (!key(field.key, &words)) return false;
            if (!read_number(words[1], &(read->settings.detector.*field.field))) return refuse(quoted_value(words[1]) + " is not a number");
        }
        // The model is checked only when all five fields are in. An empty answer means it is
        // acceptable; otherwise the text is the reason, reported at the line of the last field.
        const std::string problem = check_detector_model(read->settings.detector);
        if (!problem.empty()) return refuse(problem);
        if (!key("spacing", &words)) return false;
        if (!spacing_from_name(words[1], &read->settings.plan.spacing)) return refuse("the spacing is not lin, log or list");
        if (!key("points", &words)) return false;
        std::uint64_t points = 0;
        // Nothing is reserved for this count. The vectors grow with the lines actually read, so a
        // short file that claims ten million points does not take memory for them.
        if (!whole_number(words[1], 10000000, &points) || points == 0) return refuse("the number of points is not a whole number from 1");
        return plan(points, &read->settings.plan);
    }

    bool plan(std::uint64_t points, FrequencyPlan* plan) {
        std::vector<std::string> words;
        for (std::uint64_t index = 0; index < points; ++index) {
            if (!next(&words)) {
                ++line_;
                return refuse("the file ends within the plan's points");
            }
            std::uint32_t fields[4] = {};
            if (words.size() != 5 || words[0] != "point") return refuse("'point INDEX PLANNED_HZ TUNING_WORD HZ' was expected");
            for (int i = 0; i < 4; ++i) {
                if (!word32(words[static_cast<std::size_t>(i) + 1], &fields[i])) return refuse(quoted_value(words[static_cast<std::size_t>(i) + 1]) + " is not a whole number");
            }
            // Indexes must run 0, 1, 2 without a gap, so a lost or doubled line is noticed where
            // it happens: after point 4, a line for point 6 is refused with "point 5 was expected
            // here".
            if (fields[0] != index) return refuse("point " + std::to_string(index) + " was expected here");
            // The three vectors grow together and stay the same length; the code below indexes all
            // of them by plannedHz.size().
            plan->plannedHz.push_back(fields[1]);
            plan->tuningWords.push_back(fields[2]);
            plan->frequencyHz.push_back(fields[3]);
        }
        return true;
    }

    bool values(std::size_t points, CalibrationStandard* standard) {
        std::vector<std::string> words;
        for (std::size_t index = 0; index < points; ++index) {
            if (!next(&words)) {
                ++line_;
                return refuse("the file ends within standard '" + standard->name + "'");
            }
            double db = 0.0, degrees = 0.0;
            std::uint64_t at = 0;
            if (words.size() != 4 || words[0] != "value") return refuse("'value INDEX DB DEGREES' was expected");
            // The index must equal the loop's, as for the plan's points. The limit of `points`
            // never turns away a right index, which is always below it.
            if (!whole_number(words[1], points, &at) || at != index) return refuse("value " + std::to_string(index) + " was expected here");
            if (!read_number(words[2], &db) || !read_number(words[3], &degrees)) return refuse("a value is not a number");
            standard->db.push_back(db);
            standard->degrees.push_back(degrees);
        }
        return true;
    }

    // Held by reference, so the text must outlive the parser; parse_calibration uses the parser
    // within a single expression.
    const std::string& text_;
    std::size_t at_ = 0;         // where the next line begins
    // Equals line_ while lines are being read. The two part only when the text ends too soon,
    // which is how refuse tells the cases apart.
    std::size_t linesRead_ = 0;  // lines of the text read so far
    std::size_t line_ = 0;
    std::string* why_;
};

std::string differs(const std::string& what, const std::string& made, const std::string& sweep) {
    return what + " is " + made + " in the calibration and " + sweep + " in this sweep";
}

}  // namespace

std::string format_calibration(const Calibration& calibration) {
    const CalibrationSettings& settings = calibration.settings;
    std::string text = std::string(kMagic) + " " + kVersion + "\n";
    text += "# A calibration of the Ostrel measurement layer: the settings it was measured\n"
            "# with, the plan's points (index, planned Hz, tuning word, Hz) and each\n"
            "# standard's measured S-parameter (index, dB, degrees) at every point.\n";
    // What its standards show that such a standard cannot: kept as comments,
    // which any reader passes over.
    for (const std::string& warning : standard_warnings(calibration)) text += "# warning: " + warning + "\n";
    text += "updated " + calibration.updatedAt + "\n";
    text += "reference_clock_hz " + std::to_string(settings.plan.referenceClockHz) + "\n";
    text += "attenuation_code " + std::to_string(settings.attenuationCode) + "\n";
    for (const DetectorField& field : kDetectorFields) {
        // first_difference compares these fields with !=, so the number written must read back as
        // the same double. A rounded one would make a calibration differ from the very settings it
        // was made with.
        text += std::string(field.key) + " " + exact_number(settings.detector.*field.field) + "\n";
    }
    text += std::string("spacing ") + spacing_name(settings.plan.spacing) + "\n";
    text += "points " + std::to_string(settings.plan.plannedHz.size()) + "\n";
    for (std::size_t i = 0; i < settings.plan.plannedHz.size(); ++i) {
        text += "point " + std::to_string(i) + " " + std::to_string(settings.plan.plannedHz[i]) + " " +
                std::to_string(settings.plan.tuningWords[i]) + " " +
                std::to_string(settings.plan.frequencyHz[i]) + "\n";
    }
    // Kit lines go before the standards, the only place where the parser takes them.
    if (calibration.hasKit) {
        for (const std::string& line : kit_lines(calibration.kit)) text += "kit " + line + "\n";
    }
    for (const CalibrationStandard& standard : calibration.standards) {
        text += "standard " + standard.name + " " + standard.measuredAt + "\n";
        // The parser expects one value for each point of the plan, so a standard must hold that
        // many in both db and degrees, or the text written here cannot be read back.
        for (std::size_t i = 0; i < standard.db.size(); ++i) {
            text += "value " + std::to_string(i) + " " + exact_number(standard.db[i]) + " " +
                    exact_number(standard.degrees[i]) + "\n";
        }
    }
    return text;
}

bool parse_calibration(const std::string& text, Calibration* calibration, std::string* why) {
    return Parser(text, why).parse(calibration);
}

// Checks run from the general to the particular and stop at the first mismatch, so a different
// clock is named as such and not as a different tuning word at some point.
std::string first_difference(const CalibrationSettings& made, const CalibrationSettings& sweep) {
    const FrequencyPlan& a = made.plan;
    const FrequencyPlan& b = sweep.plan;
    if (a.referenceClockHz != b.referenceClockHz) {
        return differs("the reference clock", format_frequency(a.referenceClockHz), format_frequency(b.referenceClockHz));
    }
    if (a.spacing != b.spacing) return differs("the spacing", spacing_name(a.spacing), spacing_name(b.spacing));
    if (a.plannedHz.size() != b.plannedHz.size()) {
        return differs("the number of points", std::to_string(a.plannedHz.size()), std::to_string(b.plannedHz.size()));
    }
    // The sizes are known to be equal here, so one index serves both plans. The message counts
    // points from 1 while the file counts from 0: index 0 is reported as point 1.
    for (std::size_t i = 0; i < a.plannedHz.size(); ++i) {
        if (a.tuningWords[i] != b.tuningWords[i] || a.plannedHz[i] != b.plannedHz[i]) {
            return differs("point " + std::to_string(i + 1), format_frequency(a.plannedHz[i]) + " (tuning word " + std::to_string(a.tuningWords[i]) + ")",
                           format_frequency(b.plannedHz[i]) + " (tuning word " + std::to_string(b.tuningWords[i]) + ")");
        }
    }
    if (made.attenuationCode != sweep.attenuationCode) {
        return differs("the attenuation code", std::to_string(made.attenuationCode), std::to_string(sweep.attenuationCode));
    }
    for (const DetectorField& field : kDetectorFields) {
        const double x = made.detector.*field.field, y = sweep.detector.*field.field;
        if (x != y) return differs(field.description, exact_number(x) + field.unit, exact_number(y) + field.unit);
    }
    return "";
}

// The pointer leads into the calibration's own vector: it is not to be freed, and adding a
// standard may leave it dangling.
const CalibrationStandard* find_standard(const Calibration& calibration, const std::string& name) {
    for (const CalibrationStandard& standard : calibration.standards) {
        if (standard.name == name) return &standard;
    }
    return nullptr;
}

// Replacing in place keeps the order of the standards and the one-block-a-name rule, without which
// the text could not be parsed again.
void store_standard(Calibration* calibration, const CalibrationStandard& standard) {
    for (CalibrationStandard& held : calibration->standards) {
        if (held.name == standard.name) {
            held = standard;
            return;
        }
    }
    calibration->standards.push_back(standard);
}

bool calibration_with_standard(const std::string& existing, const CalibrationSettings& settings,
                               const CalibrationStandard& standard, const std::string& date,
                               std::string* text, std::string* why, const CalibrationKit* kit) {
    Calibration calibration;
    // These settings stand for a new file. When there is existing text, parsing replaces the whole
    // calibration, settings included, and the comparison below uses what was read.
    calibration.settings = settings;
    if (!existing.empty()) {
        std::string problem;
        if (!parse_calibration(existing, &calibration, &problem)) {
            *why = "it is not a calibration file (" + problem + ")";
            return false;
        }
        // Refused before anything is stored, since all standards of a file share one plan and one
        // set of settings. *text is written only at the end, so a refusal leaves it alone.
        const std::string difference = first_difference(calibration.settings, settings);
        if (!difference.empty()) {
            *why = "it holds a calibration made with other settings: " + difference;
            return false;
        }
    }
    calibration.updatedAt = date;
    if (kit != nullptr) {
        // A given kit replaces the file's. If it is the ideal one, hasKit turns false and no kit
        // lines are written, which removes a kit recorded earlier; a null kit keeps what was
        // parsed.
        calibration.hasKit = !is_ideal_kit(*kit);
        calibration.kit = *kit;
    }
    store_standard(&calibration, standard);
    *text = format_calibration(calibration);
    return true;
}

// Copies the trace's S21 columns as they stand, so take the standard before apply_thru: a thru
// made from a trace already divided by a thru would hold only the remainder.
CalibrationStandard standard_from_trace(const std::string& name, const std::string& measuredAt,
                                        const Trace& trace) {
    CalibrationStandard standard;
    standard.name = name;
    standard.measuredAt = measuredAt;
    standard.db = trace.s21Db;
    standard.degrees = trace.s21Deg;
    return standard;
}

// Division of complex ratios becomes subtraction: -7.25 dB over a thru of -1.25 dB gives -6 dB.
// Phases are wrapped afterwards, as -170 less 30 degrees is -200, the same angle as 160. NaN on
// either side gives NaN. The index is not checked.
void divide_by_thru(const CalibrationStandard& thru, std::size_t index, double* db, double* degrees) {
    *db -= thru.db[index];
    *degrees = wrap_degrees(*degrees - thru.degrees[index]);
}

bool apply_thru(const Calibration& calibration, Trace* trace, std::string* why) {
    const CalibrationStandard* thru = find_standard(calibration, "thru");
    if (thru == nullptr) {
        *why = "the calibration holds no thru";
        return false;
    }
    // Both checks come before the first point is changed, so the trace is never left half
    // corrected. Equal counts do not prove equal frequencies; that takes first_difference.
    if (thru->db.size() != trace->s21Db.size()) {
        *why = "the calibration has " + std::to_string(thru->db.size()) + " points and the sweep " +
               std::to_string(trace->s21Db.size());
        return false;
    }
    // Works in place and does not look at the calibrated mark, so call it once per trace: a second
    // call would subtract the thru again.
    for (std::size_t i = 0; i < trace->s21Db.size(); ++i) divide_by_thru(*thru, i, &trace->s21Db[i], &trace->s21Deg[i]);
    trace->calibrated = true;
    return true;
}

}  // namespace measure
