// The settings the page sends: what is taken, and every kind of refusal,
// each with a reason and the settings untouched.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "measure/frequency_plan.h"
#include "settings_form.h"

namespace {

using Fields = std::multimap<std::string, std::string>;

// The sweep tool's defaults, with their plan.
sweep::Options defaults() {
    sweep::Options options;
    std::string why;
    EXPECT_TRUE(measure::make_swept_plan(options.spacing, options.startHz, options.stopHz, options.points,
                                         options.referenceClockHz, &options.plan, &why))
        << why;
    return options;
}

TEST(SettingsForm, AppliesTheFieldsGivenAndKeepsTheRest) {
    const sweep::Options current = defaults();
    sweep::Options next;
    std::string why;
    ASSERT_TRUE(live::apply_settings_form({{"stop", "12.5M"}, {"points", "11"}}, current, nullptr, &next, &why))
        << why;
    EXPECT_EQ(next.stopHz, 12500000u);
    EXPECT_EQ(next.points, 11u);
    EXPECT_EQ(next.startHz, current.startHz);
    EXPECT_EQ(next.averages, current.averages);
    // The plan is made anew: the sweep goes where the settings say.
    ASSERT_EQ(next.plan.frequencyHz.size(), 11u);
    EXPECT_EQ(next.plan.plannedHz.back(), 12500000u);
    ASSERT_TRUE(live::apply_settings_form({{"start", "1k"}, {"averages", "10000"}, {"points", "1001"},
                                           {"spacing", "log"}},
                                          current, nullptr, &next, &why))
        << why;
    EXPECT_EQ(next.startHz, 1000u);
    EXPECT_EQ(next.averages, 10000u);
    EXPECT_EQ(next.plan.spacing, measure::Spacing::Logarithmic);
    EXPECT_EQ(next.plan.plannedHz[500], 122474u);  // the geometric mean of 1 kHz and 15 MHz
    EXPECT_TRUE(live::apply_settings_form({{"points", "10001"}}, current, nullptr, &next, &why)) << why;
}

TEST(SettingsForm, RefusesWithAReasonAndLeavesTheSettingsAlone) {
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
        {{{"spacing", "list"}}, "neither lin nor log"},
        {{{"spacing", "log"}, {"start", "0"}}, "start"},
        {{{"start", "1000"}, {"stop", "1001"}, {"points", "100"}}, "fall on one tuning word"},
        {{{"stop", "12M"}, {"stop", "13M"}}, "more than once"},
        // A good field does not carry a bad one through.
        {{{"stop", "12M"}, {"points", "-1"}}, "points:"},
    };
    const sweep::Options current = defaults();
    for (const auto& c : cases) {
        sweep::Options next;
        next.points = 7;
        std::string why;
        EXPECT_FALSE(live::apply_settings_form(c.fields, current, nullptr, &next, &why)) << c.reason;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_EQ(next.points, 7u) << c.reason;
    }
}

// The body as the page's URLSearchParams writes it, and every malformed
// one refused with its reason (a field given twice is kept twice, for
// apply_settings_form to refuse).
TEST(SettingsForm, ReadsTheFormsFieldsAsSentAndRefusesAMalformedOneInWords) {
    Fields fields;
    std::string why;
    ASSERT_TRUE(live::parse_form_fields("start=1.5M&stop=12%2E5M&spacing=log+&points=11", &fields, &why)) << why;
    EXPECT_EQ(fields, (Fields{{"points", "11"}, {"spacing", "log "}, {"start", "1.5M"}, {"stop", "12.5M"}}));
    ASSERT_TRUE(live::parse_form_fields("stop=12M&stop=12M&averages=", &fields, &why)) << why;
    EXPECT_EQ(fields, (Fields{{"averages", ""}, {"stop", "12M"}, {"stop", "12M"}}));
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
        fields = {{"kept", "as it was"}};
        EXPECT_FALSE(live::parse_form_fields(c.body, &fields, &why)) << c.body;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.body << ": " << why;
        EXPECT_EQ(fields.size(), 1u) << c.body;
    }
    ASSERT_TRUE(live::parse_form_fields("stop=12M&stop=13M", &fields, &why));
    sweep::Options next;
    EXPECT_FALSE(live::apply_settings_form(fields, defaults(), nullptr, &next, &why));
    EXPECT_NE(why.find("'stop' was given more than once"), std::string::npos) << why;
}

TEST(SettingsForm, KeepsTheSweepWithinWhatItsCalibrationAndListWereMadeFor) {
    const sweep::Options current = defaults();
    measure::Calibration calibration;
    calibration.settings.plan = current.plan;
    calibration.settings.detector = current.detector;
    sweep::Options next;
    std::string why;
    // Averaging is no part of a calibration; the plan is.
    EXPECT_TRUE(live::apply_settings_form({{"averages", "4"}}, current, &calibration, &next, &why)) << why;
    EXPECT_FALSE(live::apply_settings_form({{"stop", "12M"}}, current, &calibration, &next, &why));
    EXPECT_NE(why.find("the calibration does not fit these settings"), std::string::npos) << why;

    sweep::Options listed = current;
    listed.spacing = measure::Spacing::List;
    listed.frequenciesPath = "band.txt";
    EXPECT_TRUE(live::apply_settings_form({{"averages", "4"}}, listed, nullptr, &next, &why)) << why;
    EXPECT_FALSE(live::apply_settings_form({{"points", "5"}}, listed, nullptr, &next, &why));
    EXPECT_NE(why.find("the frequencies come from band.txt"), std::string::npos) << why;
}

// A list given on the command line, as ostrel-live passes it to the sweep
// tool's parser: the page is told so, and cannot turn it into a swept plan.
TEST(SettingsForm, AListFromTheCommandLineIsShownAndKeptAsAList) {
    const std::string list = testing::TempDir() + "settings_form_band.txt";
    std::ofstream(list) << "14M\n10M\n6M\n";
    std::vector<std::string> words = {"ostrel-live", "--frequencies", list};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    sweep::Options listed;
    ASSERT_EQ(sweep::parse_command_line(static_cast<int>(argv.size()), argv.data(), &listed), -1);
    EXPECT_NE(live::settings_json(listed).find("\"spacing\":\"list\""), std::string::npos)
        << live::settings_json(listed);
    sweep::Options next;
    std::string why;
    EXPECT_FALSE(live::apply_settings_form({{"stop", "12M"}}, listed, nullptr, &next, &why));
    EXPECT_NE(why.find("the frequencies come from"), std::string::npos) << why;
    // The page's Apply sends every field as shown: the averages change, the list stays.
    ASSERT_TRUE(live::apply_settings_form({{"start", "6MHz"}, {"stop", "14MHz"}, {"points", "3"},
                                           {"spacing", "list"}, {"averages", "4"}},
                                          listed, nullptr, &next, &why))
        << why;
    EXPECT_EQ(next.averages, 4u);
    EXPECT_EQ(next.plan.plannedHz, listed.plan.plannedHz);
    EXPECT_EQ(next.spacing, measure::Spacing::List);
    std::remove(list.c_str());
}

}  // namespace
