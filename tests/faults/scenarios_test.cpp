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
    EXPECT_EQ(report.baselineAllocations, 2) << "the record and the device's storage";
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
        set_dds_step({0x12345678, 33, 7, 0x9ABCDEF0, 0x1F, 0}, true),
        dds_update_step(),
        set_dds_step({0x0E38E38E, -1, 0, 0x016C16C1, 5, 1}, false),
        set_dds_cfp_step(0),
        dds_update_step(),  // still the command byte it was built with
        set_dds_step({0x80000000, 0, 0, 0xFFFFFFFF, 31, -3}, false),
        dds_update_step(),
    };
    FaultReport report = run(scenario);
    EXPECT_EQ(report.baselineCalls.write, 5);
}

}  // namespace
}  // namespace ostrel_test
