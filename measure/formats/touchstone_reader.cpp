/*
 * Reads one- and two-port Touchstone text, version 1.x or 2.0, into S-parameters at 50 ohms. A
 * Reader strips the comments and sends each line on by its state: information block, keyword,
 * option line, noise, references or numbers. Numbers gather in pending_ across line breaks until a
 * record is full; take_record then converts it and appends it to the NetworkData. Options and
 * keywords therefore have to come before the data they describe. finish makes the checks that need
 * the end of the text. A Reader serves one text, as its state is not reset.
 */
#include "measure/formats/touchstone_reader.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace measure {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;
// Every stored S value is referred to this resistance, whatever the file's own reference is.
constexpr double kSystemOhms = 50.0;

enum class Parameter { S, Y, Z };
enum class PairFormat { Db, Ma, Ri };
enum class Order { S21First, S12First };      // 11 21 12 22, or 11 12 21 22
enum class Matrix { Full, Lower, Upper };

// The defaults hold when the option line is absent or leaves something out, so a bare frequency of
// 1 means 1e9 hertz and a pair is magnitude and degrees.
struct Options {
    double hertzPerUnit = 1e9;
    Parameter parameter = Parameter::S;
    PairFormat format = PairFormat::Ma;
    double ohms = 50.0;
};

std::string upper_case(std::string text) {
    // The cast matters: std::toupper is undefined for negative values, which a plain char may hold
    // for bytes above 127.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

// Runs of spaces and tabs count as one separator, and no empty words come out.
std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        std::size_t end = i;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        if (end > i) words.push_back(text.substr(i, end - i));
        i = end;
    }
    return words;
}

// A finite decimal number and nothing else ("1e9", "-3.5", ".5"); or
// "-inf", which some writers give as the dB of a zero magnitude (a value
// that is not finite where it counts is refused later).
bool number_of(const std::string& word, double* value) {
    if (word.empty() || word.size() > 64) return false;
    // In a DB pair this becomes a magnitude of zero, since 10 to the power of minus infinity is 0.
    if (upper_case(word) == "-INF") {
        *value = -HUGE_VAL;
        return true;
    }
    // strtod also takes "inf", "nan" and hexadecimal such as "0x10"; this filter keeps them out.
    for (const char c : word) {
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.' && c != 'e' &&
            c != 'E') {
            return false;
        }
    }
    char* end = nullptr;
    const double parsed = std::strtod(word.c_str(), &end);
    // The whole word has to be used: "1-2" passes the filter above, but strtod stops after the 1.
    // "1e999" overflows to infinity and is refused as well.
    if (end != word.c_str() + word.size() || !std::isfinite(parsed)) return false;
    *value = parsed;
    return true;
}

std::string at_line(std::size_t line) { return "line " + std::to_string(line) + ": "; }

// Words may come in any order and case, and what is not named keeps its default. "MHz S RI R 75"
// sets 1e6 hertz per unit, S, real and imaginary pairs, and 75 ohms. If two words set the same
// thing, the later one holds.
bool parse_option_line(const std::string& body, std::size_t line, Options* options, std::string* why) {
    const std::vector<std::string> words = words_of(body);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string word = upper_case(words[i]);
        if (word == "HZ") options->hertzPerUnit = 1.0;
        else if (word == "KHZ") options->hertzPerUnit = 1e3;
        else if (word == "MHZ") options->hertzPerUnit = 1e6;
        else if (word == "GHZ") options->hertzPerUnit = 1e9;
        else if (word == "S") options->parameter = Parameter::S;
        else if (word == "Y") options->parameter = Parameter::Y;
        else if (word == "Z") options->parameter = Parameter::Z;
        else if (word == "DB") options->format = PairFormat::Db;
        else if (word == "MA") options->format = PairFormat::Ma;
        else if (word == "RI") options->format = PairFormat::Ri;
        else if (word == "H" || word == "G") {
            *why = at_line(line) + word + " parameters are not read: only S, Y and Z convert to S here";
            return false;
        } else if (word == "R") {
            double ohms = 0.0;
            // The first test guards words[i + 1] when R is the last word. The negated comparison
            // refuses 0 and negative values.
            if (i + 1 >= words.size() || !number_of(words[i + 1], &ohms) || !(ohms > 0.0)) {
                *why = at_line(line) + "R must be followed by a reference resistance above 0 ohms";
                return false;
            }
            options->ohms = ohms;
            // Steps over the resistance, which the loop would otherwise refuse as an unknown word.
            ++i;
        } else {
            *why = at_line(line) + "the option line holds '" + words[i] +
                   "' (a unit HZ, KHZ, MHZ or GHZ, a parameter S, Y or Z, a format DB, MA or RI, or R and ohms)";
            return false;
        }
    }
    return true;
}

