// A Touchstone (version 1.x) reader for the tests, written from the format's
// definition alone: '!' comments anywhere, one option line
// "# <unit> <parameter> <format> R <ohms>" whose fields may come in any
// order and any case and default to GHZ S MA R 50, and data as
// whitespace-separated numbers that may run over several lines, each
// record a frequency and 2 * ports^2 numbers (two-port records in the order
// 11, 21, 12, 22).
#ifndef OSTREL_TESTS_TOUCHSTONE_READER_H
#define OSTREL_TESTS_TOUCHSTONE_READER_H

#include <complex>
#include <string>
#include <vector>

struct TouchstoneRecord {
    double frequencyHz = 0.0;
    std::vector<std::complex<double>> values;  // in the file's order
};

struct TouchstoneFile {
    std::string parameter = "S";
    double referenceOhms = 50.0;
    std::vector<std::string> comments;  // without the '!'
    std::vector<TouchstoneRecord> records;
};

// False, with *why, for text that breaks the format.
bool read_touchstone(const std::string& text, int ports, TouchstoneFile* file, std::string* why);

#endif
