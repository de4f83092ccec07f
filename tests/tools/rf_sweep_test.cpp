// ostrel-sweep in RF terms on the simulated instrument (instant time): a
// delay line through a thru calibration of the simulator's own cables, the
// default band-pass against its analytic response, the attenuator taken
// back off, Touchstone files read back by the tests' own reader, the plans,
// the calibration's refusals and the markers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <complex>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "tool_output.h"
#include "touchstone_reader.h"

namespace tool_test {
namespace {

// Runs the sweep program on simulated devices and checks its CSV, Touchstone files, marker text,
// plots and refusals in RF terms. Expected values come from formulas, such as the cables' loss, a
// fixed delay or the band-pass response, evaluated at the frequency that exact_hz derives from a
// row's tuning word. Calibrated tests first store a thru with kThru and then sweep a device behind
// the same cables, so that the cables cancel. Refusals must end with exit code 2, a given message
// and nothing on standard output.
const std::string kTool = OSTREL_SWEEP_PATH;
constexpr double kPi = 3.14159265358979323846;

// The simulator's cables (2 dB at 10 MHz, growing with the square root of
// frequency; 5 ns), exact readings.
const Environment kCables = {{"OSTREL_SIM_FIXTURE_LOSS_DB", "2"},
                             {"OSTREL_SIM_FIXTURE_DELAY_NS", "5"},
                             {"OSTREL_SIM_NOISE", "0"},
                             {"SOURCE_DATE_EPOCH", "1798043531"}};

Environment with(Environment environment, const Environment& more) {
    // The additions go last and earlier entries stay, so a key can occur twice. Tests that
    // override a gain or a date this way count on the later entry taking effect.
    environment.insert(environment.end(), more.begin(), more.end());
    return environment;
}

// A gain of 0 dB leaves only the cables in the thru's reading, which is the part a calibration has
// to take off.
const Environment kThru = with(kCables, {{"OSTREL_SIM_DUT", "thru"}, {"OSTREL_SIM_DUT_GAIN_DB", "0"}});
const Environment kDelayLine = with(kCables, {{"OSTREL_SIM_DUT", "delayline"}});

// The points are 1 MHz apart from 1 MHz, so row n of the CSV is at n + 1 MHz.
const std::vector<std::string> kWide = {"--start", "1M", "--stop", "60M", "--points", "60"};

std::vector<std::string> plus(std::vector<std::string> arguments, const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The frequency the synthesisers make of a point's word.
double exact_hz(const std::map<std::string, std::string>& row) {
    // One step of the 32-bit word at a 180 MHz clock is about 0.042 Hz. For 1 MHz the nearest word
    // is 23860929, which gives 999999.98 Hz.
    return static_cast<double>(number(row.at("tuning_word"))) * 180e6 / 4294967296.0;
}

TEST(RfSweep, DelayLineThroughAThruCalibrationOfTheCables) {
    const std::string calibration = temporary_path("cables.cal");
    const RunResult thru = run_program(kTool, plus(kWide, {"--standard", "thru", "--calibration", calibration}), kThru);
    ASSERT_EQ(thru.exitCode, 0) << thru.err;
    EXPECT_EQ(parse_csv(thru.out).rows.at(0).at("calibrated"), "0") << "a standard is measured as it is";
    // The cables lose at most 2 dB times the square root of 6, about 4.9 dB at 60 MHz, far from
    // the 20 dB at which a thru draws a warning.
    EXPECT_EQ(thru.err.find("warning"), std::string::npos) << thru.err;

    // Uncalibrated, the cables show: 4 dB and 17.5 ns at 40 MHz.
    const Csv raw = parse_csv(run_program(kTool, kWide, kDelayLine).out);
    ASSERT_EQ(raw.rows.size(), 60u);
    // Row 39 is 40 MHz: 2 dB times the square root of 40/10 is 4 dB, and the cables' 5 ns add to
    // the line's 12.5 ns.
    EXPECT_NEAR(real(raw.rows[39].at("s21_db")), -4.0, 0.01);
    EXPECT_NEAR(real(raw.rows[39].at("group_delay_ns")), 17.5, 0.01);

    const RunResult line = run_program(kTool, plus(kWide, {"--calibration", calibration}), kDelayLine);
    ASSERT_EQ(line.exitCode, 0) << line.err;
    EXPECT_EQ(line.err.find("warning"), std::string::npos) << line.err;
    const Csv csv = parse_csv(line.out);
    ASSERT_EQ(csv.rows.size(), 60u);
    for (const auto& row : csv.rows) {
        EXPECT_EQ(row.at("calibrated"), "1");
        EXPECT_NEAR(real(row.at("s21_db")), 0.0, 0.05) << row.at("frequency_hz");
        EXPECT_NEAR(real(row.at("group_delay_ns")), 12.5, 0.1) << row.at("frequency_hz");
        // A pure delay turns the phase by -360 degrees times frequency times delay: -270 degrees
        // at 60 MHz. The remainder below compares modulo a full turn, so a reading of +90 matches
        // it.
        const double expected = -360.0 * exact_hz(row) * 12.5e-9;
        EXPECT_NEAR(std::remainder(real(row.at("s21_deg")) - expected, 360.0), 0.0, 0.01);
    }
    std::remove(calibration.c_str());
}

// A thru behind 40 dB is stored and applied as it is (a fixture may be
// odd), with a warning naming its frequencies: when it is measured, in the
// calibration file, when it is applied and in the files it corrects.
TEST(RfSweep, AThruFarBelowZeroDbIsStoredWithAWarning) {
    const std::string calibration = temporary_path("attenuated.cal");
    const std::string touchstone = temporary_path("attenuated.s2p");
    const std::string warning = "the thru reads more than 20 dB below 0 dB";
    // The 40 dB puts the whole plan under the limit, so the warning must cover all 60 points in a
    // single range.
    const std::string where = "at 1 MHz to 60 MHz (60 points)";
    const RunResult thru = run_program(kTool, plus(kWide, {"--standard", "thru", "--calibration", calibration}),
                                       with(kThru, {{"OSTREL_SIM_DUT_GAIN_DB", "-40"}}));
    ASSERT_EQ(thru.exitCode, 0) << thru.err;
    EXPECT_NE(thru.err.find("warning: " + calibration + ": " + warning), std::string::npos) << thru.err;
    EXPECT_NE(thru.err.find(where), std::string::npos) << thru.err;
    const std::string file = file_text(calibration);
    // The leading newline requires the warning to start a line of its own, as a comment in the
    // calibration file.
    EXPECT_NE(file.find("\n# warning: " + warning), std::string::npos) << file.substr(0, 600);

    const RunResult line = run_program(kTool, plus(kWide, {"--calibration", calibration, "--touchstone", touchstone}),
                                       kDelayLine);
    ASSERT_EQ(line.exitCode, 0) << line.err;
    EXPECT_NE(line.err.find("warning: the calibration: " + warning), std::string::npos) << line.err;
    // The cables cancel, and the thru's -40 dB is subtracted from the line's 0 dB, which leaves
    // +40 dB.
    EXPECT_NEAR(real(parse_csv(line.out).rows.at(10).at("s21_db")), 40.0, 0.1) << "40 dB too high, as warned";
    EXPECT_NE(file_text(touchstone).find("! calibration warning: " + warning), std::string::npos);
    std::remove(calibration.c_str());
    std::remove(touchstone.c_str());
}

// Two sections of 1 / (1 + jQ(f/f0 - f0/f)), Q 5 at 10 MHz, and -1 dB.
std::complex<double> band_pass(double f) {
    // At 10 MHz the bracket is zero and the section is 1. At 5 MHz it is 5 * (0.5 - 2) = -7.5, so
    // each section is 17.6 dB down and the whole filter, with its loss, about 36 dB.
    const std::complex<double> section = 1.0 / std::complex<double>(1.0, 5.0 * (f / 10e6 - 10e6 / f));
    // The 1 dB belongs to the whole filter, so it is applied once and not per section.
    return section * section * std::pow(10.0, -1.0 / 20.0);
}

TEST(RfSweep, DefaultBandPassMatchesItsAnalyticResponse) {
    const RunResult run = run_program(kTool, {"--start", "5M", "--stop", "15M", "--points", "101"},
                                      {{"OSTREL_SIM_NOISE", "0"}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Csv csv = parse_csv(run.out);
    int inBand = 0;
    for (const auto& row : csv.rows) {
        const std::complex<double> expected = band_pass(exact_hz(row));
        const double db = 20.0 * std::log10(std::abs(expected));
        // Rows expected below -20 dB are left out of the comparison; those from 7.6 to 13.2 MHz
        // remain, 57 points.
        if (db < -20.0) continue;
        ++inBand;
        EXPECT_NEAR(real(row.at("s21_db")), db, 0.05) << row.at("frequency_hz");
        // A plain difference is enough here: at the -20 dB edge the two sections together turn
        // about 141 degrees, short of the wrap at 180.
        EXPECT_NEAR(real(row.at("s21_deg")), std::arg(expected) * 180.0 / kPi, 0.05) << row.at("frequency_hz");
    }
    // Guards against the loop passing because it compared hardly anything.
    EXPECT_GT(inBand, 40);
}

TEST(RfSweep, TheAttenuatorIsTakenBackOff) {
    // The default noise at the slowest speed code: 0.01 dB rms.
    const std::vector<std::string> sweep = {"--start", "1M", "--stop", "40M", "--points", "79", "--speed", "0"};
    const Csv open = parse_csv(run_program(kTool, plus(sweep, {"--atten", "0"}), {}).out);
    const Csv attenuated = parse_csv(run_program(kTool, plus(sweep, {"--atten", "2"}), {}).out);
    ASSERT_EQ(open.rows.size(), 79u);
    ASSERT_EQ(attenuated.rows.size(), 79u);
    int both = 0, one = 0;
    for (std::size_t i = 0; i < open.rows.size(); ++i) {
        const double a = real(open.rows[i].at("s21_db")), b = real(attenuated.rows[i].at("s21_db"));
        // A point out of range has no value. `one` counts rows where at least one of the two
        // sweeps lacks it, including rows where both do.
        if (std::isnan(a) || std::isnan(b)) {
            ++one;
            continue;
        }
        ++both;
        // Agreement means the tool has added the attenuation back. Two readings with 0.01 dB rms
        // of noise differ by about 0.014 dB rms, well inside the 0.1 dB allowed.
        EXPECT_NEAR(a, b, 0.1) << open.rows[i].at("frequency_hz");
    }
    EXPECT_GT(both, 30);
    EXPECT_GT(one, 0) << "20 dB more attenuation takes the skirts out of range";
}

TEST(RfSweep, TouchstoneFilesReadBackWithTheCsvsValues) {
    // Out-of-range points below 1.4 MHz and above 72 MHz.
    for (const char* format : {"db", "ma", "ri"}) {
        const std::string path = temporary_path(std::string("filter_") + format + ".s2p");
        const RunResult run = run_program(
            kTool, {"--start", "100k", "--stop", "80M", "--points", "81", "--spacing", "log",
                    "--touchstone", path, "--touchstone-format", format},
            {{"OSTREL_SIM_NOISE", "0"}});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        TouchstoneFile file;
        std::string why;
        ASSERT_TRUE(read_touchstone(file_text(path), 2, &file, &why)) << format << ": " << why;
        const Csv csv = parse_csv(run.out);
        // The CSV keeps a row for a point without a value and the Touchstone file leaves it out,
        // so the file has its own index, which moves only for rows with values.
        std::size_t record = 0, missing = 0;
        for (const auto& row : csv.rows) {
            const double db = real(row.at("s21_db")), degrees = real(row.at("s21_deg"));
            if (std::isnan(db) || std::isnan(degrees)) {
                ++missing;
                continue;
            }
            // Stops before the index can run past the end if the file has too few records.
            ASSERT_LT(record, file.records.size()) << format;
            const TouchstoneRecord& r = file.records[record++];
            // The file's rows are at the planned frequencies, the CSV's
            // frequency_hz within half a tuning-word step of them.
            EXPECT_EQ(r.frequencyHz, real(row.at("planned_hz"))) << format;
            // (printed to the millihertz).
            EXPECT_NEAR(real(row.at("frequency_hz")), r.frequencyHz, 180e6 / 4294967296.0 / 2 + 0.0005) << format;
            // A two-port Touchstone record is ordered S11, S21, S12, S22. Only S21 is measured, so
            // the other three are expected to be zero.
            const std::complex<double> s21 = r.values.at(1);
            EXPECT_NEAR(20.0 * std::log10(std::abs(s21)), db, 1e-6) << format << " " << r.frequencyHz;
            EXPECT_NEAR(std::arg(s21) * 180.0 / kPi, degrees, 1e-6) << format << " " << r.frequencyHz;
            for (const std::size_t zero : {0, 2, 3}) EXPECT_LT(std::abs(r.values.at(zero)), 1e-12);
        }
        // Every record must have been matched to a row: this catches extra ones at the end.
        EXPECT_EQ(record, file.records.size()) << format;
        // Without at least one missing point the rule for leaving rows out would not have been
        // tried.
        EXPECT_GT(missing, 0u);
        EXPECT_EQ(file.comments.at(1), "plan: 100 kHz to 80 MHz, 81 points, log, reference clock 180 MHz");
        std::remove(path.c_str());
    }
}

TEST(RfSweep, PlansLogarithmicAndFromAFile) {
    // Seven points over a ratio of 64 make six equal steps of 2, so every planned frequency is a
    // whole number that can be written out below.
    const Csv log = parse_csv(run_program(kTool, {"--start", "1M", "--stop", "64M", "--points", "7",
                                                  "--spacing", "log"}, {}).out);
    const std::vector<std::string> planned = {"1000000", "2000000", "4000000", "8000000",
                                              "16000000", "32000000", "64000000"};
    ASSERT_EQ(log.rows.size(), planned.size());
    for (std::size_t i = 0; i < planned.size(); ++i) {
        EXPECT_EQ(log.rows[i].at("planned_hz"), planned[i]);
        // Half a tuning-word step is 0.02095 Hz, the furthest the nearest word can lie from the
        // plan.
        EXPECT_LE(std::fabs(exact_hz(log.rows[i]) - real(planned[i])), 0.021) << "the nearest word";
        EXPECT_EQ(number(log.rows[i].at("frequency_hz")), static_cast<long long>(exact_hz(log.rows[i])));
    }

    const std::string list = temporary_path("frequencies.txt");
    // The list tries a comment line, a comment after a value, a unit after a space, a blank line
    // and an exponent, and must give four points. The temporary stream closes the file at the end
    // of the statement, before the tool reads it.
    std::ofstream(list) << "# the pass band, then a spur\n10M\n9.5M  # below\n10.5 MHz\n\n27e6\n";
    const Csv listed = parse_csv(run_program(kTool, {"--frequencies", list}, {}).out);
    ASSERT_EQ(listed.rows.size(), 4u);
    EXPECT_EQ(listed.rows[1].at("planned_hz"), "9500000");
    EXPECT_EQ(listed.rows[3].at("planned_hz"), "27000000");

    std::ofstream(list) << "10M\n\n12 MHz\ntwelve\n";
    RunResult bad = run_program(kTool, {"--frequencies", list}, {});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("line 4: 'twelve' is not a frequency"), std::string::npos) << bad.err;
    EXPECT_EQ(bad.out, "");
    // The list still holds its bad line, but the clash between the two options is the message
    // expected.
    bad = run_program(kTool, {"--frequencies", list, "--points", "5"}, {});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("--frequencies gives the points: leave out --points"), std::string::npos) << bad.err;
    std::remove(list.c_str());
}

// A Touchstone file's frequencies must rise from line to line; a plan
// whose frequencies do not (a list in falling order, a repeated point) is
// refused before measuring when it would be written to one. The CSV takes
// any order.
TEST(RfSweep, TouchstoneNeedsRisingFrequencies) {
    const std::string list = temporary_path("falling.txt");
    const std::string touchstone = temporary_path("falling.s2p");
    // Clears away any file from an earlier run, so that its absence further down proves the
    // refusal wrote nothing.
    std::remove(touchstone.c_str());
    // The repeated point comes with --allow-repeats, so the plan itself is allowed and only the
    // Touchstone file stands in its way.
    const struct {
        std::string frequencies;
        std::vector<std::string> more;
        std::string message;
    } cases[] = {
        {"12M\n10M\n8M\n", {}, "points 1 and 2 (12 MHz and 10 MHz)"},
        {"8M\n10M\n10M\n", {"--allow-repeats"}, "points 2 and 3 (10 MHz and 10 MHz)"},
    };
    for (const auto& c : cases) {
        std::ofstream(list) << c.frequencies;
        const RunResult refused = run_program(kTool, plus({"--frequencies", list, "--touchstone", touchstone}, c.more), {});
        EXPECT_EQ(refused.exitCode, 2) << c.frequencies;
        EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("rising frequencies"), std::string::npos) << refused.err;
        EXPECT_EQ(refused.out, "");
        EXPECT_FALSE(std::ifstream(touchstone).good()) << c.frequencies;
        // The same plan without the Touchstone file must succeed, which shows that the file was
        // the cause of the refusal.
        EXPECT_EQ(run_program(kTool, plus({"--frequencies", list}, c.more), {}).exitCode, 0) << c.frequencies;
    }
    std::remove(list.c_str());
}

TEST(RfSweep, CalibrationsThatDoNotFitAreRefused) {
    const std::string calibration = temporary_path("refusals.cal");
    ASSERT_EQ(run_program(kTool, plus(kWide, {"--standard", "thru", "--calibration", calibration}), kThru).exitCode, 0);
    // Kept so that the stored calibration can be compared as a whole after the refusals.
    const std::string made = file_text(calibration);

    // The first span starts at 999.999 kHz and not 1 MHz because the calibration holds the
    // frequencies actually tuned. The last case is a standard aimed at an existing file of 60
    // points, the one entry that would have written to that file.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--start", "500k", "--stop", "60M", "--points", "61", "--calibration", calibration},
         "does not fit this sweep: 500 kHz (point 1) lies outside the calibration's span, 999.999 kHz to "
         "59.999999 MHz"},
        {plus(kWide, {"--atten", "1", "--calibration", calibration}),
         "the attenuation code is 0 in the calibration and 1 in this sweep"},
        {plus(kWide, {"--mag-scale", "-21000", "--calibration", calibration}),
         "the magnitude detector's slope is -20000 uV/dB in the calibration and -21000 uV/dB"},
        {plus(kWide, {"--calibration", calibration + ".missing"}), "cannot read"},
        {plus(kWide, {"--standard", "thru"}), "--standard thru needs --calibration FILE"},
        // A standard does not replace a calibration of other settings.
        {{"--points", "5", "--standard", "thru", "--calibration", calibration},
         "holds a calibration made with other settings: the number of points is 60"},
    };
    for (const auto& c : cases) {
        const RunResult run = run_program(kTool, c.arguments, kDelayLine);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << "nothing measured";
    }
    // No refusal may have changed the file, not even the one that asked to store a standard in it.
    EXPECT_EQ(file_text(calibration), made);

