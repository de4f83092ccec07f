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
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ostrel.h"
#include "run_program.h"
#include "tool_output.h"

namespace tool_test {
namespace {

// The build has to define OSTREL_SWEEP_PATH as the path of the tool's executable.
const std::string kTool = OSTREL_SWEEP_PATH;

// The new files the writer made beside `path` (FILE.partial-XXXXXX) and
// left there.
std::vector<std::string> new_files_beside(const std::string& path) {
    // For "/tmp/a.csv" this gives the folder "/tmp" and the prefix "a.csv.partial". Without a
    // slash, npos + 1 wraps to 0, so the whole name is used and the current folder is searched.
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string prefix = path.substr(slash + 1) + ".partial";
    std::vector<std::string> found;
    // A folder that cannot be opened gives the same empty list as one without such files.
    if (DIR* listing = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(listing)) {
            if (std::string(entry->d_name).rfind(prefix, 0) == 0) found.push_back(folder + "/" + entry->d_name);
        }
        closedir(listing);
    }
    return found;
}

// Twenty steps from 5 to 15 MHz are 500 kHz each, and the peak may lie one step off the centre.
// The test needs no exact shape of the filter, only where its loss is least.
TEST(SweepTool, PeakOfTheDefaultFilterLiesAtItsCentre) {
    const RunResult run = run_program(kTool, {"--start", "5M", "--stop", "15M", "--points", "21"}, {});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "") << "no progress bar when stderr is not a terminal";
    EXPECT_EQ(run.out.back(), '\n');
    const Csv csv = parse_csv(run.out);
    const std::vector<std::string> expected = {
        "frequency_hz", "planned_hz", "tuning_word", "s21_db", "s21_deg", "group_delay_ns",
        "calibrated", "adc1_word", "adc1_counts", "adc1_uv", "adc1_range", "adc2_word",
        "adc2_counts", "adc2_uv", "adc2_range", "dds_us", "start_us", "done_us"};
    EXPECT_EQ(csv.header, expected);
    ASSERT_EQ(csv.rows.size(), 21u);

    // The magnitude detector falls by 20 mV per dB: the peak is the lowest
    // voltage.
    std::size_t peak = 0;
    for (std::size_t i = 0; i < csv.rows.size(); ++i) {
        EXPECT_EQ(csv.rows[i].at("adc1_range"), "0");
        // The strict comparison keeps the first of several equally low voltages.
        if (number(csv.rows[i].at("adc1_uv")) < number(csv.rows[peak].at("adc1_uv"))) peak = i;
    }
    const long long step = 500000;
    EXPECT_LE(std::llabs(number(csv.rows[peak].at("frequency_hz")) - 10000000), step);
    // Dividing by -20000 microvolts turns the reading into dB, so a loss of 1 dB is a reading near
    // 20000, with 2000 either way allowed. The phase detector below gives 5000 microvolts a
    // degree, so its limit is one degree.
    EXPECT_NEAR(number(csv.rows[peak].at("adc1_uv")) / -20000.0, -1.0, 0.1) << "the filter's loss";
    EXPECT_NEAR(number(csv.rows[peak].at("adc2_uv")) / -5000.0, 0.0, 1.0) << "no phase at the centre";
    // The word is the frequency over the clock times 2^32: 5/180 of 4294967296 is 119304647.1,
    // rounded to 119304647.
    EXPECT_EQ(number(csv.rows[0].at("tuning_word")), 119304647) << "5 MHz at 180 MHz";
}

// The simulator's trace names the tuning word every conversion ran at. Each
// point's readings, restarts included, must have run at that point's word,
// with no frame arriving while they converted.
TEST(SweepTool, EveryReadingBelongsToTheFrequencyItIsReportedAt) {
    // The trace is a second record of the same sweep, written by the simulator instead of the
    // tool, so a row that carries another point's reading shows up as a difference between the
    // two.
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
        // Split at spaces, a data line holds the tuning word in field 1, the two ADC words in
        // fields 3 and 4, all in hex, and in field 5 whether a frame disturbed the conversion.
        if (line.rfind("data ", 0) == 0) readings.push_back(split(line, ' '));
    }
    // The indexing below relies on this count of 15 * 3 = 45: reading r of point p is entry p * 3
    // + r, so the second reading of the third point is entry 7. A missing or extra reading would
    // shift all that follow.
    ASSERT_EQ(readings.size(), static_cast<std::size_t>(points * averages));
    for (int p = 0; p < points; ++p) {
        const auto& row = csv.rows[static_cast<std::size_t>(p)];
        for (int r = 0; r < averages; ++r) {
            const std::vector<std::string>& data = readings[static_cast<std::size_t>(p * averages + r)];
            EXPECT_EQ(std::strtoll(data[1].c_str(), nullptr, 16), number(row.at("tuning_word")))
                << "point " << p << " reading " << r;
            EXPECT_EQ(data[5], "0") << "point " << p << " reading " << r << " was disturbed";
        }
        // The row's raw words are those of the point's last reading, not a mean: for the first
        // point that is entry 2.
        const std::vector<std::string>& last = readings[static_cast<std::size_t>(p * averages + averages - 1)];
        EXPECT_EQ(std::strtoll(last[3].c_str(), nullptr, 16), number(row.at("adc1_word"))) << p;
        EXPECT_EQ(std::strtoll(last[4].c_str(), nullptr, 16), number(row.at("adc2_word"))) << p;
    }
    std::remove(trace.c_str());
}

