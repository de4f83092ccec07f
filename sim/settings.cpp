// Settings from the environment. Every variable is optional:
//
//   OSTREL_SIM_PATH            transmission (default) or reflection
//   OSTREL_SIM_DUT             on the transmission path bandpass (default),
//                              lowpass, highpass, thru, delayline (a thru
//                              of 0 dB and 12.5 ns unless the gain and delay
//                              below are given), bandstop (the band-pass's
//                              complement: a notch) or isolation (both
//                              ports terminated: only a leakage passes); on the reflection
//                              path open, short, load (50 ohm), series-rlc
//                              (default), parallel-rlc or resistor
//   OSTREL_SIM_DUT_R           resistance of the one-port in ohm (50)
//   OSTREL_SIM_DUT_L           inductance of the RLC one-ports in henry (1e-6)
//   OSTREL_SIM_DUT_C           capacitance of the RLC one-ports in farad (250e-12)
//   OSTREL_SIM_DUT_OFFSET_PS   the open, short and load behind a lossless
//                              50 ohm offset of this delay in ps (0)
//   OSTREL_SIM_DUT_C0_FF       the open's fringing capacitance in fF (0)
//   OSTREL_SIM_DUT_L0_PH       the short's inductance in pH (0)
//   OSTREL_SIM_BRIDGE          1 (default): the reflection path's bridge and
//                              cable fixture; 0: an ideal bridge
//   OSTREL_SIM_DUT_FREQ        centre or corner frequency in Hz (10e6)
//   OSTREL_SIM_DUT_Q           quality factor of each band-pass or band-stop
//                              section (5)
//   OSTREL_SIM_DUT_STAGES      identical sections in cascade, 1..8 (2)
//   OSTREL_SIM_DUT_GAIN_DB     flat gain in dB, negative for a loss (-1)
//   OSTREL_SIM_DUT_DELAY_NS    electrical delay in ns (0)
//   OSTREL_SIM_FIXTURE_LOSS_DB the transmission path's cables: their loss in
//                              dB at 10 MHz, growing with the square root of
//                              frequency (0: no cables)
//   OSTREL_SIM_FIXTURE_DELAY_NS the cables' delay in ns (0)
//   OSTREL_SIM_ISOLATION_DB    a leakage past the device under test at this
//                              level in dB, turning with a 3 ns path from
//                              90 degrees (none by default)
//   OSTREL_SIM_REFCLK          the synthesisers' reference clock in Hz (180e6)
//   OSTREL_SIM_SEED            seed of the noise and of the random faults (1)
//   OSTREL_SIM_NOISE           detector noise, microvolts rms at speed code 0
//                              (200); 0 gives exact readings
//   OSTREL_SIM_TIME            real (default), fast (10 times faster),
//                              instant (no waiting), or a speed-up factor
//   OSTREL_SIM_CONNECTED       0: no instrument is connected
//   OSTREL_SIM_FAIL_WRITE_AT   N: the Nth Write of a device fails
//   OSTREL_SIM_FAIL_WRITE_PROB p: every Write fails with probability p
//   OSTREL_SIM_FAIL_READ_AT    N: the Nth Read fails
//   OSTREL_SIM_FAIL_READ_PROB  p: every Read fails with probability p
//   OSTREL_SIM_DROP_REPLY_AT   N: the Nth data reply is lost
//   OSTREL_SIM_DROP_REPLY_PROB p: every data reply is lost with probability p
//   OSTREL_SIM_TRACE           file that receives one line per frame
//                              received and per data reply sent (appended)
//
// Numbers are written as everywhere in the project (measure/number_text.h):
// 10M, 1.5k, 100p, 1e7. A value that cannot be understood makes the device
// unusable, so that a typing error shows at once instead of measuring with
// the wrong settings; the message gives the allowed values or range.
#include "settings.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "measure/numbers/number_text.h"

namespace sim {
namespace {

class Reader {
public:
    explicit Reader(Settings& settings) : settings_(settings) {}

