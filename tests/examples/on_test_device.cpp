// Runs the README's measuring loop against the test device: before the
// example's main, every test device is set to answer each ADC start frame
// with a reply carrying one result word, and the test clock to advance, so
// that a missing reply ends in a time-out instead of a hang.
#include "test_clock.h"
#include "test_device.h"

namespace {

void answer_adc_start(ostrel_test::TestDevice& device, void*) {
    const ostrel_test::WrittenFrame& frame = device.lastFrame();
    bool adcStart = frame.length == 15 && frame.bytes[0] == 0x55 &&
                    (frame.bytes[1] == 0x20 || frame.bytes[1] == 0x00) && frame.bytes[3] == 0x01;
    if (adcStart) device.scriptRead(ostrel_test::data_reply(0x28000000));  // -625,000 uV
}

struct OnTestDevice {
    OnTestDevice() {
        ostrel_test::next_device_settings().onWrite = answer_adc_start;
        ostrel_test::test_clock().advancePerReading = 1;
    }
};
const OnTestDevice onTestDevice;

}  // namespace