// One ADC alone: its columns only, and the right detector in them.
TEST(SweepTool, OneAdcAloneReadsItsOwnDetector) {
    // With the noise at 0, the level follows from the settings alone and can be checked to within
    // a microvolt.
    const Environment thru = {{"OSTREL_SIM_DUT", "thru"}, {"OSTREL_SIM_NOISE", "0"},
                              {"OSTREL_SIM_DUT_GAIN_DB", "-3"}};
    const RunResult first = run_program(kTool, {"--adc", "first", "--points", "3", "--atten", "1"}, thru);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const Csv magnitude = parse_csv(first.out);
    // The full header has 18 columns; leaving out the four of the other ADC makes 14.
    EXPECT_EQ(magnitude.header.size(), 14u);
    EXPECT_EQ(magnitude.rows[0].count("adc2_uv"), 0u);
    // The simulated gain gives -3 dB and the attenuator setting another -10 dB. At 20 mV per dB,
    // 13 dB are 260000 microvolts.
    EXPECT_NEAR(number(magnitude.rows[0].at("adc1_uv")), 260000, 1) << "-13 dB";

    const RunResult second = run_program(kTool, {"--adc", "second", "--points", "3"},
                                         {{"OSTREL_SIM_DUT", "thru"}, {"OSTREL_SIM_NOISE", "0"},
                                          {"OSTREL_SIM_DUT_DELAY_NS", "12.5"}});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const Csv phase = parse_csv(second.out);
    EXPECT_EQ(phase.rows[0].count("adc1_uv"), 0u);
    // Row 1 is the middle of three points from 5 to 15 MHz, so 10 MHz. A delay of 12.5 ns is an
    // eighth of its 100 ns period, which is 45 degrees, or 225000 microvolts at 5 mV a degree.
    EXPECT_NEAR(number(phase.rows[1].at("adc2_uv")), 5000 * 45, 2) << "-45 degrees at 10 MHz";
}

// The root mean square distance from `expected`, not from the rows' own mean, so a constant offset
// counts as well as noise. It divides by the number of rows, so there has to be at least one.
double spread_around(const Csv& csv, const char* column, double expected) {
    double square = 0;
    for (const auto& row : csv.rows) square += std::pow(number(row.at(column)) - expected, 2);
    return std::sqrt(square / static_cast<double>(csv.rows.size()));
}

// Sixteen readings a point: a quarter of the noise of one.
TEST(SweepTool, AveragesTheReadingsOfAPoint) {
    const Environment noisyThru = {{"OSTREL_SIM_DUT", "thru"}, {"OSTREL_SIM_NOISE", "2000"}};
    // Both runs share these arguments and the environment, so the averaging is the only setting
    // that differs.
    const std::vector<std::string> sweep = {"--points", "40", "--speed", "9"};
    std::vector<std::string> averaged = sweep;
    averaged.insert(averaged.end(), {"--averages", "16"});
    const RunResult one = run_program(kTool, sweep, noisyThru);
    const RunResult sixteen = run_program(kTool, averaged, noisyThru);
    ASSERT_EQ(one.exitCode, 0) << one.err;
    ASSERT_EQ(sixteen.exitCode, 0) << sixteen.err;
    // 20000 microvolts is the level the readings scatter around, 1 dB at 20 mV per dB.
    const double single = spread_around(parse_csv(one.out), "adc1_uv", 20000);
    const double mean = spread_around(parse_csv(sixteen.out), "adc1_uv", 20000);
    EXPECT_GT(single, 30000) << "45 mV rms at the fastest code";
    // Averaging 16 independent readings divides the noise by the square root of 16, so by 4. With
    // only 40 points the measured spread itself varies, so a factor of 2.5 is enough: from 45000,
    // the mean must come below 18000, where 11250 is ideal.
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
        // Points whose eight readings all stayed in the range are passed over; the checks below
        // concern flagged points only.
        if (row.at("adc1_range") == "0") continue;
        ++flagged;
        EXPECT_EQ(row.at("adc1_range"), "-1");
        // A mean above 1250000 would show that an out-of-range reading had been counted. The lower
        // limit lies 90 mV under the 1.24 V level, twice the noise of a single reading.
        EXPECT_LE(number(row.at("adc1_uv")), 1250000);
        EXPECT_GT(number(row.at("adc1_uv")), 1150000);
    }
    // Without this the loop would pass without having checked anything if no point were flagged.
    EXPECT_GT(flagged, 0);
}

// The shell's `command -v` searches PATH without running gnuplot, and its exit status is the
// answer.
bool gnuplot_installed() { return std::system("command -v gnuplot >/dev/null 2>&1") == 0; }