    void number(const char* name, double minimum, double maximum, double* out) {
        const char* text = value(name);
        if (text == nullptr) return;
        std::string why;
        double parsed = 0.0;
        if (!measure::parse_real(text, &parsed, &why) || parsed < minimum || parsed > maximum) {
            fail(name, text, (why.empty() ? std::string("is out of range") : why) + "; allowed: " +
                                 measure::number_for_message(minimum) + " to " +
                                 measure::number_for_message(maximum));
            return;
        }
        *out = parsed;
    }

    void whole(const char* name, std::uint64_t minimum, std::uint64_t maximum, std::uint64_t* out) {
        const char* text = value(name);
        if (text == nullptr) return;
        std::string why;
        std::uint64_t parsed = 0;
        if (!measure::parse_whole(text, maximum, &parsed, &why) || parsed < minimum) {
            fail(name, text, (why.empty() ? std::string("is out of range") : why) +
                                 "; allowed: whole numbers " + std::to_string(minimum) + " to " +
                                 std::to_string(maximum));
            return;
        }
        *out = parsed;
    }

    // Index of `text` among the null-terminated `choices`, or -1.
    int choice(const char* name, const char* const* choices) {
        const char* text = value(name);
        if (text == nullptr) return -1;
        std::string allowed;
        for (int i = 0; choices[i] != nullptr; ++i) {
            if (std::strcmp(text, choices[i]) == 0) return i;
            allowed += std::string(i == 0 ? "" : ", ") + choices[i];
        }
        fail(name, text, "is not one of " + allowed);
        return -1;
    }

    const char* value(const char* name) {
        const char* text = std::getenv(name);
        return text != nullptr && text[0] != '\0' ? text : nullptr;
    }

    void fault(const char* atName, const char* probabilityName, FaultRule* rule) {
        std::uint64_t atCall = static_cast<std::uint64_t>(rule->atCall);
        whole(atName, 0, 0x7FFFFFFF, &atCall);
        rule->atCall = static_cast<long>(atCall);
        number(probabilityName, 0.0, 1.0, &rule->probability);
    }

