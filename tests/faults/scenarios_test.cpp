// Every scenario with a fault at every position it reaches.
#include <gtest/gtest.h>

#include <cstdio>

#include "steps.h"
#include "test_device.h"

namespace ostrel_test {
namespace {

void print_report(const Scenario& scenario, const FaultReport& report) {
    std::printf("[ faults   ] %s: %ld positions (get_State %ld, Write %ld, Read %ld, allocations %ld)\n",
                scenario.name.c_str(), report.positions, report.baselineCalls.state,
                report.baselineCalls.write, report.baselineCalls.read, report.baselineAllocations);
}

// Prints the positions of every scenario together once all have run.
class FaultTotal : public ::testing::Environment {
public:
    void TearDown() override {
        std::printf("[ faults   ] %ld fault positions exercised in all\n", fault_positions_exercised());
    }
};
const ::testing::Environment* const kFaultTotal = ::testing::AddGlobalTestEnvironment(new FaultTotal);

FaultReport run(const Scenario& scenario) {
    FaultReport report = run_every_fault(scenario);
    print_report(scenario, report);
    return report;
}

TEST(FaultScenarios, Open) {
    Scenario scenario;
    scenario.name = "open";
    scenario.prepare = [] {};
    scenario.steps = {open_step()};
    FaultReport report = run(scenario);
    EXPECT_EQ(report.baselineCalls.state, 1);
    EXPECT_EQ(report.baselineAllocations, 1) << "the device's storage (the record's comes from the pool)";
}

TEST(FaultScenarios, StatusPolling) {
    const _VNA_RXBUFFER data = data_reply(0x12345678, 1, 0, 0xA0);
    Scenario scenario;
    scenario.name = "status polling";
    scenario.prepare = [data] {
        TestDevice& device = next_device_settings();
        device.scriptRead(reply_without_data(0xDF));
        device.scriptRead(reply_without_data(0x00));
        device.scriptRead(data);
    };
    scenario.steps = {
        open_step(),
        status_step(0, OSTREL_NOT_READY, data),
        status_step(1000, OSTREL_OK, data),
        status_step(0, OSTREL_OK, data),
        status_step(0xFFFFFFFFu, OSTREL_OK, data),
    };
    FaultReport report = run(scenario);
    EXPECT_EQ(report.baselineCalls.read, 3);
}

TEST(FaultScenarios, ResetSequence) {
    Scenario scenario;
    scenario.name = "reset sequence";
    scenario.prepare = [] { next_device_settings().scriptRead(data_reply(0x2ABCDEFF)); };
    scenario.steps = {
        open_step(),
        status_step(0, OSTREL_OK, data_reply(0x2ABCDEFF)),  // a held reply, which the reset keeps
        reset_dds_step(),
        reset_dds_step(),  // the sync flag stays set through a later run that fails
    };
    FaultReport report = run(scenario);
    EXPECT_EQ(report.baselineCalls.write, 6);
    EXPECT_EQ(report.baselineCalls.read, 9);
}

TEST(FaultScenarios, DdsLoadAndLaterUpdate) {
    Scenario scenario;
    scenario.name = "DDS load and later update";
    scenario.prepare = [] {};
    scenario.steps = {
        open_step(),
        set_dds_step({0x12345678, 33, 7, 0x9ABCDEF0, 0x1F, 0, 0x0C, 0xF8}, true),
        dds_update_step(),
        set_dds_step({0x0E38E38E, -1, 0, 0x016C16C1, 5, 1, 0xF8, 0x2C}, false),
        set_dds_cfp_step(0),
        dds_update_step(),  // still the command byte it was built with
        set_dds_step({0x80000000, 0, 0, 0xFFFFFFFF, 31, -3, 0x00, 0xFC}, false),
        dds_update_step(),
    };
    FaultReport report = run(scenario);
    EXPECT_EQ(report.baselineCalls.write, 5);
}

// The words of each cycle's reply, and the 27 leading bits a collection
// keeps of them.
struct CycleWords {
    std::uint32_t first, second, firstKept, secondKept;
};
constexpr CycleWords kCycleWords[] = {
    {0x20000000, 0x1FFFFFFF, 0x20000000, 0x1FFFFFE0},
    {0x21234567, 0x1FCBA986, 0x21234560, 0x1FCBA980},
    {0x22468ACE, 0x1F97530D, 0x22468AC0, 0x1F975300},
    {0x2369D035, 0x1F62FC94, 0x2369D020, 0x1F62FC80},
    {0x248D159C, 0x1F2EA61B, 0x248D1580, 0x1F2EA600},
};
std::uint32_t first_word(int cycle) { return kCycleWords[cycle].first; }
std::uint32_t second_word(int cycle) { return kCycleWords[cycle].second; }

// Both words at 27 bits, restarting after 40 ms (40 in milliseconds) with
// speed code 0x31 (low five bits 0x11, with 0x40 for both ADCs).
AdcCollect both_words(int cycle, bool restart) {
    const CycleWords& w = kCycleWords[cycle];
    return AdcCollect{1000, 27, 40000, OSTREL_ADC_BOTH, restart, w.first, w.second, OSTREL_OK,
                      w.firstKept, w.secondKept, 27, {0x00, 40, 0x51}};
}

// A measuring program's loop on both ADCs: one start, then one collection
// per result, each starting the next conversion; one result is first seen
// by a status poll, the last is collected without a restart.
TEST(FaultScenarios, MeasuringLoopBothAdcs) {
    constexpr int kCycles = 5;
    Scenario scenario;
    scenario.name = "measuring loop, both ADCs";
    scenario.prepare = [] {
        TestDevice& device = next_device_settings();
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            device.scriptRead(reply_without_data(0x80));
            device.scriptRead(data_reply(first_word(cycle), 2, second_word(cycle), 0xA0));
        }
    };
    scenario.steps = {
        open_step(),
        set_atten_step(5),
        set_adc_speed_step(0x31, OSTREL_ADC_BOTH, {0x31, 0x31}),
        start_adc_step(500, OSTREL_ADC_BOTH, {0x20, 50, 0x51}),
        get_adc_result_step(both_words(0, true)),
        get_adc_result_step(both_words(1, true)),
        status_step(1000, OSTREL_OK, data_reply(first_word(2), 2, second_word(2), 0xA0)),
        get_adc_result_step(both_words(2, true)),
        get_adc_result_step(both_words(3, true)),
        get_adc_result_step(both_words(4, false)),
    };
    FaultReport report = run(scenario);
    EXPECT_EQ(report.baselineCalls.write, 6);
    EXPECT_EQ(report.baselineCalls.read, 2 * kCycles);
}

// One ADC at a time: the second ADC alone, a restart whose delay saturates,
// both words asked of a reply that carries one (300: the reply stays held
// through OstrelRaiseADCnCS and OstrelSetAtten, and a new start gives it
// up), then the first ADC and a last collection without a restart.
TEST(FaultScenarios, MeasuringLoopOneAdcAtATime) {
    Scenario scenario;
    scenario.name = "measuring loop, one ADC at a time";
    scenario.prepare = [] {
        TestDevice& device = next_device_settings();
        device.scriptRead(data_reply(0x2ABCDEFF, 1));
        device.scriptRead(reply_without_data());
        device.scriptRead(data_reply(0x1000001F, 1));
        device.scriptRead(data_reply(0x2FFFFFE0, 1));
        device.scriptRead(data_reply(0x20000020, 2, 0x30000000));
    };
    scenario.steps = {
        open_step(),
        set_adc_speed_step(0x25, OSTREL_ADC_SECOND, {0, 0x25}),
        start_adc_step(2000, OSTREL_ADC_SECOND, {0x00, 2, 0x85}),
        get_adc_result_step({1000, 24, 300000, OSTREL_ADC_SECOND, true, 0x2ABCDEFF, 0, OSTREL_OK,
                             0x2ABCDE00, kUnset, 24, {0x00, 255, 0x85}}),
        get_adc_result_step({1000, 40, 0, OSTREL_ADC_BOTH, true, 0x1000001F, 0, OSTREL_BAD_SELECTOR,
                             0x1000001F, kUnset, kUnsetInt, {}}),
        raise_adc_step(100, OSTREL_ADC_FIRST, {0x20, 10, 0x00}),
        set_atten_step(9),
        start_adc_step(0, OSTREL_ADC_FIRST, {0x20, 0, 0x00}),
        get_adc_result_step({1000, -5, 1000, OSTREL_ADC_FIRST, true, 0x2FFFFFE0, 0, OSTREL_OK,
                             0x2C000000, kUnset, 6, {0x20, 100, 0x00}}),
        get_adc_result_step({0, 32, 0, OSTREL_ADC_BOTH, false, 0x20000020, 0x30000000, OSTREL_OK,
                             0x20000020, 0x30000000, 32, {}}),
    };
    FaultReport report = run(scenario);
    EXPECT_EQ(report.baselineCalls.read, 5);
}

}  // namespace
}  // namespace ostrel_test
