// The markers the page asks for, read from form fields.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "marker_form.h"

namespace {

using Fields = std::multimap<std::string, std::string>;

// The two `at` fields come out as one list, in the order given and not by frequency: a multimap
// keeps equal keys as they were inserted, so 10 MHz and 12.5 MHz from the first are followed by 1
// kHz from the second.
TEST(MarkerForm, ReadsMarkersDeltaAndLevels) {
    measure::MarkerRequest request;
    std::string why;
    ASSERT_TRUE(live::marker_request_from_form(
        {{"at", "10M,12.5 MHz"}, {"at", "1k"}, {"delta_to", "2"}, {"levels", "-3,-20"}}, false, &request, &why))
        << why;
    EXPECT_EQ(request.atHz, (std::vector<double>{10e6, 12.5e6, 1e3}));
    EXPECT_EQ(request.deltaTo, 2);
    EXPECT_EQ(request.levelsDb, (std::vector<double>{-3, -20}));
    // This call gets the request that the one above filled, so the plain result also shows that a
    // form without fields clears earlier markers, delta and levels.
    ASSERT_TRUE(live::marker_request_from_form({}, true, &request, &why)) << why;
    EXPECT_TRUE(measure::is_plain(request));
}

TEST(MarkerForm, RefusesWhatCannotBeRead) {
    // Each message is a part of the refusal. Markers are numbered from 1: with the single marker
    // at 1M, `delta_to` 2 is past the end and 0 before the start.
    const struct {
        Fields fields;
        bool reflection;
        const char* message;
    } cases[] = {
        {{{"at", "1M,2M,3M,4M,5M,6M,7M,8M,9M"}}, false, "at most 8 can be placed"},
        {{{"at", std::string(100000, '1')}}, false, "at: '"},
        {{{"at", "10M,"}}, false, "at: ''"},
        {{{"at", "ten"}}, false, "at: 'ten' is not a frequency"},
        {{{"levels", "-3,3"}}, false, "3 dB is not below the peak"},
        {{{"levels", "-3"}}, true, "this is a reflection sweep"},
        {{{"at", "1M"}, {"delta_to", "2"}}, false, "numbered 1 to 1"},
        {{{"at", "1M"}, {"delta_to", "0"}}, false, "delta_to: '0'"},
        {{{"at", "1M"}, {"delta_to", "1"}, {"delta_to", "1"}}, false, "is given twice"},
        {{{"token", "x"}}, false, "'token' is not a marker field"},
    };
    for (const auto& c : cases) {
        measure::MarkerRequest request;
        // No case asks for marker 7, so a refusal that had already written to the request would
        // show in the check below.
        request.deltaTo = 7;
        std::string why;
        EXPECT_FALSE(live::marker_request_from_form(c.fields, c.reflection, &request, &why)) << c.message;
        EXPECT_NE(why.find(c.message), std::string::npos) << why;
        EXPECT_EQ(request.deltaTo, 7) << "a refused form leaves the request as it was";
    }
}

}  // namespace
