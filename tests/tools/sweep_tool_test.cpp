// ostrel-sweep run as a program on the simulated instrument (in its instant
// time): the sweep it measures, that every reading belongs to the frequency
// it is reported at, and its errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "run_program.h"

namespace tool_test {
namespace {

const std::string kTool = OSTREL_SWEEP_PATH;

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator)) parts.push_back(part);
    return parts;
}

// The CSV as rows of named columns.
struct Csv {
    std::vector<std::string> header;
    std::vector<std::map<std::string, std::string>> rows;
};

Csv parse_csv(const std::string& text) {
    Csv csv;
    const std::vector<std::string> lines = split(text, '\n');
    if (lines.empty()) return csv;
    csv.header = split(lines[0], ',');
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> cells = split(lines[i], ',');
        EXPECT_EQ(cells.size(), csv.header.size()) << "row " << i << ": " << lines[i];
        std::map<std::string, std::string> row;
        for (std::size_t c = 0; c < cells.size() && c < csv.header.size(); ++c) row[csv.header[c]] = cells[c];
        csv.rows.push_back(row);
    }
    return csv;
}

long long number(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 0); }

// Named after this process too: test runs of other builds on the same
// machine share the temporary folder.
std::string temporary_path(const std::string& name) {
    const std::string path = testing::TempDir() + std::to_string(getpid()) + "_" + name;
    std::remove(path.c_str());
    return path;
}

TEST(SweepTool, PeakOfTheDefaultFilterLiesAtItsCentre) {
    const RunResult run = run_program(kTool, {"--start", "5M", "--stop", "15M", "--points", "21"}, {});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "") << "no progress bar when stderr is not a terminal";
    EXPECT_EQ(run.out.back(), '\n');
    const Csv csv = parse_csv(run.out);
    const std::vector<std::string> expected = {
        "frequency_hz", "tuning_word", "adc1_word", "adc1_counts", "adc1_uv", "adc1_range",
        "adc2_word", "adc2_counts", "adc2_uv", "adc2_range", "dds_us", "start_us", "done_us"};
    EXPECT_EQ(csv.header, expected);
    ASSERT_EQ(csv.rows.size(), 21u);

    // The magnitude detector falls by 20 mV per dB: the peak is the lowest
    // voltage.
    std::size_t peak = 0;
    for (std::size_t i = 0; i < csv.rows.size(); ++i) {
        EXPECT_EQ(csv.rows[i].at("adc1_range"), "0");
        if (number(csv.rows[i].at("adc1_uv")) < number(csv.rows[peak].at("adc1_uv"))) peak = i;
    }
    const long long step = 500000;
    EXPECT_LE(std::llabs(number(csv.rows[peak].at("frequency_hz")) - 10000000), step);
    EXPECT_NEAR(number(csv.rows[peak].at("adc1_uv")) / -20000.0, -1.0, 0.1) << "the filter's loss";
    EXPECT_NEAR(number(csv.rows[peak].at("adc2_uv")) / -5000.0, 0.0, 1.0) << "no phase at the centre";
    EXPECT_EQ(number(csv.rows[0].at("tuning_word")), 119304647) << "5 MHz at 180 MHz";
}