    // Measured again, the thru is replaced in place, with its new date.
    Environment later = kThru;
    // Added behind the date already in kThru and 3600 seconds after it, so the stamp moves from
    // hour 16 to hour 17.
    later.push_back({"SOURCE_DATE_EPOCH", "1798047131"});
    ASSERT_EQ(run_program(kTool, plus(kWide, {"--standard", "thru", "--calibration", calibration}), later).exitCode, 0);
    const std::string again = file_text(calibration);
    EXPECT_NE(again.find("standard thru 2026-12-23T17:32:11Z\n"), std::string::npos) << again.substr(0, 400);
    // The old stamp must be gone: the new thru takes the place of the old one and is not added
    // beside it.
    EXPECT_EQ(again.find("standard thru 2026-12-23T16:32:11Z"), std::string::npos);
    std::remove(calibration.c_str());
}

TEST(RfSweep, MarkersGoToStderrOrTheirFile) {
    // The points are 50 kHz apart, so the 10 MHz peak falls on one of them.
    const std::vector<std::string> sweep = {"--start", "5M", "--stop", "15M", "--points", "201"};
    const RunResult run = run_program(kTool, plus(sweep, {"--markers"}), {{"OSTREL_SIM_NOISE", "0"}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(parse_csv(run.out).rows.size(), 201u);
    // At the planned frequency, as other tools' files of the same plan.
    EXPECT_EQ(run.err.rfind("peak: 10.000000 MHz, -1.000 dB\n", 0), 0u) << run.err;
    // Two sections of Q 5: each 1.5 dB down, Q (f/f0 - f0/f) = 0.6436.
    const double x = 0.6436 / 5.0 / 2.0, bandwidth = 10e6 * 2.0 * x;
    const std::size_t at = run.err.find("bandwidth: ");
    ASSERT_NE(at, std::string::npos) << run.err;
    // "bandwidth: " is 11 characters long; the figure after it is in MHz.
    EXPECT_NEAR(real(run.err.substr(at + 11)) * 1e6, bandwidth, 0.01 * bandwidth) << run.err;

    const std::string path = temporary_path("markers.txt");
    const RunResult filed = run_program(kTool, plus(sweep, {"--markers-file", path}), {{"OSTREL_SIM_NOISE", "0"}});
    ASSERT_EQ(filed.exitCode, 0) << filed.err;
    // With a file named, the markers leave standard error, and the text in the file must equal
    // what the first run printed there.
    EXPECT_EQ(filed.err, "");
    EXPECT_EQ(file_text(path), run.err);
    std::remove(path.c_str());

    // A flat response has no edges 3 dB below its peak, so the report has to say so instead of
    // giving a width.
    const RunResult flat = run_program(kTool, {"--markers", "--points", "11"},
                                       {{"OSTREL_SIM_DUT", "thru"}, {"OSTREL_SIM_NOISE", "0"}});
    EXPECT_NE(flat.err.find("bandwidth: not found"), std::string::npos) << flat.err;
}

// The plot in RF terms, read from the words of an SVG: the title with the
// span, points, calibration and date, the unit chosen from the span, the
// markers and the shaded gaps.
TEST(RfSweep, ThePlotSaysWhatItShows) {
    if (std::system("command -v gnuplot >/dev/null 2>&1") != 0) GTEST_SKIP() << "no gnuplot";
    const std::string calibration = temporary_path("plot.cal");
    // A span of 400 kHz is narrow enough for the axis and the peak label to be in kHz.
    const std::vector<std::string> narrow = {"--start", "9.8M", "--stop", "10.2M", "--points", "41"};
    ASSERT_EQ(run_program(kTool, plus(narrow, {"--standard", "thru", "--calibration", calibration}), kThru).exitCode, 0);
    const std::string plot = temporary_path("narrow.svg");
    // The thru removes the cables, and the filter's gain is set to 0 dB, so the peak is expected
    // at 0.00 dB. Both runs take the same fixed date from kCables, which is why the title shows
    // one time twice.
    RunResult run = run_program(kTool, plus(narrow, {"--calibration", calibration, "--markers", "--plot", plot}),
                                with(kCables, {{"OSTREL_SIM_DUT_GAIN_DB", "0"}}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string svg = file_text(plot);
    for (const char* words :
         {"9.8 MHz to 10.2 MHz, 41 points, lin, calibrated with the thru of 2026-12-23T16:32:11Z, "
          "measured 2026-12-23T16:32:11Z",
          "frequency (kHz)", "|S21| (dB)", "phase of S21 (degrees)", "peak 10000 kHz, 0.00 dB"}) {
        EXPECT_NE(svg.find(words), std::string::npos) << words;
    }
    EXPECT_EQ(svg.find("shaded: no value"), std::string::npos);

    // A log sweep whose skirts leave the converters' range.
    run = run_program(kTool, {"--start", "100k", "--stop", "80M", "--points", "41", "--spacing", "log",
                              "--plot", plot}, {{"OSTREL_SIM_NOISE", "0"}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The second run wrote to the same path, so the plot has to be read again before its words are
    // checked.
    svg = file_text(plot);
    EXPECT_NE(svg.find("uncalibrated"), std::string::npos);
    EXPECT_NE(svg.find("shaded: no value (out of the converters' range)"), std::string::npos);
    std::remove(plot.c_str());
    std::remove(calibration.c_str());
}

// The calibration's corrections refused before anything is measured, in
// words naming the option.
TEST(RfSweep, CorrectionsThatCannotApplyAreRefused) {
    const std::string kit = temporary_path("broken.kit");
    std::ofstream(kit) << "ostrel-kit 1\nshort_l0_ph\n";
    // The broken kit is also given without --reflection, where the complaint must be about the
    // option and not about the file's content. The .missing and .cal names are never created by
    // this test.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--z0", "75"}, "a transmission sweep stays at 50 ohm"},
        {{"--reflection", "--z0", "0"}, "the reference impedance (ohm) 0 is not a number from 0.1"},
        {{"--port-extension-loss-db", "-1"}, "the port extension's loss (dB) -1 is not a number from 0"},
        {{"--electrical-delay-ns", "later"}, "--electrical-delay-ns: 'later'"},
        {{"--kit", kit}, "--kit defines reflection standards: add --reflection"},
        {{"--reflection", "--kit", kit}, "--kit " + kit + ": line 2: 'KEY VALUE' was expected"},
        {{"--reflection", "--kit", kit + ".missing"}, "it cannot be read"},
        {{"--reflection", "--standard", "isolation", "--calibration", kit + ".cal"},
         "--standard isolation is a transmission standard"},
        {{"--standard", "thru", "--electrical-delay-ns", "1", "--calibration", kit + ".cal"},
         "a standard is measured at the calibration plane"},
    };
    for (const auto& c : cases) {
        const RunResult run = run_program(kTool, c.arguments, kDelayLine);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << "nothing measured";
    }
    std::remove(kit.c_str());
}

}  // namespace
}  // namespace tool_test