[[maybe_unused]] bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Each plot is what its name says, gnuplot's output stays out of the CSV
// and the messages, and nothing is left beside the plot.
TEST(SweepTool, DrawsThePlotInTheFormatOfItsName) {
    if (!gnuplot_installed()) GTEST_SKIP() << "gnuplot is not installed";
    // The name in capitals checks that the case of the ending does not matter. Each format is
    // recognised by the first bytes of the file, so a plot drawn in the wrong format fails even
    // when it exists and is not empty.
    const struct {
        const char* name;
        std::string leadingBytes;
    } plots[] = {{"sweep_plot.png", "\x89PNG"}, {"sweep_plot.svg", "<?xml"}, {"sweep_plot.PDF", "%PDF"}};
    for (const auto& plot : plots) {
        const std::string path = temporary_path(plot.name);
        // Steps fine enough for the filter's group delay: no warning.
        const RunResult run = run_program(kTool, {"--points", "41", "--plot", path}, {});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(parse_csv(run.out).rows.size(), 41u);
        // substr is cut to the expected length; a shorter or empty file gives a shorter string and
        // fails the comparison instead of reading past its end.
        EXPECT_EQ(file_text(path).substr(0, plot.leadingBytes.size()), plot.leadingBytes) << plot.name;
        EXPECT_EQ(new_files_beside(path), std::vector<std::string>{});
        std::remove(path.c_str());
    }
}

// A gnuplot that fails: its error text in one line of the tool's message,
// its stdout nowhere, and the earlier plot kept.
TEST(SweepTool, AFailingGnuplotKeepsTheEarlierPlot) {
    const std::string folder = temporary_path("fake_gnuplot");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string gnuplot = folder + "/gnuplot";
    // The script first reads its input to the end, so the tool can hand over its commands without
    // meeting a closed pipe. It then writes to both of its outputs and fails. The unnamed stream
    // closes at the end of this statement; the script must be complete and no longer open for
    // writing before it is executed.
    std::ofstream(gnuplot) << "#!/bin/sh\ncat >/dev/null\necho 'PNG junk on stdout'\n"
                              "printf '\\n  plot x\\n       ^\\n  line 7: undefined variable: x\\n' >&2\n"
                              "exit 1\n";
    chmod(gnuplot.c_str(), 0700);
    const std::string plot = temporary_path("kept_plot.png");
    std::ofstream(plot) << "the earlier plot";
    const char* path = std::getenv("PATH");
    const RunResult run = run_program(kTool, {"--points", "41", "--plot", plot},
                                      {{"PATH", folder + ":" + (path != nullptr ? path : "")}});
    // The exit code tells of the failed plot although the measurement went well: all 41 rows are
    // still expected on stdout further down.
    EXPECT_EQ(run.exitCode, 5);
    // The script's error text has a blank line, an indented "plot x", a line with only a caret,
    // and the reason. The blank and caret lines are dropped, the indents are trimmed and the rest
    // is joined by ": ".
    EXPECT_NE(run.err.find("no plot: gnuplot failed: plot x: line 7: undefined variable: x\n"),
              std::string::npos)
        << run.err;
    // A single newline means that the message is the only line, with no warning and no stray
    // gnuplot text beside it.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.out.find("junk"), std::string::npos);
    EXPECT_EQ(parse_csv(run.out).rows.size(), 41u);
    EXPECT_EQ(file_text(plot), "the earlier plot");
    EXPECT_EQ(new_files_beside(plot), std::vector<std::string>{});
    std::remove(plot.c_str());
    std::remove(gnuplot.c_str());
    // rmdir removes only an empty folder, so the script has to be deleted first.
    rmdir(folder.c_str());
}

// One bad call: `message` is a part that stderr must contain, not its whole text, so a case can
// check only the words that matter.
struct ErrorCase {
    std::vector<std::string> arguments;
    Environment environment;
    int exitCode;
    std::string message;
};