// For DB, "-20 180" gives a magnitude of 10^(-20/20) = 0.1 at pi radians, about -0.1. MA takes the
// first number as the magnitude unchanged.
Complex pair_value(double first, double second, PairFormat format) {
    if (format == PairFormat::Ri) return {first, second};
    const double magnitude = format == PairFormat::Db ? std::pow(10.0, first / 20.0) : first;
    return std::polar(magnitude, second * kPi / 180.0);
}

// A 2x2 matrix [a b; c d]; a 1x1 one uses a only.
struct M2 {
    Complex a, b, c, d;
};
M2 operator*(const M2& x, const M2& y) {
    return {x.a * y.a + x.b * y.c, x.a * y.b + x.b * y.d, x.c * y.a + x.d * y.c, x.c * y.b + x.d * y.d};
}
// For one port k lands on d as well, but b and c are zero there, so it never reaches a.
M2 plus_identity(const M2& x, Complex k) { return {x.a + k, x.b, x.c, x.d + k}; }
M2 scaled(const M2& x, Complex k) { return {x.a * k, x.b * k, x.c * k, x.d * k}; }
// Returns false where no usable inverse exists, and *out is then not written.
bool inverse(const M2& x, int ports, M2* out) {
    if (ports == 1) {
        // A one-port impedance of -50 ohms gives z + 1 = 0 and ends here, since no finite S
        // describes it.
        if (std::abs(x.a) < 1e-300) return false;
        *out = {1.0 / x.a, 0.0, 0.0, 0.0};
        return true;
    }
    const Complex det = x.a * x.d - x.b * x.c;
    // The second test also catches a NaN determinant, for which the first comparison is false.
    if (std::abs(det) < 1e-300 || !std::isfinite(std::abs(det))) return false;
    *out = {x.d / det, -x.b / det, -x.c / det, x.a / det};
    return true;
}

// S at 50 ohms from the file's parameter (`n`, in the file's units).
bool to_s(const M2& n, int ports, const Options& options, bool normalised, M2* s) {
    // `normalised` says that Y and Z are relative to the file's reference resistance, as in
    // version 1 files; otherwise they are in siemens and ohms. It has no effect on S.
    M2 inv;
    if (options.parameter == Parameter::S) {
        // At the file's usual 50 ohms the values pass through untouched, with no rounding from a
        // matrix product.
        if (options.ohms == kSystemOhms) {
            *s = n;
            return true;
        }
        // S' = (S - G)(1 - G S)^-1, G what a 50 ohm load reflects in the
        // file's reference.
        const double g = (kSystemOhms - options.ohms) / (kSystemOhms + options.ohms);
        // For R 75, g is (50 - 75) / (50 + 75) = -0.2. An S11 of 0, which is a 75 ohm load,
        // becomes (0 + 0.2) / (1 + 0) = 0.2, the same as (75 - 50) / (75 + 50).
        if (!inverse(plus_identity(scaled(n, -g), 1.0), ports, &inv)) return false;
        *s = plus_identity(n, -g) * inv;
        return true;
    }
    // A normalised 2 with R 50 and a plain 100 ohms both give z = 2, and so S = (2 - 1) / (2 + 1)
    // = 1/3.
    if (options.parameter == Parameter::Z) {
        // z = Z / 50; S = (z - 1)(z + 1)^-1.
        const M2 z = scaled(n, (normalised ? options.ohms : 1.0) / kSystemOhms);
        if (!inverse(plus_identity(z, 1.0), ports, &inv)) return false;
        *s = plus_identity(z, -1.0) * inv;
        return true;
    }
    // y = 50 Y; S = (1 - y)(1 + y)^-1.
    const M2 y = scaled(n, kSystemOhms / (normalised ? options.ohms : 1.0));
    // A plain 0.01 siemens gives y = 0.5 and S = 0.5 / 1.5 = 1/3, which agrees with 100 ohms given
    // as Z.
    if (!inverse(plus_identity(y, 1.0), ports, &inv)) return false;
    *s = plus_identity(scaled(y, -1.0), 1.0) * inv;
    return true;
}

