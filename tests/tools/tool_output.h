// What the sweep tool's tests read back: its CSV as rows of named columns,
// and temporary files of their own.
#ifndef OSTREL_TESTS_TOOL_OUTPUT_H
#define OSTREL_TESTS_TOOL_OUTPUT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace tool_test {

inline std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator)) parts.push_back(part);
    return parts;
}

// The CSV as rows of named columns, and its '#' comment lines before the
// header.
struct Csv {
    std::vector<std::string> comments;
    std::vector<std::string> header;
    std::vector<std::map<std::string, std::string>> rows;
};

inline Csv parse_csv(const std::string& text) {
    Csv csv;
    const std::vector<std::string> lines = split(text, '\n');
    std::size_t first = 0;
    while (first < lines.size() && lines[first].rfind('#', 0) == 0) csv.comments.push_back(lines[first++]);
    if (first == lines.size()) return csv;
    csv.header = split(lines[first], ',');
    for (std::size_t i = first + 1; i < lines.size(); ++i) {
        const std::vector<std::string> cells = split(lines[i], ',');
        EXPECT_EQ(cells.size(), csv.header.size()) << "row " << i << ": " << lines[i];
        std::map<std::string, std::string> row;
        for (std::size_t c = 0; c < cells.size() && c < csv.header.size(); ++c) row[csv.header[c]] = cells[c];
        csv.rows.push_back(row);
    }
    return csv;
}

inline long long number(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 0); }

// A cell as a real number; "nan" reads as NaN.
inline double real(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// Named after this process too: test runs of other builds on the same
// machine share the temporary folder.
inline std::string temporary_path(const std::string& name) {
    const std::string path = testing::TempDir() + std::to_string(getpid()) + "_" + name;
    std::remove(path.c_str());
    return path;
}

inline std::string file_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace tool_test

#endif
