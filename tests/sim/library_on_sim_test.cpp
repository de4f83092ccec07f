// The library on the simulated instrument: a measurement end to end, and
// every simulated fault reaching the caller as the documented result code.
#include <gtest/gtest.h>

#include <functional>

#include "ostrel.h"
#include "sim_environment.h"

namespace sim_test {
namespace {

// Runs the library's own calls against the simulated instrument and checks the values and result
// codes that come back. The simulator is steered by settings made before the device is opened. A
// reading then goes through three calls in order: load both synthesisers, start the converters,
// fetch the words, which a decoder turns into microvolts and a range flag. The fixture keeps the
// open handle in handle_, which the tests share with its helpers and its teardown.
constexpr std::uint32_t kClock = 180000000;

class LibraryOnSim : public SimEnvironment {
protected:
    // gtest runs this even when an ASSERT has left the test early, so a handle still open is
    // closed here, before the base class tears its environment down.
    void TearDown() override {
        if (handle_ != nullptr) OstrelClose(handle_);
        SimEnvironment::TearDown();
    }

    // Returns the handle so that the test can ASSERT on it: the ASSERT macros need a function
    // returning void, so only an EXPECT fits here.
    VNADeviceHelper* open() {
        int32_t error = -1;
        handle_ = OstrelOpen(0, 0, 0, &error);
        EXPECT_EQ(error, OSTREL_OK);
        return handle_;
    }

    // One reading of both ADCs at `frequency`, without restart.
    int32_t read_both(std::uint32_t frequency, std::uint32_t* magnitude, std::uint32_t* phase,
                      std::uint32_t timeout = 1000000) {
        // The word is the fraction frequency / clock scaled to 32 bits: 10 MHz of 180 MHz is about
        // 238609294. Both synthesisers get the same word, because the phase reading needs a
        // reference at the signal's frequency.
        const std::uint32_t tw = OstrelFreqToTW(kClock, frequency);
        int32_t rc = OstrelSetDDS(handle_, tw, 0, 0, tw, 0, 0, nullptr);
        if (rc != OSTREL_OK) return rc;
        rc = OstrelStartADC(handle_, 0, 100, 0, nullptr, OSTREL_ADC_BOTH);
        if (rc != OSTREL_OK) return rc;
        return OstrelGetADCResult(handle_, timeout, magnitude, 32, nullptr, 0, 100,
                                  OSTREL_TIMESTAMP_SPECIAL, OSTREL_ADC_BOTH, phase);
    }