std::string hertz_text(double hertz) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.9g Hz", hertz);
    return buffer;
}

class Reader {
public:
    // The pointers are kept, so both targets must outlive the Reader. Records and comments are
    // appended, so *data has to start empty.
    Reader(int ports, NetworkData* data, std::string* why) : ports_(ports), data_(data), why_(why) {}

    bool read(const std::string& text) {
        std::size_t begin = 0;
        std::size_t line = 0;
        // [End] sets ended_, and the text after it is not looked at.
        while (begin < text.size() && !ended_) {
            std::size_t end = text.find('\n', begin);
            if (end == std::string::npos) end = text.size();
            ++line;
            std::string content = text.substr(begin, end - begin);
            begin = end + 1;
            // Comments are cut off before the line is interpreted, so a '!' ends a line in any
            // state, and its text is kept in file order.
            const std::size_t bang = content.find('!');
            if (bang != std::string::npos) {
                data_->comments.push_back(trimmed(content.substr(bang + 1)));
                content.erase(bang);
            }
            content = trimmed(content);
            if (content.empty()) continue;
            if (!take_line(content, line)) return false;
        }
        // `line` is now the last line read, which is the one that failures at the end of the text
        // name.
        return finish(line);
    }

private:
    // The result is false in every case, so that callers can write the message and leave in one
    // return.
    bool fail(std::size_t line, const std::string& what) {
        *why_ = at_line(line) + what;
        return false;
    }

    bool take_line(const std::string& content, std::size_t line) {
        // Information text is free, so this comes first: a '[' or '#' inside the block must not be
        // taken for a keyword or an option line.
        if (inInformation_) {
            if (content[0] == '[' && upper_case(content).rfind("[END INFORMATION]", 0) == 0) inInformation_ = false;
            return true;
        }
        // Keywords are tested before inNoise_, so that [End] is still seen after [Noise Data].
        if (content[0] == '[') return take_keyword(content, line);
        // Blank and comment-only lines never get this far, so they may stand before [Version].
        if (!sawAnything_) sawAnything_ = true;
        if (content[0] == '#') {
            if (sawOptions_) return true;  // later option lines are ignored
            // Records are converted as soon as they are full, so a unit or format given now would
            // come too late for the earlier ones.
            if (!records_.empty() || !pending_.empty()) return fail(line, "the option line must come before the data");
            sawOptions_ = true;
            return parse_option_line(content.substr(1), line, &options_, why_);
        }
        if (inNoise_) return true;
        if (referencesWanted_ > 0) return take_references(content, line);
        if (version2_ && !inNetworkData_) {
            return fail(line, "'" + content.substr(0, 40) + "' is outside [Network Data]");
        }
        // Numbers are passed on one at a time, so a record may run over several lines or share a
        // line with another.
        for (const std::string& word : words_of(content)) {
            if (!take_number(word, line)) return false;
            // The word just read began the noise data, so the rest of its line belongs to that
            // too.
            if (inNoise_) break;
        }
        return true;
    }

