// The ADC selector rules of the four functions that take one directly:
// OstrelSetADCSpeed, OstrelGetADCSpeed, OstrelStartADC, OstrelRaiseADCnCS.
#include <climits>

#include "adc_fixture.h"

namespace ostrel_test {
namespace {

class AdcSelectorTest : public OpenInstrumentTest {};

// Both codes have a bit set above the low five, so a code sent whole would not match the expected
// control byte.
constexpr int32_t kFirstCode = 0x23;   // low five bits 0x03
constexpr int32_t kSecondCode = 0x29;  // low five bits 0x09
constexpr int32_t kNone = -1;

// What one selector value does in each of the four functions. A refused selector must change
// nothing, write nothing and send nothing.
struct SelectorRule {
    int32_t selector;
    int32_t result;
    bool setsFirst, setsSecond;  // OstrelSetADCSpeed
    int32_t speedRead;           // OstrelGetADCSpeed, kNone: nothing written
    int control;                 // start functions' control byte, kNone: nothing sent
};

// The control byte is the selector's upper bits plus the low five bits of a kept code: 0x80 + 0x09
// = 0x89 for the second ADC. For both it is 0x40 + 0x03 = 0x43, because reading or starting both
// uses the first ADC's code. Selectors 0 and 1 both mean the first.
const SelectorRule kSelectorRules[] = {
    {0, OSTREL_OK, true, false, kFirstCode, 0x03},
    {1, OSTREL_OK, true, false, kFirstCode, 0x03},
    {OSTREL_ADC_SECOND, OSTREL_OK, false, true, kSecondCode, 0x89},
    {OSTREL_ADC_BOTH, OSTREL_OK, true, true, kFirstCode, 0x43},
    {4, OSTREL_BAD_SELECTOR, false, false, kNone, kNone},
    {-1, OSTREL_BAD_SELECTOR, false, false, kNone, kNone},
    {INT_MAX, OSTREL_BAD_SELECTOR, false, false, kNone, kNone},
    {INT_MIN, OSTREL_BAD_SELECTOR, false, false, kNone, kNone},
};

TEST_F(AdcSelectorTest, SelectorRulesOfAllFourFunctions) {
    // A reply is held from the start so that refused starts can be seen to leave it alone.
    hold(data_reply(0x2ABCDEF0));
    for (const SelectorRule& rule : kSelectorRules) {
        SCOPED_TRACE(testing::Message() << "selector " << rule.selector);
        // Each row ends by overwriting one or both codes, so both are set again here.
        ASSERT_EQ(OstrelSetADCSpeed(handle, kFirstCode, 0), OSTREL_OK);
        ASSERT_EQ(OstrelSetADCSpeed(handle, kSecondCode, OSTREL_ADC_SECOND), OSTREL_OK);

        // An arbitrary marker: if it survives, a refused selector wrote nothing.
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
        // An accepted OstrelStartADC has given up the held reply; the next row needs one again.
        if (handle->replyValid == 0) hold(data_reply(0x2ABCDEF0));

        // Setting comes last, so the checks above see the known codes. The new value differs from
        // both, and reading the two kept codes directly shows which of them changed.
        EXPECT_EQ(OstrelSetADCSpeed(handle, 0x7E, rule.selector), rule.result);
        EXPECT_EQ(handle->adcSpeed[0], rule.setsFirst ? 0x7E : kFirstCode);
        EXPECT_EQ(handle->adcSpeed[1], rule.setsSecond ? 0x7E : kSecondCode);
    }
}

// Selectors 0 to 3 are all valid, and -5 marks a speed that was not written. A set code stays in
// the handle and reaches the device only in the control byte of a later start, hence no writes or
// reads here.
TEST_F(AdcSelectorTest, FreshHandleKeepsZeroAndSettingSendsNothing) {
    for (int32_t selector = 0; selector <= 3; ++selector) {
        int32_t speed = -5;
        EXPECT_EQ(OstrelGetADCSpeed(handle, &speed, selector), OSTREL_OK);
        EXPECT_EQ(speed, 0);
    }
    EXPECT_EQ(OstrelSetADCSpeed(handle, 7, OSTREL_ADC_BOTH), OSTREL_OK);
    for (int32_t selector = 0; selector <= 3; ++selector) {
        int32_t speed = -5;
        EXPECT_EQ(OstrelGetADCSpeed(handle, &speed, selector), OSTREL_OK);
        EXPECT_EQ(speed, 7);
    }
    EXPECT_EQ(dev->writeCalls, 0);
    EXPECT_EQ(dev->readCalls, 0);
}

TEST_F(AdcSelectorTest, SpeedCodeIsKeptWholeAndOnlyItsLowFiveBitsAreSent) {
    struct Case {
        int32_t code;
        int controlFirst, controlSecond, controlBoth;
    };
    // Only the code modulo 32 reaches the frame: 0x12345678 ends in 0x78, whose low five bits are
    // 0x18, giving 0x18, 0x98 and 0x58. Both 0x20 and INT_MIN have those bits clear.
    const Case cases[] = {
        {-1, 0x1F, 0x9F, 0x5F},
        {0x20, 0x00, 0x80, 0x40},
        {0x12345678, 0x18, 0x98, 0x58},
        {INT_MIN, 0x00, 0x80, 0x40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        ASSERT_EQ(OstrelSetADCSpeed(handle, c.code, OSTREL_ADC_BOTH), OSTREL_OK);
        int32_t speed = 0;
        // The second ADC is read back because a call for both would report the first ADC's code.
        EXPECT_EQ(OstrelGetADCSpeed(handle, &speed, OSTREL_ADC_SECOND), OSTREL_OK);
        EXPECT_EQ(speed, c.code);
        ASSERT_EQ(OstrelStartADC(handle, 0, 0, 0, nullptr, OSTREL_ADC_FIRST), OSTREL_OK);
        expect_adc_start_frame(dev->lastFrame(), 0x20, 0, c.controlFirst);
        ASSERT_EQ(OstrelStartADC(handle, 0, 0, 0, nullptr, OSTREL_ADC_SECOND), OSTREL_OK);
        expect_adc_start_frame(dev->lastFrame(), 0x20, 0, c.controlSecond);
        ASSERT_EQ(OstrelStartADC(handle, 0, 0, 0, nullptr, OSTREL_ADC_BOTH), OSTREL_OK);
        expect_adc_start_frame(dev->lastFrame(), 0x20, 0, c.controlBoth);
    }
}

// The selector is still judged when there is nowhere to write the speed.
TEST_F(AdcSelectorTest, NullSpeedPointerIsNotWritten) {
    EXPECT_EQ(OstrelGetADCSpeed(handle, nullptr, 0), OSTREL_OK);
    EXPECT_EQ(OstrelGetADCSpeed(handle, nullptr, 4), OSTREL_BAD_SELECTOR);
}

}  // namespace
}  // namespace ostrel_test
