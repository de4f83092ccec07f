// Kit files, the kit a calibration file keeps, and the interpolation of
// complex terms between calibration points.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "measure/calibration/calibration.h"
#include "measure/calibration/kit_file.h"
#include "measure/calibration/term_interpolation.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(KitFile, ReadsEveryKeyAndKeepsIdealValuesForTheOthers) {
    measure::CalibrationKit kit;
    std::string why;
    // The unit is part of each key, and a comment may take a whole line or follow a value.
    ASSERT_TRUE(measure::parse_kit("ostrel-kit 1\n# a lab kit\nname lab-kit-3\nopen_offset_delay_ps 29.2\n"
                                   "open_c1_ff_per_ghz -310 # per GHz\nshort_l3_ph_per_ghz3 -0.2\n"
                                   "load_resistance_ohm 49.5\nload_offset_z0_ohm 51\n",
                                   &kit, &why))
        << why;
    EXPECT_EQ(kit.name, "lab-kit-3");
    EXPECT_EQ(kit.open.delayPs, 29.2);
    EXPECT_EQ(kit.openCapacitance[1], -310);
    EXPECT_EQ(kit.shortInductance[3], -0.2);
    EXPECT_EQ(kit.loadResistanceOhm, 49.5);
    EXPECT_EQ(kit.load.z0Ohm, 51);
    // The text sets the offset impedance of the load but not that of the short, which therefore
    // stays at 50 ohms.
    EXPECT_EQ(kit.shorted.z0Ohm, 50);
    EXPECT_FALSE(measure::is_ideal_kit(kit));

    // Written and read back, the same kit.
    measure::CalibrationKit again;
    ASSERT_TRUE(measure::parse_kit(measure::format_kit(kit), &again, &why)) << why;
    // The kits are compared through their written text, which covers every key that format_kit
    // writes without naming them here.
    EXPECT_EQ(measure::format_kit(again), measure::format_kit(kit));
}

TEST(KitFile, ErrorsNameTheLine) {
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"", "the kit file is empty"},
        {"ostrel-calibration 1\n", "line 1: not a kit file"},
        {"ostrel-kit 2\n", "line 1: not a kit file"},
        {"ostrel-kit 1\n\nopen_c0 5\n", "line 3: 'open_c0' is not a key of a kit file"},
        {"ostrel-kit 1\nopen_c0_ff five\n", "line 2: five is not a number"},
        {"ostrel-kit 1\nopen_c0_ff 1 2\n", "line 2: 'KEY VALUE' was expected"},
        {"ostrel-kit 1\nopen_c0_ff 1\nopen_c0_ff 2\n", "line 3: 'open_c0_ff' is given twice"},
        {"ostrel-kit 1\nshort_offset_delay_ps -1\n", "line 2: short_offset_delay_ps -1 is outside 0 to"},
        {"ostrel-kit 1\nload_offset_z0_ohm 0\n", "line 2: load_offset_z0_ohm 0 is outside"},
        {"ostrel-kit 1\nopen_c0_ff nan\n", "line 2: nan is not a number"},
        {"ostrel-kit 1\nname two words\n", "line 2: 'KEY VALUE' was expected"},
        {"ostrel-kit 1\nname a/b\n", "line 2: the kit's name must be one word"},
        {"ostrel-kit 1\n" + std::string(measure::kMaximumKitFileBytes, '#'), "a kit file is at most 16384 bytes"},
    };
    for (const auto& c : cases) {
        measure::CalibrationKit kit;
        // The name is set beforehand to show that a refused text leaves the caller's kit as it
        // was, even when the fault comes after a valid line.
        kit.name = "kept";
        std::string why;
        EXPECT_FALSE(measure::parse_kit(c.text, &kit, &why)) << c.text;
        EXPECT_NE(why.find(c.message), std::string::npos) << c.text.substr(0, 40) << ": " << why;
        EXPECT_EQ(kit.name, "kept");
    }
}

