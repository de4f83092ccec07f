// The reflection path: the one-port devices, the bridge fixture and what
// the detectors read of them, and the settings that choose them.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

#include "one_port.h"
#include "reflection_bridge.h"
#include "sim_device_fixture.h"

namespace sim_test {
namespace {

constexpr double kClock = 180e6;
constexpr double kPi = 3.14159265358979323846;

using Complex = std::complex<double>;

std::uint32_t tuning_word(double frequency) {
    return static_cast<std::uint32_t>(std::llround(frequency / kClock * 4294967296.0));
}

double word_frequency(std::uint32_t word) { return word * kClock / 4294967296.0; }

TEST(OnePort, ReflectionFollowsFromTheImpedance) {
    sim::OnePortSettings device;
    device.resistanceOhm = 25.0;
    device.inductanceHenry = 1e-6;
    device.capacitanceFarad = 100e-12;
    const double resonance = 1.0 / (2 * kPi * std::sqrt(1e-6 * 100e-12));
    struct Case {
        sim::OnePortKind kind;
        double frequency;
        Complex expected;
    };
    // At resonance both RLC circuits are their resistor alone. A decade away
    // from it the series circuit is a capacitor of -j 1000 ohm (below) and
    // the parallel one an inductor of j 10 ohm (below) or a capacitor of
    // -j 10 ohm (above).
    const Complex j(0, 1);
    const auto g = [](Complex z) { return (z - 50.0) / (z + 50.0); };
    const Case cases[] = {
        {sim::OnePortKind::Open, 10e6, 1.0},
        {sim::OnePortKind::Short, 10e6, -1.0},
        {sim::OnePortKind::Load, 10e6, 0.0},
        {sim::OnePortKind::Resistor, 10e6, -1.0 / 3.0},
        {sim::OnePortKind::SeriesRlc, resonance, -1.0 / 3.0},
        {sim::OnePortKind::ParallelRlc, resonance, -1.0 / 3.0},
        {sim::OnePortKind::SeriesRlc, resonance / 10, g(25.0 + j * (10.0 - 1000.0))},
        {sim::OnePortKind::ParallelRlc, resonance / 10,
         g(1.0 / (1.0 / 25.0 + 1.0 / (j * 10.0) + j / 1000.0))},
        {sim::OnePortKind::ParallelRlc, resonance * 10,
         g(1.0 / (1.0 / 25.0 + 1.0 / (j * 1000.0) + j / 10.0))},
    };
    for (const Case& c : cases) {
        device.kind = c.kind;
        const Complex got = sim::one_port_reflection(device, c.frequency);
        EXPECT_NEAR(std::abs(got - c.expected), 0.0, 1e-12)
            << static_cast<int>(c.kind) << " at " << c.frequency << ": " << got;
    }
    device.kind = sim::OnePortKind::ParallelRlc;
    device.resistanceOhm = 0.0;
    EXPECT_EQ(sim::one_port_reflection(device, 10e6), Complex(-1.0));
}

class SimReflection : public SimEnvironment {
protected:
    void SetUp() override {
        SimEnvironment::SetUp();
        set("OSTREL_SIM_PATH", "reflection");
    }

