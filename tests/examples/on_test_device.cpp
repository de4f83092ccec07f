// Runs the interface reference's measuring loop against the test device: before the
// example's main, every test device is set to answer each ADC start frame
// with a reply carrying one result word, and the test clock to advance, so
// that a missing reply ends in a time-out instead of a hang. A DDS load
// while a started conversion is still uncollected is reported: the reading
// would belong to the wrong frequency.
#include <cstdio>

#include "test_clock.h"
#include "test_device.h"

namespace {

void answer_adc_start(ostrel_test::TestDevice& device, void*) {
    const ostrel_test::WrittenFrame& frame = device.lastFrame();
    bool adcStart = frame.length == 15 && frame.bytes[0] == 0x55 &&
                    (frame.bytes[1] == 0x20 || frame.bytes[1] == 0x00) && frame.bytes[3] == 0x01;
    if (adcStart) device.scriptRead(ostrel_test::data_reply(0x28000000));  // -625,000 uV
    bool ddsLoad = frame.length == 15 && frame.bytes[0] == 0x55 &&
                   (frame.bytes[1] == 0x40 || frame.bytes[1] == 0xC0) && frame.bytes[3] == 0x00;
    if (ddsLoad && device.scriptPosition != device.scriptLength) {
        std::fprintf(stderr, "a conversion was left running into the next frequency\n");
    }
}

struct OnTestDevice {
    OnTestDevice() {
        ostrel_test::next_device_settings().onWrite = answer_adc_start;
        ostrel_test::test_clock().advancePerReading = 1;
    }
};
const OnTestDevice onTestDevice;

}  // namespace
