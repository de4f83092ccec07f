// The settings the page sends: what is taken, and every kind of refusal,
// each with a reason and the settings untouched.
#include <gtest/gtest.h>

#include "settings_form.h"

namespace {

using Fields = std::multimap<std::string, std::string>;

TEST(SettingsForm, AppliesTheFieldsGivenAndKeepsTheRest) {
    sweep::Options current;
    sweep::Options next;
    std::string why;
    ASSERT_TRUE(live::apply_settings_form({{"stop", "12.5M"}, {"points", "11"}}, current, &next, &why)) << why;
    EXPECT_EQ(next.stopHz, 12500000u);
    EXPECT_EQ(next.points, 11u);
    EXPECT_EQ(next.startHz, current.startHz);
    EXPECT_EQ(next.averages, current.averages);
    ASSERT_TRUE(live::apply_settings_form({{"start", "1k"}, {"averages", "10000"}, {"points", "10001"}},
                                          current, &next, &why))
        << why;
    EXPECT_EQ(next.startHz, 1000u);
    EXPECT_EQ(next.averages, 10000u);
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
        {{{"stop", "90M"}}, "below half its reference clock"},
        {{{"points", "0"}}, "from 1 to 10001"},
        {{{"points", "10002"}}, "from 1 to 10001"},
        {{{"points", "12x"}}, "points: '12x'"},
        {{{"points", "99999999999999999999"}}, "points:"},
        {{{"points", ""}}, "points:"},
        {{{"averages", "0"}}, "averages:"},
        {{{"averages", "1.5"}}, "averages:"},
        {{{"spam", "1"}}, "there is no setting 'spam'"},
        {{{"stop", "12M"}, {"stop", "13M"}}, "more than once"},
        // A good field does not carry a bad one through.
        {{{"stop", "12M"}, {"points", "-1"}}, "points:"},
    };
    const sweep::Options current;
    for (const auto& c : cases) {
        sweep::Options next;
        next.points = 7;
        std::string why;
        EXPECT_FALSE(live::apply_settings_form(c.fields, current, &next, &why)) << c.reason;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_EQ(next.points, 7u) << c.reason;
    }
}

}  // namespace