    VNADeviceHelper* handle_ = nullptr;
};

TEST_F(LibraryOnSim, MeasuresTheBandPassThroughTheAttenuator) {
    ASSERT_NE(open(), nullptr);
    // Until this reset the synthesisers keep a fixed phase offset, and the phase check near 0 at
    // the end would fail.
    ASSERT_EQ(OstrelResetDDS(handle_), OSTREL_OK);
    int32_t synced = 0;
    OstrelGetDDSSync(handle_, &synced);
    EXPECT_EQ(synced, 1);
    ASSERT_EQ(OstrelSetADCSpeed(handle_, 4, OSTREL_ADC_BOTH), OSTREL_OK);
    // Each step is 10 dB, so code 2 gives 20 dB and the reading becomes (-1 - 20) * -20000 =
    // 420000 microvolts.
    ASSERT_EQ(OstrelSetAtten(handle_, 2), OSTREL_OK);

    std::uint32_t magnitude = 0, phase = 0;
    ASSERT_EQ(read_both(10000000, &magnitude, &phase), OSTREL_OK);
    // Starts at a value that is not expected, so the check for 0 shows that the decoder wrote the
    // flag.
    int32_t range = 9;
    // -1 dB of the filter and 20 dB of the attenuator: -20 mV per dB.
    EXPECT_NEAR(OstrelADCResultTouVolts(magnitude, 0, &range), 420000, 1);
    EXPECT_EQ(range, 0);
    EXPECT_NEAR(OstrelADCResultTouVolts(phase, 0, &range), 0, 1);
}

TEST_F(LibraryOnSim, TheAutomaticRestartMeasuresAgainAtTheSameFrequency) {
    ASSERT_NE(open(), nullptr);
    ASSERT_EQ(OstrelResetDDS(handle_), OSTREL_OK);
    OstrelSetADCSpeed(handle_, 4, OSTREL_ADC_FIRST);
    const std::uint32_t tw = OstrelFreqToTW(kClock, 9000000);
    ASSERT_EQ(OstrelSetDDS(handle_, tw, 0, 0, tw, 0, 0, nullptr), OSTREL_OK);
    std::uint32_t stamp = 0;
    ASSERT_EQ(OstrelStartADC(handle_, 0, 0, 0, &stamp, OSTREL_ADC_FIRST), OSTREL_OK);
    std::uint32_t words[3] = {};
    for (std::uint32_t& word : words) {
        // Passing a real stamp makes each read start the next conversion, so one StartADC feeds
        // the whole loop.
        ASSERT_EQ(OstrelGetADCResult(handle_, 1000000, &word, 32, nullptr, 0, 0, &stamp,
                                     OSTREL_ADC_FIRST, nullptr),
                  OSTREL_OK);
    }
    EXPECT_EQ(words[0], words[1]);
    EXPECT_EQ(words[1], words[2]);
    std::uint32_t fourth = 0;
    // The third read has left a conversion running. The fourth read collects it and passes the
    // special stamp, as read_both does, to start no further one.
    EXPECT_EQ(OstrelStatus(handle_, 0, 0), OSTREL_NOT_READY) << "the restart is converting";
    EXPECT_EQ(OstrelGetADCResult(handle_, 1000000, &fourth, 32, nullptr, 0, 0,
                                 OSTREL_TIMESTAMP_SPECIAL, OSTREL_ADC_FIRST, nullptr),
              OSTREL_OK);
    EXPECT_EQ(fourth, words[0]);
}

TEST_F(LibraryOnSim, NoInstrumentGives103) {
    for (const char* setting : {"OSTREL_SIM_CONNECTED=0", "OSTREL_SIM_DUT=nothing"}) {
        SetUp();
        // Splits at the first '=': "OSTREL_SIM_CONNECTED=0" becomes the variable
        // OSTREL_SIM_CONNECTED and the value "0".
        const std::string text = setting;
        set(text.substr(0, text.find('=')).c_str(), text.substr(text.find('=') + 1));
        int32_t error = 0;
        // gtest allows one stderr capture at a time, so it has to be ended before the next round
        // begins.
        testing::internal::CaptureStderr();
        EXPECT_EQ(OstrelOpen(0, 0, 0, &error), nullptr) << setting;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(error, OSTREL_NOT_OPENED) << setting;
    }
}

struct FaultCase {
    const char* name;
    const char* variable;
    const char* value;
    // A plain function pointer would not do, since some of the lambdas capture a variable.
    std::function<int32_t(VNADeviceHelper*)> call;
};

// Each fault, on the call it strikes, gives the documented result code 2.
TEST_F(LibraryOnSim, FaultsReachTheCallerAsDeviceErrors) {
    // The lambdas hold this by reference, so it must outlive the calls in the loop below.
    std::uint32_t word = 0;
    const FaultCase cases[] = {
        {"SetDDS write", "OSTREL_SIM_FAIL_WRITE_AT", "1",
         [](VNADeviceHelper* h) { return OstrelSetDDS(h, 1, 0, 0, 1, 0, 0, nullptr); }},
        {"StartADC write", "OSTREL_SIM_FAIL_WRITE_AT", "1",
         [](VNADeviceHelper* h) { return OstrelStartADC(h, 0, 0, 0, nullptr, 0); }},
        {"SetAtten write", "OSTREL_SIM_FAIL_WRITE_AT", "1",
         [](VNADeviceHelper* h) { return OstrelSetAtten(h, 1); }},
        {"ResetDDS second write", "OSTREL_SIM_FAIL_WRITE_AT", "2",
         [](VNADeviceHelper* h) { return OstrelResetDDS(h); }},
        {"ResetDDS third read", "OSTREL_SIM_FAIL_READ_AT", "3",
         [](VNADeviceHelper* h) { return OstrelResetDDS(h); }},
        {"GetADCResult read", "OSTREL_SIM_FAIL_READ_AT", "2",
         [&word](VNADeviceHelper* h) {
             OstrelStartADC(h, 0, 0, 0, nullptr, 0);
             return OstrelGetADCResult(h, 1000000, &word, 32, nullptr, 0, 0, nullptr, 0, nullptr);
         }},
        {"Status read", "OSTREL_SIM_FAIL_READ_AT", "1",
         [](VNADeviceHelper* h) {
             OstrelStartADC(h, 0, 0, 0, nullptr, 0);
             return OstrelStatus(h, 1000, 0);
         }},
        {"GetADCResult, reply dropped: time-out", "OSTREL_SIM_DROP_REPLY_AT", "1",
         [&word](VNADeviceHelper* h) {
             OstrelSetADCSpeed(h, 9, 0);
             OstrelStartADC(h, 0, 0, 0, nullptr, 0);
             // This wait runs to its end because no reply comes, hence a shorter limit than the
             // 1000000 of the other reads.
             return OstrelGetADCResult(h, 2000, &word, 32, nullptr, 0, 0, nullptr, 0, nullptr);
         }},
        {"GetADCResult, nothing started", "OSTREL_SIM_FAIL_WRITE_AT", "0",
         [&word](VNADeviceHelper* h) {
             return OstrelGetADCResult(h, 1000000, &word, 32, nullptr, 0, 0, nullptr, 0, nullptr);
         }},
    };
    for (const FaultCase& c : cases) {
        SetUp();
        set(c.variable, c.value);
        ASSERT_NE(open(), nullptr) << c.name;
        EXPECT_EQ(c.call(handle_), OSTREL_DEVICE_ERROR) << c.name;
        OstrelClose(handle_);
        // Cleared so that TearDown does not close the same handle again.
        handle_ = nullptr;
    }
}

TEST_F(LibraryOnSim, RangeWordsDecodeWithTheirFlags) {
    set("OSTREL_SIM_DUT_GAIN_DB", "80");
    ASSERT_NE(open(), nullptr);
    std::uint32_t magnitude = 0, phase = 0;
    int32_t range = 0;
    ASSERT_EQ(read_both(10000000, &magnitude, &phase), OSTREL_OK);
    EXPECT_EQ(OstrelADCResultTouVolts(magnitude, 0, &range), 0);
    EXPECT_EQ(range, 1);
    // Attenuation alone would leave 80 - 70 = +10 dB, still within the range; powering down the
    // first synthesiser is what takes the signal below it.
    ASSERT_EQ(OstrelSetAtten(handle_, 7), OSTREL_OK);
    ASSERT_EQ(OstrelSetDDS(handle_, 0, 0, 1, 0, 0, 0, nullptr), OSTREL_OK);  // powered down
    ASSERT_EQ(OstrelStartADC(handle_, 0, 0, 0, nullptr, OSTREL_ADC_FIRST), OSTREL_OK);
    ASSERT_EQ(OstrelGetADCResult(handle_, 1000000, &magnitude, 32, nullptr, 0, 0,
                                 OSTREL_TIMESTAMP_SPECIAL, OSTREL_ADC_FIRST, nullptr),
              OSTREL_OK);
    OstrelADCResultTouVolts(magnitude, 0, &range);
    EXPECT_EQ(range, -1);
}

}  // namespace
}  // namespace sim_test