TEST(KitFile, ACalibrationFileKeepsItsKit) {
    measure::CalibrationSettings settings;
    std::string why, text;
    ASSERT_TRUE(measure::make_swept_plan(measure::Spacing::Linear, 1000000, 2000000, 2, 180000000, &settings.plan, &why));
    measure::CalibrationKit kit;
    kit.name = "k1";
    kit.openCapacitance[0] = 49.4;
    // Both lists hold two values, one for each of the plan's two points.
    const measure::CalibrationStandard open{"open", "2026-12-19T03:00:00Z", {0.0, -0.1}, {1.0, 2.0}};
    // The empty text stands for a calibration that does not exist yet, so this call starts the
    // file.
    ASSERT_TRUE(measure::calibration_with_standard("", settings, open, "2026-12-19T03:00:00Z", &text, &why, &kit));
    // The kit is stored as the lines of a kit file, each with "kit " in front. A value left at 0
    // is written out as well.
    EXPECT_NE(text.find("\nkit name k1\nkit open_offset_delay_ps 0\n"), std::string::npos) << text;
    measure::Calibration read;
    ASSERT_TRUE(measure::parse_calibration(text, &read, &why)) << why;
    EXPECT_TRUE(read.hasKit);
    EXPECT_EQ(read.kit.openCapacitance[0], 49.4);
    EXPECT_EQ(measure::format_calibration(read), text);

    // Without a kit (or with an ideal one) the file has no kit lines.
    const measure::CalibrationKit ideal;
    // The same string is the old file and the result. The old text has kit lines, so the ideal kit
    // has to remove them and not merely add none.
    ASSERT_TRUE(measure::calibration_with_standard(text, settings, open, "2026-12-19T03:00:00Z", &text, &why, &ideal));
    EXPECT_EQ(text.find("\nkit "), std::string::npos);

    // A kit line in the file is read as a kit file's, naming the file's line.
    std::string broken = measure::format_calibration(read);
    // 19 is the length of "kit open_c0_ff 49.4". The text is rebuilt from the calibration parsed
    // earlier, because the string itself has just lost its kit lines.
    broken.replace(broken.find("kit open_c0_ff 49.4"), 19, "kit open_c0_ff many");
    EXPECT_FALSE(measure::parse_calibration(broken, &read, &why));
    EXPECT_NE(why.find(": the kit: many is not a number"), std::string::npos) << why;
    // rfind from position 0 matches only at the very start, so the message must begin with the
    // line number.
    EXPECT_EQ(why.rfind("line ", 0), 0u) << why;
}

TEST(TermInterpolation, PolarFollowsATurningPhaseAndCartesianCrossesZero) {
    // A delay turning 170 degrees a step, across the wrap at 180.
    const std::vector<double> hz = {1e6, 2e6, 3e6};
    std::vector<std::complex<double>> turning;
    // The points are 0.5 at 0 degrees, 1 at -170 and 1.5 at -340. The last is stored as +20
    // degrees, so the table has to read the apparent step of +190 degrees as -170.
    for (int i = 0; i < 3; ++i) turning.push_back(std::polar(0.5 * (i + 1), -170.0 * i * kPi / 180.0));
    const measure::ComplexTable polar = measure::make_complex_table(hz, turning, measure::InterpolationForm::Polar);
    const std::complex<double> halfway = measure::value_at(polar, 2.5e6);
    EXPECT_NEAR(std::abs(halfway), std::sqrt(1.0 * 1.5), 1e-12);  // geometric between 1 and 1.5
    // Halfway between -170 and -340 degrees is -255, which arg returns as 105. Averaging the
    // wrapped angles -170 and 20 would give -75, the opposite direction.
    EXPECT_NEAR(std::arg(halfway) * 180 / kPi, -255.0 + 360.0, 1e-9);
    // Compared exactly: a trip through magnitude and phase could change the last bits of a value
    // that was measured at this very point.
    EXPECT_EQ(measure::value_at(polar, 2e6), turning[1]);  // its own value at its own point

    // Through zero: real and imaginary parts, where a phase means nothing.
    const std::vector<std::complex<double>> crossing = {{-1e-3, 1e-3}, {1e-3, -1e-3}, {3e-3, -3e-3}};
    const measure::ComplexTable cartesian = measure::make_complex_table(hz, crossing, measure::InterpolationForm::Cartesian);
    // The middle of two opposite values is 0. Polar interpolation would keep the magnitude of
    // 1.4e-3 and swing the phase through half a turn instead.
    EXPECT_LT(std::abs(measure::value_at(cartesian, 1.5e6)), 1e-18);
    // The table covers 1 to 3 MHz. Outside it the result is NaN and not the value of the nearest
    // end, so a missing calibration cannot pass for a real one.
    EXPECT_TRUE(std::isnan(measure::value_at(cartesian, 0.5e6).real()));  // never extrapolated
    EXPECT_TRUE(std::isnan(measure::value_at(cartesian, 3.5e6).real()));
}

}  // namespace
