// The simulator's settings, read from the environment when a device is
// constructed (the variables are listed in settings.cpp and docs/simulator.md).
#ifndef OSTREL_SIM_SETTINGS_H
#define OSTREL_SIM_SETTINGS_H

#include <cstdint>
#include <limits>
#include <string>

namespace sim {

enum class DutKind { BandPass, LowPass, HighPass, Thru, DelayLine, BandStop, Isolation };

// The device under test: `stages` identical sections, a flat gain and an
// electrical delay. `frequencyHz` is the centre of a band-pass and the
// corner of a low- or high-pass. A band-stop section is what a band-pass
// section lets through taken from the whole: jQ(f/f0 - f0/f) / (1 +
// jQ(f/f0 - f0/f)), a notch at the centre, -3 dB where the band-pass is
// -3 dB, with its centre and Q from the same variables. A delay line is a thru whose gain and
// delay default to 0 dB and 12.5 ns. The isolation standard terminates both
// ports: nothing passes through it.
struct DutSettings {
    DutKind kind = DutKind::BandPass;
    double frequencyHz = 10e6;
    double q = 5.0;
    int stages = 2;
    double gainDb = -1.0;
    double delayNs = 0.0;
};

// The transmission path's test cables between the instrument and the
// device under test: a loss that grows with the square root of frequency
// (a cable's skin effect), given at 10 MHz, and a delay. None by default.
struct TransmissionFixture {
    double lossDbAt10MHz = 0.0;
    double delayNs = 0.0;
    // A leakage from the source to the detectors past the device under test
    // (its level in dB; none when not a number), adding to what passes
    // through it: what an isolation standard measures.
    double leakageDb = std::numeric_limits<double>::quiet_NaN();
};

// What the detectors see: the wave through a two-port device under test
// (transmission), or the wave a bridge returns from a one-port device under
// test (reflection).
enum class SignalPath { Transmission, Reflection };

enum class OnePortKind { Open, Short, Load, SeriesRlc, ParallelRlc, Resistor };

// The one-port device under test of the reflection path. The series and
// parallel RLC use all three values, the resistor only `resistanceOhm`.
struct OnePortSettings {
    OnePortKind kind = OnePortKind::SeriesRlc;
    double resistanceOhm = 50.0;
    double inductanceHenry = 1e-6;
    double capacitanceFarad = 250e-12;
    // The standards as real ones are: the open, short and load at the end
    // of a lossless 50 ohm offset of this delay (one way), the open with a
    // fringing capacitance, the short with an inductance. Ideal when zero.
    double standardOffsetPs = 0.0;
    double openCapacitanceFf = 0.0;
    double shortInductancePh = 0.0;
};

// A fault that strikes call number `atCall` (counting from 1; 0 never) and
// every call with probability `probability`.
struct FaultRule {
    long atCall = 0;
    double probability = 0.0;
};

struct Settings {
    DutSettings dut;
    TransmissionFixture fixture;
    SignalPath path = SignalPath::Transmission;
    OnePortSettings onePort;
    // The reflection path's bridge and cable (reflection_bridge.h); false
    // puts the device under test straight at an ideal bridge.
    bool bridgeFixture = true;
    double referenceClockHz = 180e6;
    std::uint64_t seed = 1;
    double noiseMicrovolts = 200.0;  // rms, at the slowest speed code
    // Simulated time runs `speedup` times faster than real time; instant
    // means it never waits at all.
    bool instant = false;
    double speedup = 1.0;
    bool connected = true;
    FaultRule failWrite;
    FaultRule failRead;
    FaultRule dropReply;
    std::string frameLogPath;  // OSTREL_SIM_TRACE
    // Empty when every variable was understood; otherwise what was wrong.
    std::string error;
};

Settings settings_from_environment();

}  // namespace sim

#endif
