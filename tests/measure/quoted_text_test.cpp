// Values quoted in messages: nothing invisible, nothing that cuts the
// message short, and never longer than a line.
#include <gtest/gtest.h>

#include <string>

#include "measure/numbers/quoted_text.h"

namespace {

TEST(QuotedValue, ShowsEveryByteVisibly) {
    const struct {
        std::string text, quoted;
    } cases[] = {
        {"1.5M", "'1.5M'"},
        {"", "''"},
        {"\xEF\xBB\xBF" "1M", "'\\uFEFF1M'"},
        {std::string("2\0M", 3), "'2\\0M'"},
        {"a\tb\r\n", "'a\\tb\\r\\n'"},
        {"\x1B[2J\x7F", "'\\x1B[2J\\x7F'"},
        {"back\\slash", "'back\\\\slash'"},
        {"10 \xC2\xB5s", "'10 \xC2\xB5s'"},         // UTF-8 as it is
        {"\xFF\xC2", "'\\xFF\\xC2'"},              // not UTF-8
        {"\xC0\xAF", "'\\xC0\\xAF'"},              // an overlong form
        {"\xED\xA0\x80", "'\\xED\\xA0\\x80'"},     // a surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(measure::quoted_value(c.text), c.quoted);
}

TEST(QuotedValue, CutsALongValueAndGivesItsLength) {
    std::string line;
    for (int i = 0; i < 524288; ++i) line += "1M";
    const std::string quoted = measure::quoted_value(line);
    EXPECT_EQ(quoted, "'" + line.substr(0, measure::kQuotedCharacters) + "'... (cut; 1048576 bytes)");
    EXPECT_EQ(measure::quoted_value(line.substr(0, measure::kQuotedCharacters)),
              "'" + line.substr(0, measure::kQuotedCharacters) + "'");
    // The worst case, every byte escaped, stays a few hundred characters.
    EXPECT_LT(measure::quoted_value(std::string(100000, '\x01')).size(), 4 * measure::kQuotedCharacters + 40);
}

}  // namespace
