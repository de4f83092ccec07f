/*
 * Reads a sweep's CSV in one pass over its lines, turning the dB and degree columns into complex
 * values. The first line that is neither blank nor a leading # comment is the header, and it fixes
 * the column indices that the later rows are read with. Points gather in a local trace in file
 * order, and the caller receives it only once the whole text has passed.
 */
#include "measure/formats/sweep_csv_reader.h"

#include <cmath>
#include <complex>
#include <vector>

#include "measure/formats/file_numbers.h"
#include "measure/formats/touchstone_reader.h"

namespace measure {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Splits at every comma and knows no quoting. Empty fields are kept so that indices match the
// header's: "1,,2," gives "1", "", "2" and "".
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t begin = 0;
    while (true) {
        const std::size_t comma = line.find(',', begin);
        fields.push_back(line.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin));
        if (comma == std::string::npos) break;
        begin = comma + 1;
    }
    return fields;
}

// The name must match exactly, and the first match wins. A missing column gives header.size(),
// which the caller tests for.
std::size_t column(const std::vector<std::string>& header, const char* name) {
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (header[i] == name) return i;
    }
    return header.size();
}

}  // namespace

bool read_sweep_csv_text(const std::string& text, ReferenceTrace* trace, std::string* why) {
    if (text.size() > kMaxReadFileBytes) {
        *why = "the file is larger than " + std::to_string(kMaxReadFileBytes / (1024 * 1024)) + " MiB";
        return false;
    }
    ReferenceTrace read;
    std::vector<std::string> header;
    std::size_t hz = 0, db = 0, deg = 0;
    std::size_t begin = 0, line = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        std::string content = text.substr(begin, end - begin);
        begin = end + 1;
        // Counted before blank and comment lines are skipped, so that messages give the line's
        // number in the file.
        ++line;
        if (!content.empty() && content.back() == '\r') content.pop_back();
        if (content.empty()) continue;
        // The comment lines the tool writes before its header (the group
        // delay's range, a calibration's interpolation) say nothing of the
        // values.
        if (header.empty() && content[0] == '#') continue;
        const std::string at = "line " + std::to_string(line) + ": ";
        if (header.empty()) {
            header = fields_of(content);
            hz = column(header, "planned_hz");
            if (hz == header.size()) hz = column(header, "frequency_hz");
            db = column(header, "s21_db");
            deg = column(header, "s21_deg");
            // S21 wins when the header holds both parameters. A header with s21_db but no s21_deg
            // is not tried as S11; it fails the test below.
            if (db == header.size()) {
                db = column(header, "s11_db");
                deg = column(header, "s11_deg");
                read.reflection = true;
            }
            if (hz == header.size() || db == header.size() || deg == header.size()) {
                *why = at + "not the header of a sweep's CSV (it needs planned_hz or frequency_hz, and s21_db and "
                            "s21_deg or s11_db and s11_deg)";
                return false;
            }
            continue;
        }
        const std::vector<std::string> fields = fields_of(content);
        // Equal counts make hz, db and deg valid indices into this row, which is why the reads
        // below need no bounds test.
        if (fields.size() != header.size()) {
            *why = at + "the row has " + std::to_string(fields.size()) + " columns, the header " +
                   std::to_string(header.size());
            return false;
        }
        double f = 0, magnitudeDb = 0, degrees = 0;
        // read_number accepts "nan", and NaN is not below zero, so it needs its own test here.
        if (!read_number(fields[hz], &f) || std::isnan(f) || f < 0) {
            *why = at + "the frequency '" + fields[hz].substr(0, 40) + "' is not a number of hertz";
            return false;
        }
        if (!read_number(fields[db], &magnitudeDb) || !read_number(fields[deg], &degrees)) {
            *why = at + "'" + fields[db].substr(0, 40) + "' and '" + fields[deg].substr(0, 40) +
                   "' are not both numbers (or nan)";
            return false;
        }
        // The negated comparison refuses equal frequencies too: 1000 after 1000 does not rise.
        if (!read.frequencyHz.empty() && !(f > read.frequencyHz.back())) {
            *why = at + "the frequencies do not rise: a reference needs them from the lowest to the highest";
            return false;
        }
        if (read.frequencyHz.size() >= kMaxReadPoints) {
            *why = at + "the file holds more than " + std::to_string(kMaxReadPoints) + " points";
            return false;
        }
        read.frequencyHz.push_back(f);
        // If either half is missing the whole point is NaN, but it is still stored, so that values
        // stays as long as frequencyHz. Otherwise -20 dB at 60 degrees becomes a magnitude of
        // 10^(-20/20) = 0.1 at pi/3 radians.
        read.values.push_back(std::isnan(magnitudeDb) || std::isnan(degrees)
                                  ? std::complex<double>(NAN, NAN)
                                  : std::polar(std::pow(10.0, magnitudeDb / 20.0), degrees * kPi / 180.0));
    }
    // A text of nothing but blank lines and # comments ends here as well.
    if (header.empty()) {
        *why = "the file is empty";
        return false;
    }
    if (read.frequencyHz.empty()) {
        *why = "the file holds a header and no points";
        return false;
    }
    *trace = std::move(read);
    return true;
}

}  // namespace measure