    bool take_keyword(const std::string& content, std::size_t line) {
        const std::size_t close = content.find(']');
        if (close == std::string::npos) return fail(line, "a keyword lacks its ']'");
        // Keywords compare in upper case; the argument keeps its own case, so branches that allow
        // any case convert it themselves.
        const std::string keyword = upper_case(content.substr(0, close + 1));
        const std::string argument = trimmed(content.substr(close + 1));
        if (!version2_) {
            // Until [Version] has been seen no other keyword is allowed, and an option line or a
            // number before it rules it out.
            if (keyword != "[VERSION]" || sawAnything_) {
                return fail(line, keyword + " is a version 2.0 keyword, and [Version] 2.0 must come first");
            }
            if (argument != "2.0") return fail(line, "version '" + argument + "' is not read (1.x without [Version], or 2.0)");
            version2_ = true;
            sawAnything_ = true;
            return true;
        }
        // A keyword cannot stand inside a record. The message names the line where the record
        // began, not the keyword's.
        if (!pending_.empty()) return fail(pendingLine_, "the record is cut short by " + keyword);
        referencesWanted_ = 0;
        // Any keyword closes the data section, so numbers after it are refused until [Network
        // Data] opens one.
        inNetworkData_ = false;
        if (keyword == "[NUMBER OF PORTS]") {
            double n = 0;
            if (!number_of(argument, &n) || (n != 1 && n != 2)) {
                return fail(line, "[Number of Ports] is '" + argument + "': only 1 or 2 ports are read");
            }
            // ports_ is what the caller expected, and record_size and take_record rely on it, so
            // the file has to agree.
            if (static_cast<int>(n) != ports_) {
                return fail(line, "[Number of Ports] is " + argument + ", but a file of " + std::to_string(ports_) +
                                      (ports_ == 1 ? " port" : " ports") + " was expected");
            }
            sawPorts_ = true;
        } else if (keyword == "[TWO-PORT DATA ORDER]") {
            if (argument == "12_21") order_ = Order::S12First;
            else if (argument == "21_12") order_ = Order::S21First;
            else return fail(line, "[Two-Port Data Order] is '" + argument + "' (12_21 or 21_12)");
            // order_ has a default, so this flag is the only sign that the file named an order.
            sawOrder_ = true;
        } else if (keyword == "[NUMBER OF FREQUENCIES]") {
            double n = 0;
            // The range test comes before the cast to std::size_t, and it keeps 0 free to mean
            // that the count was not given.
            if (!number_of(argument, &n) || n < 1 || n > static_cast<double>(kMaxReadPoints) || n != std::floor(n)) {
                return fail(line, "[Number of Frequencies] is '" + argument + "' (a whole number from 1 to " +
                                      std::to_string(kMaxReadPoints) + ")");
            }
            frequencies_ = static_cast<std::size_t>(n);
        } else if (keyword == "[NUMBER OF NOISE FREQUENCIES]") {
        } else if (keyword == "[REFERENCE]") {
            // The values may follow on this line or on later ones; take_line passes lines on for
            // as long as some are still wanted.
            referencesWanted_ = ports_;
            references_.clear();
            if (!argument.empty()) return take_references(argument, line);
        } else if (keyword == "[MATRIX FORMAT]") {
            const std::string format = upper_case(argument);
            if (format == "FULL") matrix_ = Matrix::Full;
            else if (format == "LOWER") matrix_ = Matrix::Lower;
            else if (format == "UPPER") matrix_ = Matrix::Upper;
            else return fail(line, "[Matrix Format] is '" + argument + "' (Full, Lower or Upper)");
        } else if (keyword == "[MIXED-MODE ORDER]") {
            return fail(line, "mixed-mode data is not read");
        } else if (keyword == "[BEGIN INFORMATION]") {
            inInformation_ = true;
        } else if (keyword == "[NETWORK DATA]") {
            if (!sawPorts_) return fail(line, "[Network Data] comes before [Number of Ports]");
            if (frequencies_ == 0) return fail(line, "[Network Data] comes before [Number of Frequencies]");
            // Lower and Upper store one off-diagonal value for both places, so only a full matrix
            // needs an order.
            if (ports_ == 2 && matrix_ == Matrix::Full && !sawOrder_) {
                return fail(line, "a two-port file needs [Two-Port Data Order] before [Network Data]");
            }
            inNetworkData_ = true;
        } else if (keyword == "[NOISE DATA]") {
            inNoise_ = true;
        } else if (keyword == "[END]") {
            ended_ = true;
        } else {
            return fail(line, "unknown keyword " + content.substr(0, close + 1));
        }
        return true;
    }