    // The bridge's reading of `dut` at `frequency`, from both converters'
    // words: amplitude and phase as a complex number. In range or not.
    struct Measured {
        Complex reading;
        bool inRange;
    };
    Measured measure(const std::string& dut, double frequency) {
        set("OSTREL_SIM_DUT", dut);
        SimDevice device;
        EXPECT_EQ(device.state(), 1);
        _VNA_RXBUFFER reply;
        device.write(frame({0x55, 0xC8, 0, 0, 0, 4, 1, 0, 0, 0, 4, 1, 0, 0, 0}));
        device.write(frame({0x55, 0x48, 0, 0, 0, 4, 1, 0, 0, 0, 4, 1, 0, 0, 0}));
        device.write(frame({0x55, 0x40, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0}));
        for (int i = 0; i < 4; ++i) device.read(&reply);
        const std::uint32_t word = tuning_word(frequency);
        device.write(dds_load(0x40, word, 0, word, 0));
        device.write(adc_start(0x20, 10, 0x40 | 4));
        EXPECT_TRUE(device.read_data(&reply));
        const std::uint32_t magnitude = word_at(reply, 5), phase = word_at(reply, 9);
        const double db = static_cast<double>(word_microvolts(magnitude)) / -20000.0;
        const double degrees = static_cast<double>(word_microvolts(phase)) / -5000.0;
        return Measured{std::polar(std::pow(10.0, db / 20.0), degrees * kPi / 180.0),
                        word_range(magnitude) == 0 && word_range(phase) == 0};
    }
};

TEST_F(SimReflection, AnIdealBridgeReadsTheStandardsThemselves) {
    set("OSTREL_SIM_BRIDGE", "0");
    EXPECT_NEAR(std::abs(measure("open", 20e6).reading - 1.0), 0.0, 1e-4);
    EXPECT_NEAR(std::abs(measure("short", 20e6).reading + 1.0), 0.0, 1e-4);
    set("OSTREL_SIM_DUT_R", "150");
    EXPECT_NEAR(std::abs(measure("resistor", 20e6).reading - 0.5), 0.0, 1e-4);
    EXPECT_FALSE(measure("load", 20e6).inRange) << "nothing comes back from a perfect load";
}

// Through the fixture every standard reads within both detectors' ranges
// from 1 to 60 MHz, the readings are wrong by more than 1 dB somewhere, and
// the three of them give back the fixture's own three terms: what a
// calibration removes.
TEST_F(SimReflection, TheFixtureIsAThreeTermErrorBoxWithinTheDetectorsRange) {
    double worstOpenErrorDb = 0.0;
    for (double frequency = 1e6; frequency <= 60e6; frequency += 2.95e6) {
        const Measured open = measure("open", frequency);
        const Measured shorted = measure("short", frequency);
        const Measured load = measure("load", frequency);
        ASSERT_TRUE(open.inRange && shorted.inRange && load.inRange) << frequency;
        EXPECT_GT(20 * std::log10(std::abs(load.reading)), -62.5);
        worstOpenErrorDb = std::max(worstOpenErrorDb, std::abs(20 * std::log10(std::abs(open.reading))));

        const Complex directivity = load.reading;
        const Complex sourceMatch =
            (open.reading + shorted.reading - 2.0 * directivity) / (open.reading - shorted.reading);
        const Complex tracking = (open.reading - directivity) * (1.0 - sourceMatch);
        const sim::BridgeTerms terms = sim::bridge_terms(word_frequency(tuning_word(frequency)));
        // Words resolve about 0.15 uV: a few parts in a million here.
        EXPECT_NEAR(std::abs(directivity - terms.directivity), 0.0, 1e-5) << frequency;
        EXPECT_NEAR(std::abs(sourceMatch - terms.sourceMatch), 0.0, 1e-4) << frequency;
        EXPECT_NEAR(std::abs(tracking - terms.tracking), 0.0, 1e-4) << frequency;
    }
    EXPECT_GT(worstOpenErrorDb, 1.0);
}

// Each one-port draws noise of its own at one seed, as separate
// measurements would: otherwise a calibration would take the noise out.
TEST_F(SimReflection, EachOnePortDrawsItsOwnNoise) {
    const Complex openExact = measure("open", 20e6).reading;
    const Complex shortExact = measure("short", 20e6).reading;
    set("OSTREL_SIM_NOISE", "200");
    const Complex openNoisy = measure("open", 20e6).reading;
    EXPECT_EQ(measure("open", 20e6).reading, openNoisy) << "the same device, the same noise";
    const Complex openError = openNoisy / openExact, shortError = measure("short", 20e6).reading / shortExact;
    EXPECT_GT(std::abs(openError - 1.0), 1e-4);
    EXPECT_GT(std::abs(openError - shortError), 1e-4);
}

TEST_F(SimReflection, SettingsChooseThePathAndTheOnePort) {
    set("OSTREL_SIM_DUT", "parallel-rlc");
    set("OSTREL_SIM_DUT_R", "75");
    set("OSTREL_SIM_DUT_L", "2e-6");
    set("OSTREL_SIM_DUT_C", "33e-12");
    set("OSTREL_SIM_BRIDGE", "0");
    SimDevice device;
    ASSERT_EQ(device.state(), 1);
    const sim::Settings& s = device.instrument().settings;
    EXPECT_EQ(s.path, sim::SignalPath::Reflection);
    EXPECT_EQ(s.onePort.kind, sim::OnePortKind::ParallelRlc);
    EXPECT_EQ(s.onePort.resistanceOhm, 75.0);
    EXPECT_EQ(s.onePort.inductanceHenry, 2e-6);
    EXPECT_EQ(s.onePort.capacitanceFarad, 33e-12);
    EXPECT_FALSE(s.bridgeFixture);

    clear_simulator_settings();
    set("OSTREL_SIM_PATH", "reflection");
    SimDevice defaults;
    EXPECT_EQ(defaults.instrument().settings.onePort.kind, sim::OnePortKind::SeriesRlc);
    EXPECT_TRUE(defaults.instrument().settings.bridgeFixture);
}

// A two-port device on the reflection path is refused, not measured as
// something else (a one-port on the transmission path is in the settings'
// table of bad values).
TEST_F(SimReflection, ATwoPortDeviceIsRefused) {
    set("OSTREL_SIM_DUT", "bandpass");
    testing::internal::CaptureStderr();
    SimDevice device;
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(device.state(), 0);
    EXPECT_NE(message.find("OSTREL_SIM_DUT='bandpass' is a two-port device, not for OSTREL_SIM_PATH=reflection"),
              std::string::npos)
        << message;
}

}  // namespace
}  // namespace sim_test
