// The ADC selector rules of the four functions that take one directly:
// OstrelSetADCSpeed, OstrelGetADCSpeed, OstrelStartADC, OstrelRaiseADCnCS.
#include <climits>

#include "adc_fixture.h"

namespace ostrel_test {
namespace {

class AdcSelectorTest : public AdcTest {};

constexpr int32_t kFirstCode = 0x23;   // low five bits 0x03
constexpr int32_t kSecondCode = 0x29;  // low five bits 0x09
constexpr int32_t kNone = -1;

struct SelectorRule {
    int32_t selector;
    int32_t result;
    bool setsFirst, setsSecond;  // OstrelSetADCSpeed
    int32_t speedRead;           // OstrelGetADCSpeed, kNone: nothing written
    int control;                 // start functions' control byte, kNone: nothing sent
};

const SelectorRule kSelectorRules[] = {
    {0, OSTREL_OK, true, false, kFirstCode, 0x03},
    {1, OSTREL_OK, true, false, kFirstCode, 0x03},
    {2, OSTREL_OK, false, true, kSecondCode, 0x89},
    {3, OSTREL_OK, true, true, kFirstCode, 0x43},
    {4, OSTREL_BAD_SELECTOR, false, false, kNone, kNone},
    {-1, OSTREL_BAD_SELECTOR, false, false, kNone, kNone},
    {INT_MAX, OSTREL_BAD_SELECTOR, false, false, kNone, kNone},
    {INT_MIN, OSTREL_BAD_SELECTOR, false, false, kNone, kNone},
};

TEST_F(AdcSelectorTest, SelectorRulesOfAllFourFunctions) {
    hold(data_reply(0x2ABCDEF0));
    for (const SelectorRule& rule : kSelectorRules) {
        SCOPED_TRACE(testing::Message() << "selector " << rule.selector);
        ASSERT_EQ(OstrelSetADCSpeed(handle, kFirstCode, 0), OSTREL_OK);
        ASSERT_EQ(OstrelSetADCSpeed(handle, kSecondCode, 2), OSTREL_OK);

        int32_t speed = 12345;
        EXPECT_EQ(OstrelGetADCSpeed(handle, &speed, rule.selector), rule.result);
        EXPECT_EQ(speed, rule.speedRead == kNone ? 12345 : rule.speedRead);

        // The start functions send the same frame; Raise keeps the held reply.
        for (bool raise : {true, false}) {
            const std::size_t logged = dev->framesLogged;
            uint32_t stamp = 777;
            int32_t result = raise ? OstrelRaiseADCnCS(handle, 0, 0, &stamp, rule.selector)
                                   : OstrelStartADC(handle, 0, 0, 0, &stamp, rule.selector);
            EXPECT_EQ(result, rule.result);
            if (rule.control == kNone) {
                EXPECT_EQ(dev->framesLogged, logged) << "nothing sent";
                EXPECT_EQ(stamp, 777u) << "no time stamp";
                EXPECT_EQ(handle->replyValid, 1) << "held reply still held";
            } else {
                ASSERT_EQ(dev->framesLogged, logged + 1);
                expect_adc_start_frame(dev->lastFrame(), 0x20, 0, rule.control);
            }
        }
        if (handle->replyValid == 0) hold(data_reply(0x2ABCDEF0));

        EXPECT_EQ(OstrelSetADCSpeed(handle, 0x7E, rule.selector), rule.result);
        EXPECT_EQ(handle->adcSpeed[0], rule.setsFirst ? 0x7E : kFirstCode);
        EXPECT_EQ(handle->adcSpeed[1], rule.setsSecond ? 0x7E : kSecondCode);
    }
}

TEST_F(AdcSelectorTest, FreshHandleKeepsZeroAndSettingSendsNothing) {
    for (int32_t selector = 0; selector <= 3; ++selector) {
        int32_t speed = -5;
        EXPECT_EQ(OstrelGetADCSpeed(handle, &speed, selector), OSTREL_OK);
        EXPECT_EQ(speed, 0);
    }
    EXPECT_EQ(OstrelSetADCSpeed(handle, 7, 3), OSTREL_OK);
    for (int32_t selector = 0; selector <= 3; ++selector) {
        int32_t speed = -5;
        EXPECT_EQ(OstrelGetADCSpeed(handle, &speed, selector), OSTREL_OK);
        EXPECT_EQ(speed, 7);
    }
    EXPECT_EQ(dev->writeCalls, 0);
    EXPECT_EQ(dev->readCalls, 0);
}

TEST_F(AdcSelectorTest, SpeedCodeIsKeptWholeAndOnlyItsLowFiveBitsAreSent) {
    for (int32_t code : {-1, 0x20, 0x12345678, INT_MIN}) {
        ASSERT_EQ(OstrelSetADCSpeed(handle, code, 3), OSTREL_OK);
        int32_t speed = 0;
        EXPECT_EQ(OstrelGetADCSpeed(handle, &speed, 2), OSTREL_OK);
        EXPECT_EQ(speed, code);
        for (int32_t selector : {0, 2, 3}) {
            ASSERT_EQ(OstrelStartADC(handle, 0, 0, 0, nullptr, selector), OSTREL_OK);
            const int control = (code & 0x1F) | (selector == 2 ? 0x80 : selector == 3 ? 0x40 : 0);
            expect_adc_start_frame(dev->lastFrame(), 0x20, 0, control);
        }
    }
}

TEST_F(AdcSelectorTest, NullSpeedPointerIsNotWritten) {
    EXPECT_EQ(OstrelGetADCSpeed(handle, nullptr, 0), OSTREL_OK);
    EXPECT_EQ(OstrelGetADCSpeed(handle, nullptr, 4), OSTREL_BAD_SELECTOR);
}

}  // namespace
}  // namespace ostrel_test
