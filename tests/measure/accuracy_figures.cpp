// ostrel_accuracy_figures: measures on the simulated instrument, over many
// seeds, the accuracy figures docs/measurement.md gives, and prints them.
// Built with the tests, never run by them (it takes a while):
//   build/tests/measure/ostrel_accuracy_figures [seeds]   (200 by default)
//
// - The 12.5 ns delay line behind the simulator's cables (2 dB at 10 MHz,
//   5 ns) through a thru calibration of the cables, 60 points from 1 to
//   60 MHz: the worst |S21| error (dB from 0) and group delay error (ns from
//   12.5) of each seed, with 1 and with 16 readings a point (thru and line
//   alike).
// - The default band-pass (two sections of Q 5 at 10 MHz), 1,001 points
//   from 5 to 15 MHz: the bandwidth and the loaded Q from the markers
//   against the model's own.
// - A series RLC (30 ohm, 1 uH, 100 pF) through the simulator's bridge and
//   cable, corrected by its open, short and load, 119 points from 1 to
//   60 MHz: the worst |S11| and phase errors against the RLC's own S11 and
//   the resistance at the least |S11|.
// Noise is the simulator's default (200 uV rms at speed code 0), each seed
// drawing independent noise for every sweep.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "measure/readouts/reflection_readouts.h"
#include "sim_runs.h"

