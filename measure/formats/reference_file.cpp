/*
 * Turns a file's text into the ReferenceTrace a sweep is compared with, choosing the reader by the
 * ending of the file's name. read_reference_file loads the text and hands it to
 * reference_from_text, which uses either the CSV reader or the Touchstone reader followed by
 * reference_from_network. Results are built in a local and moved to the caller's trace only on
 * success, so a failed read leaves the trace it had.
 */
#include "measure/formats/reference_file.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "measure/files/input_file.h"
#include "measure/formats/sweep_csv_reader.h"

namespace measure {
namespace {

// Both separators count on every platform, so "data\ref.s2p" and "data/ref.s2p" both give
// "ref.s2p".
std::string base_name(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool is_csv_name(const std::string& fileName) {
    if (fileName.size() < 4) return false;
    std::string extension = fileName.substr(fileName.size() - 4);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".csv";
}

}  // namespace

bool read_bounded_text(const std::string& path, std::size_t limit, std::string* text, std::string* why) {
    return read_text_file(path, text, why, limit);
}

bool reference_from_network(const NetworkData& data, bool reflection, ReferenceTrace* trace, std::string* why) {
    // The Touchstone reader leaves s21 empty for a one-port file, so without this test the trace
    // would have frequencies and no values.
    if (!reflection && data.ports != 2) {
        *why = "a one-port file holds S11 only, and a transmission sweep compares S21 (give a .s2p)";
        return false;
    }
    ReferenceTrace made;
    made.reflection = reflection;
    made.frequencyHz = data.frequencyHz;
    made.values = reflection ? data.s11 : data.s21;
    *trace = std::move(made);
    return true;
}

bool reference_from_text(const std::string& fileName, const std::string& text, bool reflection,
                         ReferenceTrace* trace, std::string* why) {
    const std::string name = base_name(fileName);
    ReferenceTrace made;
    std::string problem;
    if (is_csv_name(fileName)) {
        if (!read_sweep_csv_text(text, &made, &problem)) {
            *why = name + ": " + problem;
            return false;
        }
        // Only the CSV's header tells which parameter it holds, so this test has to follow the
        // read. A two-port Touchstone file serves either kind of sweep.
        if (made.reflection != reflection) {
            *why = name + " holds " + (made.reflection ? "S11 (a reflection sweep)" : "S21 (a transmission sweep)") +
                   ", and this sweep measures " + (reflection ? "S11" : "S21");
            return false;
        }
    } else {
        const int ports = touchstone_ports_of_name(fileName);
        if (ports == 0) {
            *why = name + ": a reference is a Touchstone file (.s1p, .s2p) or a sweep's CSV (.csv)";
            return false;
        }
        NetworkData data;
        if (!read_touchstone_text(text, ports, &data, &problem) ||
            !reference_from_network(data, reflection, &made, &problem)) {
            *why = name + ": " + problem;
            return false;
        }
    }
    // Neither branch sets the name, so it is filled in here for both.
    made.name = name;
    *trace = std::move(made);
    return true;
}

bool read_reference_file(const std::string& path, bool reflection, ReferenceTrace* trace, std::string* why) {
    std::string text;
    if (!read_bounded_text(path, kMaxReadFileBytes, &text, why)) return false;
    return reference_from_text(path, text, reflection, trace, why);
}

}  // namespace measure
