/*
 * Turns the text of a Touchstone file into frequencies in hertz with complex values. Comments are
 * kept, the option line sets unit and format, and the numbers go into one flat list, so a record
 * may run over several lines; the list is then cut into records by the port count. Results are
 * added to what the caller's object already holds, and on failure the comments and records stored
 * so far stay in it, with the reason in why.
 */
#include "touchstone_reader.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// The cast keeps bytes above 127 from reaching toupper as negative values, which it does not
// allow.
std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The word must be a number to its last character: 1.5x, nan and inf are refused. *value is
// written even then.
bool number(const std::string& text, double* value) {
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && std::isfinite(*value);
}

}  // namespace

bool read_touchstone(const std::string& text, int ports, TouchstoneFile* file, std::string* why) {
    const double pi = std::acos(-1.0);
    // GHz and MA hold when the option line is missing or leaves them out.
    double unit = 1e9;
    std::string format = "MA";
    bool optionSeen = false;
    std::vector<double> numbers;
    std::istringstream lines(text);
    std::string line;
    for (int lineNumber = 1; std::getline(lines, line); ++lineNumber) {
        const std::size_t bang = line.find('!');
        if (bang != std::string::npos) {
            std::string comment = line.substr(bang + 1);
            if (!comment.empty() && comment[0] == ' ') comment.erase(0, 1);
            file->comments.push_back(comment);
            line.erase(bang);
        }
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        if (word[0] == '#') {
            if (optionSeen) {
                *why = "line " + std::to_string(lineNumber) + ": a second option line";
                return false;
            }
            // Unit and format apply to the whole list at the end, so they may not change once
            // numbers have been read.
            if (!numbers.empty()) {
                *why = "line " + std::to_string(lineNumber) + ": the option line after data";
                return false;
            }
            optionSeen = true;
            std::vector<std::string> fields;
            // The first option may be joined to the sign, as in #HZ.
            if (word.size() > 1) fields.push_back(upper(word.substr(1)));
            while (words >> word) fields.push_back(upper(word));
            for (std::size_t i = 0; i < fields.size(); ++i) {
                const std::string& f = fields[i];
                if (f == "HZ") unit = 1;
                else if (f == "KHZ") unit = 1e3;
                else if (f == "MHZ") unit = 1e6;
                else if (f == "GHZ") unit = 1e9;
                else if (f == "S" || f == "Y" || f == "Z" || f == "H" || f == "G") file->parameter = f;
                else if (f == "DB" || f == "MA" || f == "RI") format = f;
                else if (f == "R" && i + 1 < fields.size() && number(fields[i + 1], &file->referenceOhms)) ++i;
                else {
                    *why = "line " + std::to_string(lineNumber) + ": unknown option '" + f + "'";
                    return false;
                }
            }
            continue;
        }
        do {
            double value = 0.0;
            if (!number(word, &value)) {
                *why = "line " + std::to_string(lineNumber) + ": '" + word + "' is not a number";
                return false;
            }
            numbers.push_back(value);
        } while (words >> word);
    }
    // Two ports make 1 + 2 * 4 = 9 numbers a record. A text without data passes and adds no
    // records.
    const std::size_t perRecord = 1 + 2 * static_cast<std::size_t>(ports * ports);
    if (numbers.size() % perRecord != 0) {
        *why = "the data do not end on a whole record";
        return false;
    }
    for (std::size_t at = 0; at < numbers.size(); at += perRecord) {
        TouchstoneRecord record;
        record.frequencyHz = numbers[at] * unit;
        for (std::size_t k = at + 1; k < at + perRecord; k += 2) {
            // In DB, the pair -20 and 90 becomes size 0.1 at 90 degrees, that is 0.1j.
            const double a = numbers[k], b = numbers[k + 1];
            if (format == "RI") record.values.emplace_back(a, b);
            else if (format == "MA") record.values.push_back(std::polar(a, b * pi / 180.0));
            else record.values.push_back(std::polar(std::pow(10.0, a / 20.0), b * pi / 180.0));
        }
        if (!file->records.empty() && record.frequencyHz <= file->records.back().frequencyHz) {
            *why = "frequencies do not rise";
            return false;
        }
        file->records.push_back(record);
    }
    return true;
}