    // May be called several times for one [Reference], as referencesWanted_ carries the count from
    // line to line.
    bool take_references(const std::string& content, std::size_t line) {
        for (const std::string& word : words_of(content)) {
            double ohms = 0;
            if (referencesWanted_ == 0) return fail(line, "[Reference] holds more values than ports");
            if (!number_of(word, &ohms) || !(ohms > 0.0)) {
                return fail(line, "reference '" + word + "' is not a resistance above 0 ohms");
            }
            references_.push_back(ohms);
            --referencesWanted_;
        }
        // The ports are compared once the list is complete, because to_s converts with a single
        // resistance for both.
        if (referencesWanted_ == 0) {
            for (const double ohms : references_) {
                if (ohms != references_.front()) {
                    return fail(line, "the ports have different references, which are not read");
                }
            }
            referenceOhms_ = references_.front();
        }
        return true;
    }

    // One frequency and two numbers a pair: 1 + 2 for one port, 1 + 4 * 2 = 9 for a full two-port
    // matrix, and 1 + 3 * 2 = 7 when a triangle leaves one value out.
    std::size_t record_size() const {
        if (ports_ == 1) return 3;
        return matrix_ == Matrix::Full ? 9 : 7;
    }

    bool take_number(const std::string& word, std::size_t line) {
        double value = 0;
        if (!number_of(word, &value)) return fail(line, "'" + word.substr(0, 40) + "' is not a number");
        // With nothing pending, this number is a record's frequency, and it is checked here before
        // it is stored.
        if (pending_.empty()) {
            pendingLine_ = line;
            const double hertz = value * options_.hertzPerUnit;
            // Both sides are in hertz, as stored frequencies are already scaled. An equal
            // frequency does not count as rising.
            if (!records_.empty() && !(hertz > data_->frequencyHz.back())) {
                // A version 1 two-port file's noise parameters start where
                // the frequency stops rising.
                if (!version2_ && ports_ == 2) {
                    // After a last record at 10 GHz, a line "2 1.5 0.3 45 0.2" starts with 2,
                    // which is below 10. It and the lines after it are then skipped as noise.
                    inNoise_ = true;
                    return true;
                }
                return fail(line, "frequency " + hertz_text(hertz) + " does not rise above the one before (" +
                                      hertz_text(data_->frequencyHz.back()) + ")");
            }
            // The scaled value is tested, because a finite word can still overflow: 1e300 in
            // gigahertz is beyond a double.
            if (!std::isfinite(hertz) || hertz < 0) {
                return fail(line, "frequency '" + word + "' is not a number of hertz from 0 up");
            }
            if (records_.size() >= kMaxReadPoints) {
                return fail(line, "the file holds more than " + std::to_string(kMaxReadPoints) + " frequencies");
            }
        }
        pending_.push_back(value);
        // Tested after each number, so pending_ never holds more than one record.
        if (pending_.size() == record_size()) return take_record();
        return true;
    }

    bool take_record() {
        // Worked out for each record, so that a [Reference] read earlier takes the place of the
        // option line's R.
        const Options options = effective_options();
        std::array<Complex, 4> n{};
        // The frequency is not part of a pair: 9 numbers give 4 pairs, 7 give 3, and 3 give 1.
        const std::size_t pairs = (pending_.size() - 1) / 2;
        for (std::size_t p = 0; p < pairs; ++p) {
            n[p] = pair_value(pending_[1 + 2 * p], pending_[2 + 2 * p], options.format);
        }
        M2 m{n[0], 0.0, 0.0, 0.0};
        if (ports_ == 2) {
            // In m, b is S12 and c is S21. Lower holds 11, 21, 22 and Upper 11, 12, 22; the matrix
            // is symmetric, so both fill b and c from n[1]. In the order 11 21 12 22 the middle
            // two change places, so n[2] goes to b.
            if (matrix_ == Matrix::Lower) m = {n[0], n[1], n[1], n[2]};
            else if (matrix_ == Matrix::Upper) m = {n[0], n[1], n[1], n[2]};
            else if (order_ == Order::S21First || !version2_) m = {n[0], n[2], n[1], n[3]};
            else m = {n[0], n[1], n[2], n[3]};
        }
        M2 s;
        // Version 1 passes true for `normalised`. The finite tests catch what inverse lets
        // through, such as an infinite S that needed no conversion.
        if (!to_s(m, ports_, options, !version2_, &s) || !std::isfinite(std::abs(s.a)) ||
            !std::isfinite(std::abs(s.b)) || !std::isfinite(std::abs(s.c)) || !std::isfinite(std::abs(s.d))) {
            return fail(pendingLine_, "the values at " + hertz_text(pending_[0] * options.hertzPerUnit) +
                                          " do not convert to S");
        }
        // Nothing is appended until the conversion has succeeded, so the lists stay equally long.
        // For one port s12, s21 and s22 stay empty.
        data_->frequencyHz.push_back(pending_[0] * options.hertzPerUnit);
        data_->s11.push_back(s.a);
        if (ports_ == 2) {
            data_->s12.push_back(s.b);
            data_->s21.push_back(s.c);
            data_->s22.push_back(s.d);
        }
        records_.push_back(pendingLine_);
        // An empty pending_ is what makes the next number a frequency.
        pending_.clear();
        return true;
    }