// The simulator's trace names the tuning word every conversion ran at. Each
// point's readings, restarts included, must have run at that point's word,
// with no frame arriving while they converted.
TEST(SweepTool, EveryReadingBelongsToTheFrequencyItIsReportedAt) {
    const std::string trace = temporary_path("sweep_trace.txt");
    const int points = 15, averages = 3;
    const RunResult run = run_program(
        kTool, {"--start", "1M", "--stop", "29M", "--points", std::to_string(points), "--averages",
                std::to_string(averages), "--speed", "9", "--settle", "0"},
        {{"OSTREL_SIM_TRACE", trace}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Csv csv = parse_csv(run.out);
    ASSERT_EQ(csv.rows.size(), static_cast<std::size_t>(points));

    std::ifstream file(trace);
    std::string line;
    std::vector<std::vector<std::string>> readings;
    while (std::getline(file, line)) {
        if (line.rfind("data ", 0) == 0) readings.push_back(split(line, ' '));
    }
    ASSERT_EQ(readings.size(), static_cast<std::size_t>(points * averages));
    for (int p = 0; p < points; ++p) {
        const auto& row = csv.rows[static_cast<std::size_t>(p)];
        for (int r = 0; r < averages; ++r) {
            const std::vector<std::string>& data = readings[static_cast<std::size_t>(p * averages + r)];
            EXPECT_EQ(std::strtoll(data[1].c_str(), nullptr, 16), number(row.at("tuning_word")))
                << "point " << p << " reading " << r;
            EXPECT_EQ(data[5], "0") << "point " << p << " reading " << r << " was disturbed";
        }
        const std::vector<std::string>& last = readings[static_cast<std::size_t>(p * averages + averages - 1)];
        EXPECT_EQ(std::strtoll(last[3].c_str(), nullptr, 16), number(row.at("adc1_word"))) << p;
        EXPECT_EQ(std::strtoll(last[4].c_str(), nullptr, 16), number(row.at("adc2_word"))) << p;
    }
    std::remove(trace.c_str());
}

// One ADC alone: its columns only, and the right detector in them.
TEST(SweepTool, OneAdcAloneReadsItsOwnDetector) {
    const Environment thru = {{"OSTREL_SIM_DUT", "thru"}, {"OSTREL_SIM_NOISE", "0"},
                              {"OSTREL_SIM_DUT_GAIN_DB", "-3"}};
    const RunResult first = run_program(kTool, {"--adc", "first", "--points", "3", "--atten", "1"}, thru);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const Csv magnitude = parse_csv(first.out);
    EXPECT_EQ(magnitude.header.size(), 9u);
    EXPECT_EQ(magnitude.rows[0].count("adc2_uv"), 0u);
    EXPECT_NEAR(number(magnitude.rows[0].at("adc1_uv")), 260000, 1) << "-13 dB";

    const RunResult second = run_program(kTool, {"--adc", "second", "--points", "3"},
                                         {{"OSTREL_SIM_DUT", "thru"}, {"OSTREL_SIM_NOISE", "0"},
                                          {"OSTREL_SIM_DUT_DELAY_NS", "12.5"}});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const Csv phase = parse_csv(second.out);
    EXPECT_EQ(phase.rows[0].count("adc1_uv"), 0u);
    EXPECT_NEAR(number(phase.rows[1].at("adc2_uv")), 5000 * 45, 2) << "-45 degrees at 10 MHz";
}

double spread_around(const Csv& csv, const char* column, double expected) {
    double square = 0;
    for (const auto& row : csv.rows) square += std::pow(number(row.at(column)) - expected, 2);
    return std::sqrt(square / static_cast<double>(csv.rows.size()));
}

// Sixteen readings a point: a quarter of the noise of one.
TEST(SweepTool, AveragesTheReadingsOfAPoint) {
    const Environment noisyThru = {{"OSTREL_SIM_DUT", "thru"}, {"OSTREL_SIM_NOISE", "2000"}};
    const std::vector<std::string> sweep = {"--points", "40", "--speed", "9"};
    std::vector<std::string> averaged = sweep;
    averaged.insert(averaged.end(), {"--averages", "16"});
    const RunResult one = run_program(kTool, sweep, noisyThru);
    const RunResult sixteen = run_program(kTool, averaged, noisyThru);
    ASSERT_EQ(one.exitCode, 0) << one.err;
    ASSERT_EQ(sixteen.exitCode, 0) << sixteen.err;
    const double single = spread_around(parse_csv(one.out), "adc1_uv", 20000);
    const double mean = spread_around(parse_csv(sixteen.out), "adc1_uv", 20000);
    EXPECT_GT(single, 30000) << "45 mV rms at the fastest code";
    EXPECT_LT(mean, single / 2.5);
}

// Readings out of the range are flagged and left out of the mean.
TEST(SweepTool, FlagsAPointWithReadingsOutOfTheRange) {
    // 1.24 V at the detector, 45 mV of noise: some readings pass 1.25 V.
    const RunResult run = run_program(kTool, {"--points", "20", "--speed", "9", "--averages", "8"},
                                      {{"OSTREL_SIM_DUT", "thru"}, {"OSTREL_SIM_NOISE", "2000"},
                                       {"OSTREL_SIM_DUT_GAIN_DB", "-62"}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    int flagged = 0;
    for (const auto& row : parse_csv(run.out).rows) {
        if (row.at("adc1_range") == "0") continue;
        ++flagged;
        EXPECT_EQ(row.at("adc1_range"), "-1");
        EXPECT_LE(number(row.at("adc1_uv")), 1250000);
        EXPECT_GT(number(row.at("adc1_uv")), 1150000);
    }
    EXPECT_GT(flagged, 0);
}

TEST(SweepTool, DrawsThePlot) {
    const char* path = std::getenv("PATH");
    if (path == nullptr || std::system("command -v gnuplot >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "gnuplot is not installed";
    }
    const std::string png = temporary_path("sweep_plot.png");
    const RunResult run = run_program(kTool, {"--points", "11", "--plot", png}, {});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::ifstream file(png, std::ios::binary);
    char magic[4] = {};
    file.read(magic, 4);
    EXPECT_EQ(std::string(magic, 4), "\x89PNG");
    std::remove(png.c_str());
}

struct ErrorCase {
    std::vector<std::string> arguments;
    Environment environment;
    int exitCode;
    std::string message;
};

// Bad input and a missing instrument stop before anything is written to
// stdout, with a message that says what is wrong.
TEST(SweepTool, ErrorsBeforeTheSweep) {
    const ErrorCase cases[] = {
        {{"--bogus"}, {}, 2, "--bogus"},
        {{"--start", "20M", "--stop", "10M"}, {}, 2, "the stop frequency lies below the start"},
        {{"--points", "0"}, {}, 2, "--points"},
        {{"--start", "1.5X"}, {}, 2, "--start: '1.5X' is not a frequency"},
        {{"--stop", "10.0000005M"}, {}, 2, "is not a whole number of hertz"},
        {{"--stop", "5G"}, {}, 2, "too large"},
        {{"--stop", "95M"}, {}, 2, "below half its reference clock (90 MHz)"},
        {{"--speed", "32"}, {}, 2, "--speed"},
        {{"--adc", "third"}, {}, 2, "--adc"},
        {{}, {{"OSTREL_SIM_CONNECTED", "0"}}, 3, "no instrument: OstrelOpen reported error code 103"},
        {{}, {{"OSTREL_SIM_SEED", "minus one"}}, 3, "OSTREL_SIM_SEED"},
        {{"--plot", "x.png"}, {{"PATH", "/nonexistent"}}, 5, "--plot needs gnuplot, which is not on PATH"},
    };
    for (const ErrorCase& c : cases) {
        const RunResult run = run_program(kTool, c.arguments, c.environment);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << c.message;
    }
}

struct StopCase {
    Environment environment;
    std::size_t rowsWritten;
    std::string message;
};

// A sweep that stops says where and why; the rows before it are whole.
TEST(SweepTool, ErrorsDuringTheSweep) {
    const StopCase cases[] = {
        // The 8th reading, the second of point 4, never comes.
        {{{"OSTREL_SIM_DROP_REPLY_AT", "8"}},
         3,
         "the sweep stopped at point 4 of 10 (8.333333 MHz), reading 2 of 2: OstrelGetADCResult "
         "returned 2 (no reading within 20 ms, a failed read, or the device not usable); 3 of 10 "
         "points were written"},
        // Writes: three reset frames, the attenuator, then two a point and
        // one a restart.
        {{{"OSTREL_SIM_FAIL_WRITE_AT", "11"}},
         2,
         "the sweep stopped at point 3 of 10 (7.222222 MHz): OstrelSetDDS returned 2 (the device "
         "failed); 2 of 10 points were written"},
        {{{"OSTREL_SIM_FAIL_READ_AT", "2"}}, 0,
         "the sweep stopped before the first point: OstrelResetDDS returned 2"},
    };
    for (const StopCase& c : cases) {
        const RunResult run =
            run_program(kTool, {"--points", "10", "--averages", "2", "--timeout", "20"}, c.environment);
        EXPECT_EQ(run.exitCode, 4) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        const auto lines = static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n'));
        EXPECT_EQ(lines, c.rowsWritten + 1) << "the header and whole rows: " << run.out;
        EXPECT_EQ(run.out.back(), '\n');
    }
}

}  // namespace
}  // namespace tool_test