namespace {

struct Spread {
    std::vector<double> values;
    void add(double value) { values.push_back(value); }
    double worst() const { return values.empty() ? NAN : *std::max_element(values.begin(), values.end()); }
    double rms() const {
        double sum = 0.0;
        for (double v : values) sum += v * v;
        return values.empty() ? NAN : std::sqrt(sum / static_cast<double>(values.size()));
    }
    double median() const {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? NAN : sorted[sorted.size() / 2];
    }
};

const sim_runs::Variables kCables = {{"OSTREL_SIM_FIXTURE_LOSS_DB", "2"}, {"OSTREL_SIM_FIXTURE_DELAY_NS", "5"}};

// The worst |S21| and delay errors of the delay line at one seed.
bool delay_line_errors(int seed, std::uint32_t averages, double* worstDb, double* worstNs) {
    const measure::SweepSettings settings = sim_runs::linear_settings(1000000, 60000000, 60, false, averages);
    const sim_runs::Variables seeded = sim_runs::with(kCables, {{"OSTREL_SIM_SEED", std::to_string(seed)}});
    measure::Calibration calibration;
    std::string why;
    if (!sim_runs::measure_calibration(
            settings, {{"thru", sim_runs::with(seeded, {{"OSTREL_SIM_DUT", "thru"}, {"OSTREL_SIM_DUT_GAIN_DB", "0"}})}},
            &calibration, &why)) {
        std::fprintf(stderr, "seed %d: %s\n", seed, why.c_str());
        return false;
    }
    measure::MeasuredSweep line(settings);
    if (!line.apply_calibration(calibration, &why) ||
        !sim_runs::run_on(sim_runs::with(seeded, {{"OSTREL_SIM_DUT", "delayline"}}), &line)) {
        std::fprintf(stderr, "seed %d: the line was not measured: %s\n", seed, why.c_str());
        return false;
    }
    *worstDb = *worstNs = 0.0;
    for (std::size_t i = 0; i < line.trace().s21Db.size(); ++i) {
        *worstDb = std::max(*worstDb, std::fabs(line.trace().s21Db[i]));
        *worstNs = std::max(*worstNs, std::fabs(line.trace().groupDelayNs[i] - 12.5));
    }
    return true;
}

// The model's |S21| in dB at `hertz`: two sections of Q 5 at 10 MHz, -1 dB.
double band_pass_db(double hertz) {
    const double r = hertz / 10e6, x = 5.0 * (r - 1.0 / r);
    return -20.0 * std::log10(1.0 + x * x) - 1.0;
}

// Where the model falls to -4 dB between `inside` and `outside`.
double model_edge(double inside, double outside) {
    for (int i = 0; i < 200; ++i) {
        const double middle = 0.5 * (inside + outside);
        (band_pass_db(middle) > -4.0 ? inside : outside) = middle;
    }
    return 0.5 * (inside + outside);
}

constexpr double kPi = 3.14159265358979323846;

// The worst |S11| (dB) and phase (degrees) errors of the corrected series
// RLC at one seed, and its resistance error at the least |S11|.
bool rlc_errors(int seed, double* worstDb, double* worstDegrees, double* ohms) {
    const measure::SweepSettings settings = sim_runs::linear_settings(1000000, 60000000, 119, true);
    const sim_runs::Variables seeded = {{"OSTREL_SIM_PATH", "reflection"}, {"OSTREL_SIM_SEED", std::to_string(seed)}};
    measure::Calibration calibration;
    std::string why;
    if (!sim_runs::measure_calibration(settings,
                                       {{"open", sim_runs::with(seeded, {{"OSTREL_SIM_DUT", "open"}})},
                                        {"short", sim_runs::with(seeded, {{"OSTREL_SIM_DUT", "short"}})},
                                        {"load", sim_runs::with(seeded, {{"OSTREL_SIM_DUT", "load"}})}},
                                       &calibration, &why)) {
        std::fprintf(stderr, "seed %d: %s\n", seed, why.c_str());
        return false;
    }
    measure::MeasuredSweep rlc(settings);
    const sim_runs::Variables device = {{"OSTREL_SIM_DUT", "series-rlc"}, {"OSTREL_SIM_DUT_R", "30"},
                                        {"OSTREL_SIM_DUT_L", "1u"}, {"OSTREL_SIM_DUT_C", "100p"}};
    if (!rlc.apply_calibration(calibration, &why) || !sim_runs::run_on(sim_runs::with(seeded, device), &rlc)) {
        std::fprintf(stderr, "seed %d: the RLC was not measured: %s\n", seed, why.c_str());
        return false;
    }
    *worstDb = *worstDegrees = 0.0;
    for (std::size_t i = 0; i < rlc.s11().size(); ++i) {
        const double w = 2 * kPi * rlc.trace().frequencyHz[i];
        const std::complex<double> z(30.0, w * 1e-6 - 1.0 / (w * 100e-12)), truth = (z - 50.0) / (z + 50.0);
        *worstDb = std::max(*worstDb, std::fabs(20 * std::log10(std::abs(rlc.s11()[i]) / std::abs(truth))));
        *worstDegrees = std::max(*worstDegrees, std::fabs(std::arg(rlc.s11()[i] / truth)) * 180.0 / kPi);
    }
    const measure::ReflectionMarkers markers = rlc.reflection_markers();
    if (!markers.minimumFound) return false;
    *ohms = std::fabs(measure::reflection_readout(rlc.s11()[markers.minimumIndex]).resistanceOhm - 30.0);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int seeds = argc > 1 ? std::atoi(argv[1]) : 200;
    if (seeds < 1) return 2;
    for (std::uint32_t averages : {1u, 16u}) {
        Spread db, ns;
        for (int seed = 1; seed <= seeds; ++seed) {
            double worstDb = 0.0, worstNs = 0.0;
            if (!delay_line_errors(seed, averages, &worstDb, &worstNs)) return 1;
            db.add(worstDb);
            ns.add(worstNs);
        }
        std::printf("delay line through the thru, %u reading(s) a point, %d seeds: worst |S21| error %.3f dB "
                    "(median of the seeds' worst %.3f dB), worst delay error %.2f ns (median %.2f ns)\n",
                    averages, seeds, db.worst(), db.median(), ns.worst(), ns.median());
    }

    const double lower = model_edge(10e6, 5e6), upper = model_edge(10e6, 15e6);
    const double bandwidth = upper - lower, centre = 0.5 * (lower + upper);
    std::printf("band-pass model: -3 dB points %.1f Hz and %.1f Hz, bandwidth %.1f Hz, centre %.1f Hz, Q %.4f\n",
                lower, upper, bandwidth, centre, centre / bandwidth);
    Spread bandwidthError, qError;
    const measure::SweepSettings settings = sim_runs::linear_settings(5000000, 15000000, 1001);
    for (int seed = 1; seed <= seeds; ++seed) {
        measure::MeasuredSweep sweep(settings);
        sim_runs::Variables variables = {{"OSTREL_SIM_SEED", std::to_string(seed)}};
        if (argc > 2) variables.push_back({"OSTREL_SIM_NOISE", argv[2]});
        if (!sim_runs::run_on(variables, &sweep)) return 1;
        const measure::Markers markers = sweep.markers();
        if (!markers.bandFound) return 1;
        bandwidthError.add(std::fabs(markers.bandwidthHz / bandwidth - 1.0));
        qError.add(std::fabs(markers.loadedQ / (centre / bandwidth) - 1.0));
    }
    std::printf("band-pass, 1,001 points 5-15 MHz, %d seeds: bandwidth within %.2f %% (rms %.2f %%), Q within "
                "%.2f %% (rms %.2f %%)\n",
                seeds, 100.0 * bandwidthError.worst(), 100.0 * bandwidthError.rms(), 100.0 * qError.worst(),
                100.0 * qError.rms());

    Spread db, degrees, ohms;
    for (int seed = 1; seed <= seeds; ++seed) {
        double worstDb = 0.0, worstDegrees = 0.0, ohmError = 0.0;
        if (!rlc_errors(seed, &worstDb, &worstDegrees, &ohmError)) return 1;
        db.add(worstDb);
        degrees.add(worstDegrees);
        ohms.add(ohmError);
    }
    std::printf("series RLC through the open, short and load, 119 points 1-60 MHz, %d seeds: worst |S11| error "
                "%.3f dB (median %.3f dB), worst phase error %.2f degrees (median %.2f), R at the least |S11| "
                "within %.2f ohm\n",
                seeds, db.worst(), db.median(), degrees.worst(), degrees.median(), ohms.worst());
    return 0;
}
