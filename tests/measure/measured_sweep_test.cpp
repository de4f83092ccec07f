// A measured sweep on the simulated instrument, against the files the sweep
// tool wrote for the same sweeps (reference_sweeps/, made by its make.sh):
// every path, uncalibrated and calibrated, whole, stopped by the instrument
// and stopped by the caller, gives the same CSV, Touchstone file and markers
// byte for byte (the CSV's clock readings aside, which no two runs share),
// or the same refusal; and its standards give the same calibration files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "measure/calibration/calibration.h"
#include "measure/measured_sweep.h"
#include "measure/plans/frequency_plan.h"
#include "ostrel.h"

namespace {

const std::string kReferences = OSTREL_REFERENCE_SWEEPS;
const std::string kDate = "2026-12-23T16:32:11Z";  // the references' SOURCE_DATE_EPOCH
using Variables = std::vector<std::pair<std::string, std::string>>;

std::string read(const std::string& name) {
    std::ifstream file(kReferences + "/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The CSV without its last three columns, dds_us, start_us and done_us:
// clock readings, different in every run ('#' comment lines kept whole).
std::string without_clock(const std::string& csv) {
    std::string kept;
    std::istringstream lines(csv);
    for (std::string line; std::getline(lines, line);) {
        const bool comment = line.rfind('#', 0) == 0;
        for (int column = 0; column < 3 && !comment; ++column) line.erase(line.rfind(','));
        kept += line + "\n";
    }
    return kept;
}

measure::Calibration calibration_file(const std::string& name) {
    measure::Calibration calibration;
    std::string why;
    EXPECT_TRUE(measure::parse_calibration(read(name), &calibration, &why)) << why;
    return calibration;
}

measure::SweepSettings settings(bool reflection) {
    measure::SweepSettings made;
    std::string why;
    EXPECT_TRUE(measure::make_swept_plan(measure::Spacing::Linear, 1000000, 60000000, 21, 180000000,
                                         &made.plan, &why))
        << why;
    made.reflection = reflection;
    return made;
}

// Runs `sweep` on a simulated instrument of these variables (instant
// time), stopping it after `callerStopsAfter` points when not 0.
bool run_on(const Variables& variables, measure::MeasuredSweep* sweep, std::size_t callerStopsAfter = 0) {
    for (const char* name : {"OSTREL_SIM_PATH", "OSTREL_SIM_DUT", "OSTREL_SIM_DUT_GAIN_DB", "OSTREL_SIM_DUT_R",
                             "OSTREL_SIM_DUT_L", "OSTREL_SIM_DUT_C", "OSTREL_SIM_FIXTURE_LOSS_DB",
                             "OSTREL_SIM_FIXTURE_DELAY_NS", "OSTREL_SIM_FAIL_READ_AT"}) {
        unsetenv(name);
    }
    setenv("OSTREL_SIM_TIME", "instant", 1);
    for (const auto& [name, value] : variables) setenv(name.c_str(), value.c_str(), 1);
    std::int32_t error = 0;
    VNADeviceHelper* instrument = OstrelOpen(0, 0, 0, &error);
    EXPECT_NE(instrument, nullptr) << error;
    if (instrument == nullptr) return false;
    const bool complete = sweep->run(
        instrument,
        [&](const measure::PointResult& point) {
            return callerStopsAfter == 0 || point.index + 1 < callerStopsAfter;
        },
        nullptr);
    OstrelClose(instrument);
    return complete;
}

const Variables kCables = {{"OSTREL_SIM_FIXTURE_LOSS_DB", "2"}, {"OSTREL_SIM_FIXTURE_DELAY_NS", "5"}};
const Variables kRlc = {{"OSTREL_SIM_PATH", "reflection"}, {"OSTREL_SIM_DUT", "series-rlc"},
                        {"OSTREL_SIM_DUT_R", "30"}, {"OSTREL_SIM_DUT_L", "1u"}, {"OSTREL_SIM_DUT_C", "100p"}};

Variables with(Variables variables, const Variables& more) {
    variables.insert(variables.end(), more.begin(), more.end());
    return variables;
}

enum class Ending { Whole, DeviceStops, CallerStops };

TEST(MeasuredSweep, GivesTheFilesTheSweepToolWrote) {
    const struct {
        bool reflection;
        const char* calibration;  // the file applied, or null
        const char* name;         // of the reference files
    } sweeps[] = {
        {false, nullptr, "transmission-uncalibrated"},
        {false, "thru.cal", "transmission-thru"},
        {true, nullptr, "reflection-uncalibrated"},
        {true, "bridge.cal", "reflection-osl"},
    };
    for (const auto& s : sweeps) {
        for (const Ending ending : {Ending::Whole, Ending::DeviceStops, Ending::CallerStops}) {
            const std::string name = s.name;
            SCOPED_TRACE(name + (ending == Ending::Whole ? " whole" : ending == Ending::DeviceStops ? " device stops"
                                                                                                  : " caller stops"));
            measure::MeasuredSweep sweep(settings(s.reflection));
            std::string why, text;
            if (s.calibration != nullptr) {
                ASSERT_TRUE(sweep.apply_calibration(calibration_file(s.calibration), &why)) << why;
            }
            const Variables variables = s.reflection ? kRlc : kCables;
            const bool complete =
                ending == Ending::DeviceStops ? run_on(with(variables, {{"OSTREL_SIM_FAIL_READ_AT", "40"}}), &sweep)
                                              : run_on(variables, &sweep, ending == Ending::CallerStops ? 3 : 0);
            EXPECT_EQ(complete, ending == Ending::Whole);
            EXPECT_EQ(sweep.complete(), complete);
            EXPECT_EQ(sweep.calibrated(), s.calibration != nullptr);
            const std::string extension = s.reflection ? ".s1p" : ".s2p";
            if (ending == Ending::Whole) {
                EXPECT_EQ(without_clock(sweep.csv_text()), without_clock(read(name + "-whole.csv")));
                ASSERT_TRUE(sweep.touchstone_text("x" + extension, measure::TouchstoneFormat::Db, kDate, &text, &why))
                    << why;
                EXPECT_EQ(text, read(name + "-whole" + extension));
                // The tool's --markers: the fixed markers and the searches.
                ASSERT_TRUE(sweep.markers_text(measure::MarkerRequest{}, &text, &why)) << why;
                EXPECT_EQ(text, read(name + "-whole.markers"));
                continue;
            }
            // Stopped at the fourth point either way: the three before it,
            // the last with its delay from the step before it.
            EXPECT_EQ(without_clock(sweep.csv_text()), without_clock(read(name + "-device.csv")));
            EXPECT_EQ(sweep.measured_count(), 3u);
            EXPECT_EQ(sweep.failure().reason,
                      ending == Ending::DeviceStops ? measure::StopReason::Device : measure::StopReason::Caller);
            EXPECT_FALSE(sweep.touchstone_text("x" + extension, measure::TouchstoneFormat::Db, kDate, &text, &why));
            EXPECT_NE(why.find("3 of 21 points were measured"), std::string::npos) << why;
            EXPECT_FALSE(sweep.markers_text(&text, &why));
            EXPECT_NE(why.find("3 of 21 points were measured"), std::string::npos) << why;
            EXPECT_FALSE(sweep.calibration_text(s.reflection ? "open" : "thru", "", kDate, &text, &why));
        }
    }
}

TEST(MeasuredSweep, RefusesACalibrationWithoutTheStandardsOfItsPath) {
    measure::MeasuredSweep transmission(settings(false)), reflection(settings(true));
    std::string why;
    EXPECT_FALSE(transmission.apply_calibration(calibration_file("bridge.cal"), &why));
    EXPECT_EQ(why, "the calibration holds no thru");
    EXPECT_FALSE(reflection.apply_calibration(calibration_file("thru.cal"), &why));
    EXPECT_EQ(why, "the calibration lacks the open, the short and the load");
    measure::MeasuredSweep other(settings(false));
    measure::Calibration thru = calibration_file("thru.cal");
    thru.settings.detector.attenuationStepDb = 6;
    EXPECT_FALSE(other.apply_calibration(thru, &why));
    EXPECT_NE(why.find("the calibration does not fit this sweep: "), std::string::npos) << why;
    EXPECT_FALSE(transmission.calibrated() || reflection.calibrated() || other.calibrated());
}

// The standards measured one after the other into one file, as the sweep
// tool stores them.
TEST(MeasuredSweep, ItsStandardsMakeTheSweepToolsCalibrationFiles) {
    measure::MeasuredSweep thru(settings(false));
    run_on(with(kCables, {{"OSTREL_SIM_DUT", "thru"}, {"OSTREL_SIM_DUT_GAIN_DB", "0"}}), &thru);
    std::string text, why;
    ASSERT_TRUE(thru.calibration_text("thru", "", kDate, &text, &why)) << why;
    EXPECT_EQ(text, read("thru.cal"));

    std::string bridge;
    for (const char* standard : {"open", "short", "load"}) {
        measure::MeasuredSweep sweep(settings(true));
        run_on({{"OSTREL_SIM_PATH", "reflection"}, {"OSTREL_SIM_DUT", standard}}, &sweep);
        ASSERT_TRUE(sweep.calibration_text(standard, bridge, kDate, &bridge, &why)) << why;
    }
    EXPECT_EQ(bridge, read("bridge.cal"));

    // A name the path does not measure, and a calibrated sweep.
    for (const char* name : {"bogus", "open", ""}) {
        EXPECT_FALSE(thru.calibration_text(name, "", kDate, &text, &why)) << name;
        EXPECT_NE(why.find("a transmission sweep measures the thru"), std::string::npos) << why;
    }
    measure::MeasuredSweep calibrated(settings(false));
    ASSERT_TRUE(calibrated.apply_calibration(calibration_file("thru.cal"), &why)) << why;
    run_on(kCables, &calibrated);
    EXPECT_FALSE(calibrated.calibration_text("thru", "", kDate, &text, &why));
    EXPECT_NE(why.find("without a calibration applied"), std::string::npos) << why;
}

TEST(MeasuredSweep, ATouchstoneNameMustFitThePath) {
    const struct {
        bool reflection;
        const char* name;
        bool fits;
    } cases[] = {
        {false, "filter.s2p", true}, {false, "FILTER.S2P", true}, {false, "filter.txt", true},
        {false, "filter.s1p", false}, {false, "filter.s4p", false}, {true, "rlc.s1p", true},
        {true, "rlc.S1P", true},     {true, "rlc.s2p", false},     {true, "rlc", false},
        {true, "s1p.d/rlc", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(measure::touchstone_name_problem(c.reflection, c.name).empty(), c.fits) << c.name;
    }
}

}  // namespace