// Bad input and a missing instrument stop before anything is written to
// stdout, with a message that says what is wrong.
TEST(SweepTool, ErrorsBeforeTheSweep) {
    // The expected codes fall into groups: 2 for arguments that cannot be used, 3 for the
    // instrument, 5 for the plot and 6 for the output. A message with a newline at its end checks
    // that nothing follows: with both --start and --stop typed there is no hint about the default
    // stop, while the case with --start alone must have it. "10.0000005M" is half a hertz off a
    // whole number, and 95 MHz lies above half of the 180 MHz clock. The /dev/zero cases name a
    // file without an end, so the tool must refuse it without reading it whole.
    const ErrorCase cases[] = {
        {{"--bogus"}, {}, 2, "--bogus"},
        {{"--start", "20M", "--stop", "10M"}, {}, 2,
         "the stop frequency (10 MHz) lies below the start (20 MHz)\n"},
        {{"--start", "20M"}, {}, 2,
         "the stop frequency (15 MHz) lies below the start (20 MHz); without --stop the stop is "
         "15 MHz"},
        {{"--points", "0"}, {}, 2, "--points: '0' is out of range; allowed: whole numbers 1 to 1000000"},
        {{"--averages", "1.5"}, {}, 2, "--averages: '1.5' is not a whole number"},
        {{"--start", "1.5X"}, {}, 2, "--start: '1.5X' is not a frequency"},
        {{"--stop", "10.0000005M"}, {}, 2, "is not a whole number of hertz"},
        {{"--stop", "5G"}, {}, 2, "too large"},
        {{"--stop", "95M"}, {}, 2, "below half its reference clock (90 MHz)"},
        {{"--speed", "32"}, {}, 2, "--speed"},
        {{"--group-delay-aperture", "4"}, {}, 2, "--group-delay-aperture: the group delay aperture must be an odd number"},
        {{"--group-delay-aperture", "1"}, {}, 2, "--group-delay-aperture: '1' is out of range"},
        {{"--adc", "third"}, {}, 2, "--adc"},
        {{"--mag-scale", "inf"}, {}, 2, "--mag-scale: 'inf' is not a number"},
        {{"--phase-scale", "0"}, {}, 2, "--phase-scale: a detector scale must not be 0"},
        {{"--plot", ""}, {}, 2, "--plot: the file name is empty"},
        {{"--plot", "x.gif"}, {}, 2, "gnuplot draws .png, .svg or .pdf files only; nothing was measured"},
        {{"--plot", "no-such-folder/x.png"}, {}, 5,
         "--plot: the folder no-such-folder does not exist; nothing was measured"},
        {{"--output", "no-such-folder/x.csv"}, {}, 6, "--output: the folder no-such-folder does not exist"},
        {{"--output", "x.png", "--plot", "x.png"}, {}, 2, "--output and --plot name the same file"},
        {{"--output", "x.s2p", "--touchstone", "./x.s2p"}, {}, 2, "--output and --touchstone name the same file"},
        {{"--markers-file", "x.txt", "--output", "x.txt"}, {}, 2, "--output and --markers-file name the same file"},
        {{"--output", "."}, {}, 6, "--output: . is a folder; nothing was measured"},
        {{"--frequencies", "/dev/zero"}, {}, 2, "--frequencies: /dev/zero is not a text file"},
        {{"--calibration", "/dev/zero"}, {}, 2, "--calibration /dev/zero: /dev/zero is not a text file"},
        // Points 0.05 Hz apart round to the same hertz, so to the same word.
        {{"--start", "1M", "--stop", "1.00001M", "--points", "200"}, {}, 2,
         "points 1 and 2 (1 MHz and 1 MHz) round to the same tuning word 23860929"},
        {{}, {{"OSTREL_SIM_CONNECTED", "0"}}, 3,
         "no instrument: OstrelOpen reported error code 103 (not opened); check that the "
         "instrument is connected and powered"},
        {{}, {{"OSTREL_SIM_SEED", "minus one"}}, 3, "OSTREL_SIM_SEED"},
        {{"--plot", "x.png"}, {{"PATH", "/nonexistent"}}, 5, "--plot needs gnuplot, which is not on PATH"},
    };
    for (const ErrorCase& c : cases) {
        // The case with a useless PATH still starts the tool, because run_program uses posix_spawn
        // with a path and does not search PATH.
        const RunResult run = run_program(kTool, c.arguments, c.environment);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Not even the CSV header may appear, so a script reading stdout cannot take a refused
        // call for an empty sweep.
        EXPECT_EQ(run.out, "") << c.message;
    }
}

// One injected fault: `rowsWritten` counts the data rows that must be on stdout when the sweep
// stops, without the comment and the header.
struct StopCase {
    Environment environment;
    std::size_t rowsWritten;
    std::string message;
};

// A sweep that stops says where and why; the rows before it are whole.
TEST(SweepTool, ErrorsDuringTheSweep) {
    // Two readings a point make readings 7 and 8 those of point 4, so three rows are whole. For
    // the writes, the first four come before the sweep and each point takes three: two frames and
    // one restart. Point 1 uses writes 5 to 7, point 2 uses 8 to 10, and write 11 is the first of
    // point 3, which leaves two rows. The frequencies follow from nine steps over 10 MHz: point 4
    // lies at 5 + 3 * 1.111111 = 8.333333 MHz.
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
        // Retries are off, as a second attempt could get past a fault that is injected once. The
        // time-out of 20 ms is the number the first message must repeat.
        const RunResult run = run_program(
            kTool, {"--points", "10", "--averages", "2", "--timeout", "20", "--retries", "0"},
            c.environment);
        EXPECT_EQ(run.exitCode, 4) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        const auto lines = static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n'));
        // Half a row would change the count or, with the check below, leave the text without its
        // closing newline. The fault before the first point still leaves the two opening lines.
        EXPECT_EQ(lines, c.rowsWritten + 2) << "the comment, the header and whole rows: " << run.out;
        EXPECT_EQ(run.out.back(), '\n');
    }
}

