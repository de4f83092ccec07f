// The settings the page sends: what is taken, and every kind of refusal,
// each with a reason and the settings untouched.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "measure/defaults.h"
#include "measure/plans/frequency_plan.h"
#include "settings_form.h"

namespace {

using Fields = std::multimap<std::string, std::string>;

// The front ends' defaults, with their plan.
common::Options defaults() {
    common::Options options;
    std::string why;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(measure::make_swept_plan(measure::Spacing::Linear, measure::kDefaultStartHz, measure::kDefaultStopHz,
                                         measure::kDefaultPoints, measure::kDefaultReferenceClockHz,
                                         &options.settings.plan, &why))
        << why;
    return options;
}

// These three read the plan itself and not the form's text, so they show where the sweep really
// goes. Lowest and highest do not depend on the order of the frequencies, which a list may give
// from high to low.
std::uint32_t start_of(const common::Options& options) { return common::lowest_planned_hz(options.settings.plan); }
std::uint32_t stop_of(const common::Options& options) { return common::highest_planned_hz(options.settings.plan); }
std::size_t points_of(const common::Options& options) { return options.settings.plan.plannedHz.size(); }

TEST(SettingsForm, AppliesTheFieldsGivenAndKeepsTheRest) {
    const common::Options current = defaults();
    // The outcome goes to a separate object, so `current` stays the same starting point for every
    // call in this test.
    common::Options next;
    std::string why;
    ASSERT_TRUE(live::apply_settings_form({{"stop", "12.5M"}, {"points", "11"}}, current, nullptr, &next, &why))
        << why;
    EXPECT_EQ(stop_of(next), 12500000u);
    EXPECT_EQ(points_of(next), 11u);
    EXPECT_EQ(start_of(next), start_of(current));
    EXPECT_EQ(next.settings.loop.averages, current.settings.loop.averages);
    // The plan is made anew: the sweep goes where the settings say.
    ASSERT_EQ(next.settings.plan.frequencyHz.size(), 11u);
    // In a linear plan the last point is the stop, so a plan left over from before the change
    // would show here.
    EXPECT_EQ(next.settings.plan.plannedHz.back(), 12500000u);
    // This starts from `current` again and not from the result above: the stop is back at 15 MHz,
    // which the middle point below relies on.
    ASSERT_TRUE(live::apply_settings_form({{"start", "1k"}, {"averages", "10000"}, {"points", "1001"},
                                           {"spacing", "log"}},
                                          current, nullptr, &next, &why))
        << why;
    EXPECT_EQ(start_of(next), 1000u);
    EXPECT_EQ(next.settings.loop.averages, 10000u);
    EXPECT_EQ(next.settings.plan.spacing, measure::Spacing::Logarithmic);
    // With 1001 points, index 500 is halfway along the 1000 steps. On a logarithmic scale that is
    // the square root of 1000 * 15000000, about 122474.5, planned as 122474 Hz.
    EXPECT_EQ(next.settings.plan.plannedHz[500], 122474u);  // the geometric mean of 1 kHz and 15 MHz
    // 10001 is the largest number of points taken; the refusals below try 10002.
    EXPECT_TRUE(live::apply_settings_form({{"points", "10001"}}, current, nullptr, &next, &why)) << why;
    ASSERT_TRUE(live::apply_settings_form({{"aperture", "7"}}, current, nullptr, &next, &why)) << why;
    EXPECT_EQ(next.settings.groupDelayAperture, 7u);
    EXPECT_NE(live::settings_json(next).find("\"aperture\":7"), std::string::npos);
}

TEST(SettingsForm, RefusesWithAReasonAndLeavesTheSettingsAlone) {
    // The fields are applied to the defaults, so one field can clash with a setting it does not
    // name: a stop of 2M is a good frequency but lies below the default start. With 100 points
    // from 1000 to 1001 Hz the steps are about 0.01 Hz, too fine for neighbours to get tuning
    // words of their own.
    const struct {
        Fields fields;
        const char* reason;  // a part of the message
    } cases[] = {
        {{}, "no setting"},
        {{{"stop", "abc"}}, "stop: 'abc' is not a frequency"},
        {{{"start", "-5M"}}, "start: '-5M'"},
        {{{"stop", "2M"}}, "lies below the start"},
        {{{"stop", "90M"}}, "half the reference clock"},
        {{{"points", "0"}}, "from 1 to 10001"},
        {{{"points", "10002"}}, "from 1 to 10001"},
        {{{"points", "12x"}}, "points: '12x'"},
        {{{"points", "99999999999999999999"}}, "points:"},
        {{{"points", ""}}, "points:"},
        {{{"averages", "0"}}, "averages:"},
        {{{"averages", "1.5"}}, "averages:"},
        {{{"spam", "1"}}, "there is no setting 'spam'"},
        {{{"aperture", "4"}}, "aperture: '4' is not an odd whole number from 3"},
        {{{"aperture", "1"}}, "aperture: '1'"},
        {{{"spacing", "list"}}, "neither lin nor log"},
        {{{"spacing", "log"}, {"start", "0"}}, "start"},
        {{{"start", "1000"}, {"stop", "1001"}, {"points", "100"}}, "round to the same tuning word"},
        {{{"stop", "12M"}, {"stop", "13M"}}, "more than once"},
        // A good field does not carry a bad one through.
        {{{"stop", "12M"}, {"points", "-1"}}, "points:"},
    };
    const common::Options current = defaults();
    for (const auto& c : cases) {
        common::Options next;
        // A mark to recognise the object by: `next` must come back from a refusal with its 7,
        // neither overwritten with the current settings nor partly changed.
        next.settings.loop.averages = 7;
        std::string why;
        EXPECT_FALSE(live::apply_settings_form(c.fields, current, nullptr, &next, &why)) << c.reason;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_EQ(next.settings.loop.averages, 7u) << c.reason;
    }
}

// The body as the page's URLSearchParams writes it, and every malformed
// one refused with its reason (a field given twice is kept twice, for
// apply_settings_form to refuse).
TEST(SettingsForm, ReadsTheFormsFieldsAsSentAndRefusesAMalformedOneInWords) {
    Fields fields;
    std::string why;
    // Both escapes of form encoding are undone: %2E becomes a dot and + a space, which is kept at
    // the end of 'log ' and not trimmed. The multimap sorts by name, so the comparison does not
    // depend on the order in the body.
    ASSERT_TRUE(live::parse_form_fields("start=1.5M&stop=12%2E5M&spacing=log+&points=11", &fields, &why)) << why;
    EXPECT_EQ(fields, (Fields{{"points", "11"}, {"spacing", "log "}, {"start", "1.5M"}, {"stop", "12.5M"}}));
    ASSERT_TRUE(live::parse_form_fields("stop=12M&stop=12M&averages=", &fields, &why)) << why;
    // A name with nothing after its '=' is a field with an empty value, not a malformed one;
    // judging the value is left to apply_settings_form.
    EXPECT_EQ(fields, (Fields{{"averages", ""}, {"stop", "12M"}, {"stop", "12M"}}));
    // An empty body is well formed and has no fields. The map still holds three from the call
    // before, so this also shows that a successful call replaces what was there.
    ASSERT_TRUE(live::parse_form_fields("", &fields, &why)) << why;
    EXPECT_TRUE(fields.empty());

    const struct {
        const char* body;
        const char* reason;
    } cases[] = {
        {"points=5=1", "the field 'points=5=1' has more than one '='"},
        {"a=b=c", "more than one '='"},
        {"points", "the field 'points' has no '='"},
        {"stop=9M&points", "the field 'points' has no '='"},
        {"=5", "has no name"},
        {"stop=9M&&points=5", "an empty field"},
        {"&stop=9M", "an empty field"},
        {"stop=9M&", "an empty field"},
        {"stop=%ZZ", "a '%' not followed by two hexadecimal digits"},
        {"stop=9M%2", "a '%' not followed"},
    };
    for (const auto& c : cases) {
        // Put back for each case, so that one field left afterwards means the refused body added
        // none, even where a good field such as stop=9M comes before the bad one.
        fields = {{"kept", "as it was"}};
        EXPECT_FALSE(live::parse_form_fields(c.body, &fields, &why)) << c.body;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.body << ": " << why;
        EXPECT_EQ(fields.size(), 1u) << c.body;
    }
    // The two steps together: the parser accepts the repeated field and keeps both values, and the
    // refusal comes from applying them.
    ASSERT_TRUE(live::parse_form_fields("stop=12M&stop=13M", &fields, &why));
    common::Options next;
    EXPECT_FALSE(live::apply_settings_form(fields, defaults(), nullptr, &next, &why));
    EXPECT_NE(why.find("'stop' was given more than once"), std::string::npos) << why;
}

TEST(SettingsForm, KeepsTheSweepWithinWhatItsCalibrationAndListWereMadeFor) {
    const common::Options current = defaults();
    // A calibration made by hand from the current plan and detector, with one standard that has a
    // value in each of its two columns for every point of that plan.
    measure::Calibration calibration;
    calibration.settings.plan = current.settings.plan;
    calibration.settings.detector = current.settings.detector;
    calibration.standards.push_back({"thru", "2026-12-18T17:40:00Z",
                                     std::vector<double>(points_of(current), 0.0),
                                     std::vector<double>(points_of(current), 0.0)});
    common::Options next;
    std::string why;
    // Averaging is no part of a calibration; the plan is, but only its span
    // binds: inside it the calibration is interpolated.
    EXPECT_TRUE(live::apply_settings_form({{"averages", "4"}}, current, &calibration, &next, &why)) << why;
    EXPECT_TRUE(live::apply_settings_form({{"stop", "12M"}, {"points", "333"}}, current, &calibration, &next, &why))
        << why;
    // Only the stop moves, so the points spread out from 5 MHz in steps of 0.11 MHz. Point 92 is
    // 91 steps along, 5 + 10.01 = 15.01 MHz, the first one past the calibrated span; point 91, at
    // 14.9 MHz, still fits.
    EXPECT_FALSE(live::apply_settings_form({{"stop", "16M"}}, current, &calibration, &next, &why));
    EXPECT_NE(why.find("the calibration does not fit this sweep: 15.01 MHz (point 92) lies outside the "
                       "calibration's span, 4.999999 MHz to 14.999999 MHz"),
              std::string::npos)
        << why;

    common::Options listed = current;
    ASSERT_TRUE(measure::make_list_plan({14000000, 10000000, 6000000}, measure::kDefaultReferenceClockHz,
                                        &listed.settings.plan, &why))
        << why;
    // The path is set by hand, as no file is read here; the refusal below names it to tell the
    // user where the frequencies come from.
    listed.frequenciesPath = "band.txt";
    EXPECT_TRUE(live::apply_settings_form({{"averages", "4"}}, listed, nullptr, &next, &why)) << why;
    // The number of points belongs to the list, so asking for 5 where it has 3 is refused, while
    // averages, which are no part of the plan, went through above.
    EXPECT_FALSE(live::apply_settings_form({{"points", "5"}}, listed, nullptr, &next, &why));
    EXPECT_NE(why.find("the frequencies come from band.txt"), std::string::npos) << why;
}

// A list given on the command line, as ostrel-live passes it to the sweep
// tool's parser: the page is told so, and cannot turn it into a swept plan.
TEST(SettingsForm, AListFromTheCommandLineIsShownAndKeptAsAList) {
    const std::string list = testing::TempDir() + "settings_form_band.txt";
    // The stream is a temporary, closed at the end of this statement, so the lines are in the file
    // before the parser opens it.
    std::ofstream(list) << "14M\n10M\n6M\n";
    std::vector<std::string> words = {"ostrel-live", "--frequencies", list};
    std::vector<char*> argv;
    // The pointers lead into the strings in `words`, which must therefore stay alive and unchanged
    // until the parser is done. The first word stands for the program's name, as in a real argv.
    for (std::string& word : words) argv.push_back(word.data());
    common::Options listed;
    ASSERT_EQ(common::parse_command_line(static_cast<int>(argv.size()), argv.data(), &listed), -1);
    EXPECT_NE(live::settings_json(listed).find("\"spacing\":\"list\""), std::string::npos)
        << live::settings_json(listed);
    common::Options next;
    std::string why;
    // A single field that would move the sweep is refused, even though 12 MHz lies within the
    // list's range.
    EXPECT_FALSE(live::apply_settings_form({{"stop", "12M"}}, listed, nullptr, &next, &why));
    EXPECT_NE(why.find("the frequencies come from"), std::string::npos) << why;
    // The page's Apply sends every field as shown: the averages change, the list stays.
    ASSERT_TRUE(live::apply_settings_form({{"start", "6MHz"}, {"stop", "14MHz"}, {"points", "3"},
                                           {"spacing", "list"}, {"averages", "4"}},
                                          listed, nullptr, &next, &why))
        << why;
    EXPECT_EQ(next.settings.loop.averages, 4u);
    // The fields sent say 6 MHz, 14 MHz and 3 points, just what the list has as its lowest,
    // highest and count, so they ask for no change. The plan must keep its own order too, from 14
    // MHz down, and the 10 MHz in the middle.
    EXPECT_EQ(next.settings.plan.plannedHz, listed.settings.plan.plannedHz);
    EXPECT_EQ(next.settings.plan.spacing, measure::Spacing::List);
    std::remove(list.c_str());
}

}  // namespace