    void fail(const char* name, const char* text, const std::string& why) {
        if (!settings_.error.empty()) return;
        settings_.error = std::string(name) + "='" + text + "' " + why;
    }

private:
    Settings& settings_;
};

void read_time_scale(Reader& reader, Settings& settings) {
    const char* text = reader.value("OSTREL_SIM_TIME");
    if (text == nullptr || std::strcmp(text, "real") == 0) return;
    if (std::strcmp(text, "instant") == 0) {
        settings.instant = true;
    } else if (std::strcmp(text, "fast") == 0) {
        settings.speedup = 10.0;
    } else {
        double speedup = 0.0;
        std::string why;
        if (!measure::parse_real(text, &speedup, &why) || speedup < 0.001 || speedup > 1e6) {
            reader.fail("OSTREL_SIM_TIME", text,
                        "is not one of real, fast, instant or a speed-up factor from 0.001 to 1e6");
            return;
        }
        settings.speedup = speedup;
    }
}

// The path, and the device under test among the two-ports of the
// transmission path and the one-ports of the reflection path; a device
// that does not fit the path is refused.
void read_devices(Reader& reader, Settings& settings) {
    static const char* const kPathNames[] = {"transmission", "reflection", nullptr};
    if (reader.choice("OSTREL_SIM_PATH", kPathNames) == 1) settings.path = SignalPath::Reflection;

    static const char* const kDutNames[] = {"bandpass", "lowpass",     "highpass",     "thru",
                                            "delayline", "bandstop",   "isolation",    "open",
                                            "short",     "load",       "series-rlc",   "parallel-rlc",
                                            "resistor",  nullptr};
    static const DutKind kTwoPorts[] = {DutKind::BandPass, DutKind::LowPass, DutKind::HighPass,
                                        DutKind::Thru, DutKind::DelayLine, DutKind::BandStop,
                                        DutKind::Isolation};
    static const OnePortKind kOnePorts[] = {OnePortKind::Open,      OnePortKind::Short,
                                            OnePortKind::Load,      OnePortKind::SeriesRlc,
                                            OnePortKind::ParallelRlc, OnePortKind::Resistor};
    constexpr int kFirstOnePort = 7;
    const int dut = reader.choice("OSTREL_SIM_DUT", kDutNames);
    const bool reflection = settings.path == SignalPath::Reflection;
    if (dut >= kFirstOnePort && !reflection) {
        reader.fail("OSTREL_SIM_DUT", kDutNames[dut],
                    "is a one-port device: set OSTREL_SIM_PATH=reflection");
    } else if (dut >= 0 && dut < kFirstOnePort && reflection) {
        reader.fail("OSTREL_SIM_DUT", kDutNames[dut],
                    "is a two-port device, not for OSTREL_SIM_PATH=reflection");
    } else if (dut >= kFirstOnePort) {
        settings.onePort.kind = kOnePorts[dut - kFirstOnePort];
    } else if (dut >= 0) {
        settings.dut.kind = kTwoPorts[dut];
    }
    reader.number("OSTREL_SIM_DUT_R", 0.0, 1e9, &settings.onePort.resistanceOhm);
    reader.number("OSTREL_SIM_DUT_L", 1e-15, 1e3, &settings.onePort.inductanceHenry);
    reader.number("OSTREL_SIM_DUT_C", 1e-18, 1e3, &settings.onePort.capacitanceFarad);
    reader.number("OSTREL_SIM_DUT_OFFSET_PS", 0.0, 1e6, &settings.onePort.standardOffsetPs);
    reader.number("OSTREL_SIM_DUT_C0_FF", 0.0, 1e6, &settings.onePort.openCapacitanceFf);
    reader.number("OSTREL_SIM_DUT_L0_PH", 0.0, 1e6, &settings.onePort.shortInductancePh);
    std::uint64_t bridge = 1;
    reader.whole("OSTREL_SIM_BRIDGE", 0, 1, &bridge);
    settings.bridgeFixture = bridge != 0;
}

}  // namespace

Settings settings_from_environment() {
    Settings settings;
    Reader reader(settings);

    read_devices(reader, settings);
    reader.number("OSTREL_SIM_DUT_FREQ", 1.0, 1e10, &settings.dut.frequencyHz);
    reader.number("OSTREL_SIM_DUT_Q", 0.1, 1e4, &settings.dut.q);
    std::uint64_t stages = static_cast<std::uint64_t>(settings.dut.stages);
    reader.whole("OSTREL_SIM_DUT_STAGES", 1, 8, &stages);
    settings.dut.stages = static_cast<int>(stages);
    if (settings.dut.kind == DutKind::DelayLine) {
        settings.dut.gainDb = 0.0;
        settings.dut.delayNs = 12.5;
    }
    reader.number("OSTREL_SIM_DUT_GAIN_DB", -200.0, 200.0, &settings.dut.gainDb);
    reader.number("OSTREL_SIM_DUT_DELAY_NS", 0.0, 1e6, &settings.dut.delayNs);
    reader.number("OSTREL_SIM_FIXTURE_LOSS_DB", 0.0, 100.0, &settings.fixture.lossDbAt10MHz);
    reader.number("OSTREL_SIM_FIXTURE_DELAY_NS", 0.0, 1e6, &settings.fixture.delayNs);
    reader.number("OSTREL_SIM_ISOLATION_DB", -200.0, 0.0, &settings.fixture.leakageDb);

    reader.number("OSTREL_SIM_REFCLK", 1.0, 4294967295.0, &settings.referenceClockHz);
    reader.whole("OSTREL_SIM_SEED", 0, UINT64_MAX, &settings.seed);
    reader.number("OSTREL_SIM_NOISE", 0.0, 1e7, &settings.noiseMicrovolts);
    read_time_scale(reader, settings);

    std::uint64_t connected = 1;
    reader.whole("OSTREL_SIM_CONNECTED", 0, 1, &connected);
    settings.connected = connected != 0;
    reader.fault("OSTREL_SIM_FAIL_WRITE_AT", "OSTREL_SIM_FAIL_WRITE_PROB", &settings.failWrite);
    reader.fault("OSTREL_SIM_FAIL_READ_AT", "OSTREL_SIM_FAIL_READ_PROB", &settings.failRead);
    reader.fault("OSTREL_SIM_DROP_REPLY_AT", "OSTREL_SIM_DROP_REPLY_PROB", &settings.dropReply);

    if (const char* trace = reader.value("OSTREL_SIM_TRACE")) settings.frameLogPath = trace;
    return settings;
}

}  // namespace sim