// A failed write ends the sweep at once with exit 6 and says where and why.
TEST(SweepTool, AFailedWriteIsReported) {
    // Every write to /dev/full fails with "no space left". The second case starts the tool without
    // any descriptor 1, so its failure is of another kind and needs its own message.
    RunOptions full;
    full.stdoutPath = "/dev/full";
    RunOptions closed;
    closed.closeStdout = true;
    const struct {
        RunOptions options;
        std::string message;
    } cases[] = {
        {full, "cannot write to standard output: No space left on device; nothing was measured"},
        {closed, "cannot write to standard output: it is closed"},
    };
    for (const auto& c : cases) {
        // Stdout is not captured in the first case, so the test can rely only on the exit code and
        // on stderr.
        const RunResult run = run_program(kTool, {"--points", "500"}, {}, c.options);
        EXPECT_EQ(run.exitCode, 6) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

// --output replaces its file only with a whole sweep; a sweep that stops
// leaves the earlier file as it was and its rows in the new file beside it.
// A calibration is never written over by the sweep it corrects.
TEST(SweepTool, AnOutputNamingTheCalibrationIsRefused) {
    const std::string calibration = temporary_path("kept.cal");
    // This run stores a real calibration first, so the refusals below cannot come from a file that
    // is absent or unreadable.
    ASSERT_EQ(run_program(kTool, {"--points", "11", "--standard", "thru", "--calibration", calibration}, {}).exitCode, 0);
    const std::string made = file_text(calibration);
    // Both options that write a file are tried with the calibration's own name. The contents are
    // compared after each, since an exit code of 2 alone would not show that the file had been
    // left unopened for writing.
    for (const char* option : {"--output", "--markers-file"}) {
        const RunResult run = run_program(kTool, {"--points", "11", "--calibration", calibration, option, calibration}, {});
        EXPECT_EQ(run.exitCode, 2) << option;
        EXPECT_NE(run.err.find(std::string(option) + " and --calibration name the same file"), std::string::npos)
            << run.err;
        EXPECT_EQ(file_text(calibration), made) << option;
    }
    std::remove(calibration.c_str());
}

TEST(SweepTool, OutputIsReplacedOnlyByAWholeSweep) {
    const std::string csv = temporary_path("sweep_output.csv");
    const RunResult good = run_program(kTool, {"--points", "5", "--output", csv}, {});
    ASSERT_EQ(good.exitCode, 0) << good.err;
    EXPECT_EQ(good.out, "");
    const std::string first = file_text(csv);
    EXPECT_EQ(parse_csv(first).rows.size(), 5u);
    // After a whole sweep the new file has taken the place of the named one, so none may remain
    // beside it.
    EXPECT_EQ(new_files_beside(csv), std::vector<std::string>{});

    // The same output name is used again, now with a file to lose. The eighth read fails and no
    // retry is allowed, so the sweep ends early.
    const RunResult stopped = run_program(kTool, {"--points", "5", "--output", csv, "--retries", "0"},
                                          {{"OSTREL_SIM_FAIL_READ_AT", "8"}});
    EXPECT_EQ(stopped.exitCode, 4);
    const std::vector<std::string> kept = new_files_beside(csv);
    // The number is asserted, not just expected, because kept[0] is used from here on.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(stopped.err.find("points were written to " + kept[0] + " (" + csv + " was left as it was)"),
              std::string::npos)
        << stopped.err;
    // The earlier contents must be the same byte for byte, while the interrupted rows are found
    // under the new name with a full header.
    EXPECT_EQ(file_text(csv), first);
    const Csv partial = parse_csv(file_text(kept[0]));
    EXPECT_EQ(partial.header, parse_csv(first).header);
    EXPECT_LT(partial.rows.size(), 5u);
    std::remove(csv.c_str());
    std::remove(kept[0].c_str());
}

// A calibration reached through a linked folder is still the calibration:
// the CSV may not replace it. A linked calibration stays a link when a
// standard is stored in it; a FIFO gets the rows and stays a FIFO; a
// device that cannot be written fails the sweep and stays the device.
TEST(SweepTool, WritesFilesWhateverTheirNamesPointAt) {
    const std::string folder = temporary_path("linked");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // `dated` is the real file and `current` a link to it. The link's target has no folder because
    // a relative target is looked up from where the link lies.
    const std::string dated = folder + "/2026-12-19.cal", current = folder + "/current.cal";
    ASSERT_EQ(symlink("2026-12-19.cal", current.c_str()), 0);
    // "here" leads back to its own folder, so folder/here/X and folder/X are one file under two
    // names. Comparing the texts of the paths would not notice that.
    ASSERT_EQ(symlink(".", (folder + "/here").c_str()), 0);
    const RunResult stored = run_program(kTool, {"--points", "5", "--standard", "thru", "--calibration", current}, {});
    ASSERT_EQ(stored.exitCode, 0) << stored.err;
    struct stat status {};
    // lstat looks at the link itself; stat would follow it and report a regular file even if the
    // link was intact.
    ASSERT_EQ(lstat(current.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    // Reading through `dated` proves that the standard went into the file behind the link, and not
    // into a new file put in the link's place.
    const std::string made = file_text(dated);
    EXPECT_EQ(made.rfind("ostrel-calibration", 0), 0u);

    const RunResult refused =
        run_program(kTool, {"--points", "5", "--calibration", dated, "--output", folder + "/here/2026-12-19.cal"}, {});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("--output and --calibration name the same file"), std::string::npos) << refused.err;
    EXPECT_EQ(file_text(dated), made);

    const std::string fifo = folder + "/rows.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string rows;
    // Opening a FIFO for writing waits until someone opens it for reading, and run_program returns
    // only when the tool has ended, so the reading needs its own thread. It ends when the tool
    // closes the FIFO, and `rows` may be used only after the join.
    std::thread reader([&] { rows = file_text(fifo); });
    const RunResult piped = run_program(kTool, {"--points", "5", "--output", fifo}, {});
    reader.join();
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(parse_csv(rows).rows.size(), 5u);
    ASSERT_EQ(lstat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));

    // The folder is removed before the possible skip below, so it does not stay behind on a
    // machine without /dev/full.
    std::system(("rm -rf '" + folder + "'").c_str());

    if (lstat("/dev/full", &status) != 0) GTEST_SKIP() << "no /dev/full here";
    const RunResult full = run_program(kTool, {"--points", "5", "--output", "/dev/full"}, {});
    EXPECT_EQ(full.exitCode, 6);
    EXPECT_NE(full.err.find("cannot write to /dev/full"), std::string::npos) << full.err;
    ASSERT_EQ(lstat("/dev/full", &status), 0);
    // A tool that put a new file in the place of its output would have left a regular file here
    // instead of a character device.
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

// One read in a hundred fails: the retries carry the sweep through, and
// without them it stops.
TEST(SweepTool, RetriesCarryASweepThroughFailedReads) {
    // Both runs get the same rate of failures and differ only in whether a failed read may be
    // tried again.
    const Environment flaky = {{"OSTREL_SIM_FAIL_READ_PROB", "0.01"}};
    const RunResult retried = run_program(kTool, {"--points", "101"}, flaky);
    EXPECT_EQ(retried.exitCode, 0) << retried.err;
    EXPECT_EQ(parse_csv(retried.out).rows.size(), 101u);
    // The retries must be reported even though the sweep succeeded. The search starts at " of", as
    // the number of points concerned depends on the simulated failures.
    EXPECT_NE(retried.err.find(" of 101 points needed a retry\n"), std::string::npos) << retried.err;

    const RunResult once = run_program(kTool, {"--points", "101", "--retries", "0"}, flaky);
    EXPECT_EQ(once.exitCode, 4);
    EXPECT_LT(parse_csv(once.out).rows.size(), 101u);
}

// One attempt at a point: the word that was loaded and the data lines, split at spaces, that
// followed before the next load.
struct TraceAttempt {
    long long tuningWord = 0;
    std::vector<std::vector<std::string>> readings;
};

// The trace cut at every synthesiser load: one attempt at a point each.
std::vector<TraceAttempt> attempts_in(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::vector<TraceAttempt> attempts;
    while (std::getline(file, line)) {
        const std::vector<std::string> words = split(line, ' ');
        if (line.rfind("frame dds-load", 0) == 0) {
            // Bytes 6..9 of the frame: the first synthesiser's tuning word.
            TraceAttempt attempt;
            // Byte 0 of the frame is word 3 of the line, so bytes 6 to 9 are words 9 to 12. Their
            // hex digits are joined with the highest byte first: 07, 1C, 71 and C7 give
            // 0x071C71C7, which is 119304647.
            attempt.tuningWord = std::strtoll((words[9] + words[10] + words[11] + words[12]).c_str(),
                                              nullptr, 16);
            attempts.push_back(attempt);
        } else if (line.rfind("data ", 0) == 0 && !attempts.empty()) {
            // Data lines before the first load belong to no point and are left out by the
            // condition above.
            attempts.back().readings.push_back(words);
        }
    }
    return attempts;
}

// A retried point's row is the mean of its last attempt's readings alone.
TEST(SweepTool, ARetriedPointKeepsOnlyItsLastAttemptsReadings) {
    const std::string trace = temporary_path("retry_trace.txt");
    // Four readings a point at a failure rate of 4 % make retries likely, and up to five retries
    // let the sweep finish. The noise makes the readings differ, so a mean that mixed in those of
    // a failed attempt would not match.
    const int points = 20, averages = 4;
    const RunResult run = run_program(
        kTool, {"--points", std::to_string(points), "--averages", std::to_string(averages), "--speed", "9",
                "--retries", "5"},
        {{"OSTREL_SIM_TRACE", trace}, {"OSTREL_SIM_FAIL_READ_PROB", "0.04"}, {"OSTREL_SIM_NOISE", "2k"}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Csv csv = parse_csv(run.out);
    ASSERT_EQ(csv.rows.size(), static_cast<std::size_t>(points));
    const std::vector<TraceAttempt> attempts = attempts_in(trace);
    // Each point loads its word once per attempt, so more loads than points means that at least
    // one was retried. Otherwise the test would prove nothing.
    ASSERT_GT(attempts.size(), static_cast<std::size_t>(points)) << "no point was retried";
    for (const auto& row : csv.rows) {
        const long long word = number(row.at("tuning_word"));
        // The loop runs on after a match, so the pointer ends at the latest attempt with this
        // word. It points into `attempts`, which must not change while it is in use.
        const TraceAttempt* last = nullptr;
        for (const TraceAttempt& attempt : attempts) {
            if (attempt.tuningWord == word) last = &attempt;
        }
        ASSERT_NE(last, nullptr) << word;
        // Exactly four readings: an attempt that broke off has fewer, and the row must not be
        // based on one.
        ASSERT_EQ(last->readings.size(), static_cast<std::size_t>(averages)) << word;
        long long sum = 0;
        for (const auto& reading : last->readings) {
            EXPECT_EQ(std::strtoll(reading[1].c_str(), nullptr, 16), word);
            std::int32_t range = 0;
            // Each raw word is converted first and the microvolts are averaged afterwards, then
            // rounded to the nearest whole number, halves away from zero: a sum of 80002 gives
            // 20000.5 and so 20001.
            sum += OstrelADCResultTouVolts(
                static_cast<std::uint32_t>(std::strtoull(reading[3].c_str(), nullptr, 16)), 0, &range);
        }
        EXPECT_EQ(number(row.at("adc1_uv")), std::llround(static_cast<double>(sum) / averages)) << word;
    }
    std::remove(trace.c_str());
}

// SIGINT and SIGTERM: whole rows only, the count in the message, and the
// instrument left alone after the interruption's last collection.
TEST(SweepTool, AnInterruptedSweepKeepsWholeRowsAndLeavesTheInstrumentIdle) {
    // The exit codes follow the shell's custom of 128 plus the signal's number: 130 for SIGINT,
    // which is 2, and 143 for SIGTERM, which is 15.
    const struct {
        int signal;
        int exitCode;
        const char* name;
    } cases[] = {{SIGINT, 130, "SIGINT"}, {SIGTERM, 143, "SIGTERM"}};
    for (const auto& c : cases) {
        const std::string trace = temporary_path("interrupt_trace.txt");
        const std::string out = temporary_path("interrupt_out.csv");
        RunOptions interrupt;
        interrupt.stdoutPath = out;
        interrupt.signal = c.signal;
        // run_program counts the lines in the output file, so the signal arrives when rows have
        // been written and not while the tool is still starting. A million points leave plenty of
        // sweep to interrupt.
        interrupt.signalAfterLines = 50;
        // The file has to exist beforehand, since run_program opens a caller's file without
        // creating it.
        std::ofstream(out).flush();
        const RunResult run = run_program(
            kTool, {"--points", "1000000", "--stop", "80M", "--allow-repeats", "--averages", "3"},
            {{"OSTREL_SIM_TRACE", trace}}, interrupt);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        const std::string text = file_text(out);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        const Csv csv = parse_csv(text);  // checks every row's cells
        EXPECT_GE(csv.rows.size(), 49u);
        // The number in the message is compared with the rows found in the file, so rows that were
        // counted but never written out would be noticed.
        EXPECT_NE(run.err.find(std::string("interrupted by ") + c.name + "; " +
                               std::to_string(csv.rows.size()) +
                               " of 1000000 points were written to standard output\n"),
                  std::string::npos)
            << run.err;

        std::ifstream file(trace);
        std::string line, last;
        while (std::getline(file, line)) last = line;
        // A frame sent after the last data line would have started work on an instrument that
        // nobody reads any more.
        EXPECT_EQ(last.rfind("data ", 0), 0u) << "a frame after the last collection: " << last;
        std::remove(trace.c_str());
        std::remove(out.c_str());
    }
}

// The suffix and the exponent form mean the same, in the tool's options and
// in the simulator's settings.
TEST(SweepTool, NumbersInEitherFormMeanTheSame) {
    // The two runs are compared as text in these columns, with the noise at 0 so that a difference
    // can come only from how the numbers were read.
    const std::vector<std::string> columns = {"frequency_hz", "tuning_word", "adc1_uv", "adc2_uv"};
    const RunResult suffixes = run_program(
        kTool, {"--start", "5M", "--stop", "15M", "--points", "11", "--settle", "1k"},
        {{"OSTREL_SIM_NOISE", "0"}, {"OSTREL_SIM_DUT_FREQ", "9.5M"}});
    const RunResult exponents = run_program(
        kTool, {"--start", "5e6", "--stop", "1.5e7", "--points", "1.1e1", "--settle", "1e3"},
        {{"OSTREL_SIM_NOISE", "0"}, {"OSTREL_SIM_DUT_FREQ", "9.5e6"}});
    ASSERT_EQ(suffixes.exitCode, 0) << suffixes.err;
    ASSERT_EQ(exponents.exitCode, 0) << exponents.err;
    const Csv a = parse_csv(suffixes.out), b = parse_csv(exponents.out);
    ASSERT_EQ(a.rows.size(), 11u);
    ASSERT_EQ(b.rows.size(), 11u);
    for (std::size_t i = 0; i < a.rows.size(); ++i) {
        for (const std::string& column : columns) EXPECT_EQ(a.rows[i].at(column), b.rows[i].at(column));
    }
    // Row 5 is the middle of 11 points, so 10 MHz was planned. Its word is 238609294.2 rounded to
    // 238609294, and that word makes 238609294 * 180 MHz / 2^32 = 9999999.991 Hz. The two columns
    // keep the wish and the result apart.
    EXPECT_EQ(a.rows[5].at("planned_hz"), "10000000");
    EXPECT_EQ(a.rows[5].at("frequency_hz"), "9999999.991") << "the nearest word makes 9999999.99 Hz";
}

// A time-out shorter than a reading takes is warned about; the sweep goes
// on (in instant time nothing times out).
TEST(SweepTool, WarnsOfATimeOutShorterThanAReading) {
    // The limit is tested from both sides: a reading takes 41 ms with these settings, so 40 must
    // bring the warning and 41 must leave stderr empty.
    const RunResult run = run_program(kTool, {"--points", "2", "--speed", "2", "--timeout", "40"}, {});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(parse_csv(run.out).rows.size(), 2u);
    EXPECT_NE(run.err.find("warning: --timeout 40 ms is shorter than a reading takes at speed code 2 "
                           "with --settle 1000 (41 ms on the simulated instrument)"),
              std::string::npos)
        << run.err;
    const RunResult enough = run_program(kTool, {"--points", "2", "--speed", "2", "--timeout", "41"}, {});
    EXPECT_EQ(enough.err, "");
}

TEST(SweepTool, VersionAndHelp) {
    const RunResult version = run_program(kTool, {"--version"}, {});
    EXPECT_EQ(version.exitCode, 0);
    // Only the beginning is fixed, so the tool's own version can change without changing this
    // test; the number of the library is checked separately below.
    EXPECT_EQ(version.out.rfind("ostrel-sweep ", 0), 0u) << version.out;
    EXPECT_NE(version.out.find("(OstrelVersion 301)"), std::string::npos) << version.out;
    const RunResult help = run_program(kTool, {"--help"}, {});
    EXPECT_EQ(help.exitCode, 0);
    // The help must name these options and explain the exit codes for a failed CSV and for the two
    // signals.
    for (const char* text : {"--retries", "--output", "--allow-repeats", "--version", "6 the CSV",
                             "130 interrupted by SIGINT, 143 by SIGTERM"}) {
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    }
}

// Runs the tool with stderr on a new terminal, and stdout on the same
// terminal or in a file; returns what the terminal showed.
std::string terminal_output(bool stdoutOnTheTerminal, const std::string& file) {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the process that
    // opens it.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    // The returned text is a marker, and the caller compares it to skip the test. It must stay the
    // same in both places.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no terminal";
    const std::string slave = ptsname(master);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the child opens this side of the terminal. If the parent held it open too, the read
    // loop below would wait for ever after the child had ended.
    posix_spawn_file_actions_addopen(&actions, 2, slave.c_str(), O_RDWR | O_NOCTTY, 0);
    if (stdoutOnTheTerminal) {
        // The actions run in the order they were added, so descriptor 2 is already the terminal
        // when it is copied to 1.
        posix_spawn_file_actions_adddup2(&actions, 2, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    std::vector<std::string> arguments = {kTool, "--points", "200"};
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    std::string instant = "OSTREL_SIM_TIME=instant";
    // The child gets this one variable and nothing else of the environment, so settings of the
    // machine cannot change what is drawn.
    char* envp[] = {&instant[0], nullptr};
    pid_t child = 0;
    std::string shown;
    if (posix_spawn(&child, kTool.c_str(), &actions, nullptr, argv.data(), envp) == 0) {
        char buffer[4096];
        for (;;) {
            // The reading comes before waitpid because a terminal holds only a limited amount: a
            // child with more to show would block, and the parent would wait for it in vain.
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;  // EIO once the child closed the terminal
            shown.append(buffer, static_cast<std::size_t>(n));
        }
        waitpid(child, nullptr, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(master);
    return shown;
}

// The progress bar is drawn on a terminal of its own, and not on the
// terminal that shows the rows.
TEST(SweepTool, TheProgressBarNeverSharesALineWithData) {
    const std::string file = temporary_path("bar_rows.csv");
    const std::string bar = terminal_output(false, file);
    if (bar == "no terminal") GTEST_SKIP() << "this machine offers no pseudo-terminal (/dev/pts)";
    // The bar must have reached its end, with all 200 points counted, while the rows went to the
    // file untouched.
    EXPECT_NE(bar.find("] 200/200 "), std::string::npos) << bar;
    EXPECT_EQ(parse_csv(file_text(file)).rows.size(), 200u);
    const std::string rows = terminal_output(true, file);
    // The opening bracket serves as the sign of a bar, as the rows contain none.
    EXPECT_EQ(rows.find('['), std::string::npos) << "a bar among the rows";
    // The terminal may turn each newline into a carriage return and a newline, which leaves the
    // number of newlines the same: 200 rows and two opening lines.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 202);  // the comment, the header, the rows
    std::remove(file.c_str());
}

}  // namespace
}  // namespace tool_test