    Options effective_options() const {
        Options options = options_;
        // Zero means that no [Reference] was completed; accepted values are above 0. Version 1
        // files have only R.
        if (version2_ && referenceOhms_ > 0) options.ohms = referenceOhms_;
        return options;
    }

    bool finish(std::size_t line) {
        // A two-port version 1 file cut off after five numbers of a row is reported as having 5 of
        // its 9.
        if (!pending_.empty()) {
            return fail(pendingLine_, "the last record has " + std::to_string(pending_.size()) + " of its " +
                                          std::to_string(record_size()) + " numbers");
        }
        if (referencesWanted_ > 0) return fail(line, "[Reference] lacks a value for every port");
        if (version2_) {
            if (!ended_) return fail(line, "the file ends without [End]");
            // A file that lost records but kept its [End] is caught by this count.
            if (records_.size() != frequencies_) {
                return fail(line, "[Number of Frequencies] is " + std::to_string(frequencies_) + ", but " +
                                      std::to_string(records_.size()) + " are in [Network Data]");
            }
        }
        if (records_.empty()) return fail(line, "the file holds no data");
        data_->ports = ports_;
        // For information only: the stored values are already at 50 ohms and must not be converted
        // again.
        data_->fileReferenceOhms = effective_options().ohms;
        return true;
    }

    int ports_;
    NetworkData* data_;
    std::string* why_;
    Options options_;
    bool sawAnything_ = false, sawOptions_ = false, version2_ = false, ended_ = false;
    bool sawPorts_ = false, sawOrder_ = false, inNetworkData_ = false, inNoise_ = false, inInformation_ = false;
    Order order_ = Order::S21First;
    Matrix matrix_ = Matrix::Full;
    // Zero until [Number of Frequencies] has been read.
    std::size_t frequencies_ = 0;
    // How many [Reference] values are still to come; above zero, lines of numbers go to
    // take_references.
    int referencesWanted_ = 0;
    std::vector<double> references_;
    double referenceOhms_ = 0.0;
    // The open record's numbers as written, the frequency first and not yet scaled to hertz.
    std::vector<double> pending_;
    std::size_t pendingLine_ = 0;
    std::vector<std::size_t> records_;  // the line each record starts on
};

}  // namespace

// Only the last four characters count, in any case, so "ref.S2P" gives 2. Zero means that the name
// is not that of a file read here.
int touchstone_ports_of_name(const std::string& fileName) {
    if (fileName.size() < 4) return 0;
    const std::string extension = upper_case(fileName.substr(fileName.size() - 4));
    if (extension == ".S1P") return 1;
    if (extension == ".S2P") return 2;
    return 0;
}

bool read_touchstone_text(const std::string& text, int ports, NetworkData* data, std::string* why) {
    *data = NetworkData{};
    if (ports != 1 && ports != 2) {
        *why = "only one- and two-port files are read (.s1p, .s2p)";
        return false;
    }
    if (text.size() > kMaxReadFileBytes) {
        *why = "the file is larger than " + std::to_string(kMaxReadFileBytes / (1024 * 1024)) + " MiB";
        return false;
    }
    // Read into a local, so that after a failure the caller's *data is empty and not half filled.
    NetworkData read;
    Reader reader(ports, &read, why);
    if (!reader.read(text)) return false;
    *data = std::move(read);
    return true;
}

}  // namespace measure
