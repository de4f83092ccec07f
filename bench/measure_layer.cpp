// ostrel_measure_bench: the measurement layer's work per point of a sweep
// against the time the instrument itself needs for a point.
//
// A 1,001-point sweep (1 to 30 MHz) of readings made up in advance goes
// through what a front end does with every point: the conversion by the
// detector model with the attenuator taken off, the division by a thru, the
// group delay of the points it changes (over the default aperture of 3;
// wider apertures are shown beside it) and the point's CSV row; and once a
// sweep, the markers and the Touchstone file. Each part is timed on its own
// and all of them together; times are per point.
//
// The instrument's own time for a point is the settle delay plus the
// conversion time of the speed code (device_library/conversion_time.h, the
// instrument's rates, which the simulator models). Target: the layer's work per point
// (conversion, calibration, group delay, markers, Touchstone row) below
// 0.1 % of it, shown at the fastest speed code with no settle delay (the
// instrument's shortest point) and with the sweep tool's defaults, alone and
// with the CSV row. A missed target is shown, not failed: timing depends on
// the machine.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "conversion_time.h"
#include "measure/calibration/calibration.h"
#include "measure/formats/csv_format.h"
#include "measure/traces/group_delay.h"
#include "measure/traces/group_delay_aperture.h"
#include "measure/readouts/markers.h"
#include "measure/traces/trace_from_loop.h"
#include "measure/formats/touchstone.h"

namespace {

constexpr std::uint32_t kPoints = 1001;
constexpr double kTargetShare = 0.001;

// The plan, a measured band-pass and a thru of 1 dB and 5 ns.
struct Sweep {
    measure::FrequencyPlan plan;
    std::vector<measure::PointResult> points;
    measure::CalibrationStandard thru;
    measure::DetectorModel model;

    Sweep() {
        std::string why;
        measure::make_swept_plan(measure::Spacing::Linear, 1000000, 30000000, kPoints, 180000000, &plan, &why);
        for (std::uint32_t i = 0; i < kPoints; ++i) {
            const double f = plan.frequencyHz[i], r = f / 10e6;
            const double db = -10.0 * std::log10(1.0 + 25.0 * (r - 1.0 / r) * (r - 1.0 / r)) - 1.0;
            const double degrees = -std::atan(5.0 * (r - 1.0 / r)) * 180.0 / 3.14159265358979 - 360.0 * f * 5e-9;
            measure::PointResult point;
            point.index = i;
            point.tuningWord = plan.tuningWords[i];
            point.magnitude.microvolts = static_cast<std::int32_t>(-20000.0 * db);
            point.phase.microvolts = static_cast<std::int32_t>(-5000.0 * measure::wrap_degrees(degrees));
            points.push_back(point);
            thru.db.push_back(-1.0);
            thru.degrees.push_back(measure::wrap_degrees(-360.0 * f * 5e-9));
        }
        thru.name = "thru";
    }

    measure::Trace converted() const {
        measure::Trace trace;
        for (const measure::PointResult& point : points) {
            measure::add_loop_point(&trace, plan, point, OSTREL_ADC_BOTH, model, 0, &thru);
        }
        measure::update_group_delay(&trace);
        return trace;
    }
};

const Sweep& sweep() {
    static const Sweep* made = new Sweep();
    return *made;
}

void per_point(benchmark::State& state) {
    state.counters["per_point"] = benchmark::Counter(
        kPoints, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ConvertAndCalibrate(benchmark::State& state) {
    const Sweep& s = sweep();
    for (auto _ : state) {
        measure::Trace trace;
        for (const measure::PointResult& point : s.points) {
            measure::add_loop_point(&trace, s.plan, point, OSTREL_ADC_BOTH, s.model, 0, &s.thru);
        }
        benchmark::DoNotOptimize(trace.s21Db.data());
    }
    per_point(state);
}

// As points arrive: the delays whose aperture holds each (the measured
// sweep's way), over `aperture` points.
void group_delay_as_points_arrive(benchmark::State& state, std::uint32_t aperture) {
    const measure::Trace trace = sweep().converted();
    const measure::FrequencyOrder order = measure::frequency_order(trace.synthesisedHz);
    std::vector<double> degrees, delays;
    degrees.reserve(kPoints);
    delays.reserve(kPoints);
    for (auto _ : state) {
        degrees.clear();
        delays.clear();
        for (std::size_t n = 0; n < kPoints; ++n) {
            degrees.push_back(trace.s21Deg[n]);
            delays.push_back(0.0);
            measure::update_delays_around(trace.synthesisedHz, degrees, order, aperture, n, &delays);
        }
        benchmark::DoNotOptimize(delays.data());
    }
    per_point(state);
}

void BM_GroupDelay(benchmark::State& state) { group_delay_as_points_arrive(state, 3); }

// Wider apertures, shown beside the central difference.
void BM_GroupDelayAperture(benchmark::State& state) {
    group_delay_as_points_arrive(state, static_cast<std::uint32_t>(state.range(0)));
}

void BM_Markers(benchmark::State& state) {
    const measure::Trace trace = sweep().converted();
    for (auto _ : state) {
        measure::Markers markers = measure::find_markers(trace.frequencyHz, trace.s21Db);
        benchmark::DoNotOptimize(markers.loadedQ);
    }
    per_point(state);
}

void BM_TouchstoneRows(benchmark::State& state) {
    const measure::Trace trace = sweep().converted();
    for (auto _ : state) {
        std::string text = measure::touchstone_text(trace, measure::TouchstoneFormat::Db, {});
        benchmark::DoNotOptimize(text.data());
    }
    per_point(state);
}

void BM_CsvRows(benchmark::State& state) {
    const Sweep& s = sweep();
    const measure::Trace trace = s.converted();
    for (auto _ : state) {
        for (const measure::PointResult& point : s.points) {
            std::string row = measure::csv_row(OSTREL_ADC_BOTH, point, trace);
            benchmark::DoNotOptimize(row.data());
        }
    }
    per_point(state);
}

// Everything a front end does with a sweep, as it does it.
void BM_WholeLayer(benchmark::State& state) {
    const Sweep& s = sweep();
    const measure::FrequencyOrder order = measure::frequency_order(s.plan.synthesisedHz);
    for (auto _ : state) {
        measure::Trace trace;
        std::size_t csvBytes = 0;
        for (const measure::PointResult& point : s.points) {
            measure::add_loop_point(&trace, s.plan, point, OSTREL_ADC_BOTH, s.model, 0, &s.thru);
            measure::update_delays_around(s.plan.synthesisedHz, trace.s21Deg, order, 3, point.index,
                                          &trace.groupDelayNs);
            if (point.index > 0) {
                measure::PointResult previous = s.points[point.index - 1];
                csvBytes += measure::csv_row(OSTREL_ADC_BOTH, previous, trace).size();
            }
        }
        csvBytes += measure::csv_row(OSTREL_ADC_BOTH, s.points.back(), trace).size();
        measure::Markers markers = measure::find_markers(trace.frequencyHz, trace.s21Db);
        std::string touchstone = measure::touchstone_text(trace, measure::TouchstoneFormat::Db, {});
        benchmark::DoNotOptimize(csvBytes);
        benchmark::DoNotOptimize(markers.loadedQ);
        benchmark::DoNotOptimize(touchstone.data());
    }
    per_point(state);
}

// Keeps each benchmark's time per point in its fastest repetition.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "min") continue;
            const auto counter = run.counters.find("per_point");
            if (counter == run.counters.end()) continue;
            const std::string& args = run.run_name.args;
            fastest[run.run_name.function_name + (args.empty() ? "" : "/" + args)] = counter->second.value * 1e9;
        }
    }
    std::map<std::string, double> fastest;
};

double fastest_repetition(const std::vector<double>& values) {
    double least = values.front();
    for (const double v : values) least = v < least ? v : least;
    return least;
}

}  // namespace

BENCHMARK(BM_ConvertAndCalibrate)->ComputeStatistics("min", fastest_repetition);
BENCHMARK(BM_GroupDelay)->ComputeStatistics("min", fastest_repetition);
BENCHMARK(BM_GroupDelayAperture)->Arg(101)->Arg(1001)->ComputeStatistics("min", fastest_repetition);
BENCHMARK(BM_Markers)->ComputeStatistics("min", fastest_repetition);
BENCHMARK(BM_TouchstoneRows)->ComputeStatistics("min", fastest_repetition);
BENCHMARK(BM_CsvRows)->ComputeStatistics("min", fastest_repetition);
BENCHMARK(BM_WholeLayer)->ComputeStatistics("min", fastest_repetition);

int main(int argc, char** argv) {
    char repetitions[] = "--benchmark_repetitions=5";
    char minTime[] = "--benchmark_min_time=0.2";
    char aggregatesOnly[] = "--benchmark_display_aggregates_only=true";
    std::vector<char*> args = {argv[0], repetitions, minTime, aggregatesOnly};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const char* const kParts[] = {"BM_ConvertAndCalibrate", "BM_GroupDelay", "BM_Markers", "BM_TouchstoneRows"};
    double parts = 0.0;
    for (const char* part : kParts) {
        if (reporter.fastest.count(part) == 0) return 1;
        parts += reporter.fastest[part];
    }
    if (reporter.fastest.count("BM_WholeLayer") == 0) return 1;
    const double whole = reporter.fastest["BM_WholeLayer"];
    std::printf("\nThe layer's work per point (fastest repetition):\n");
    for (const auto& [name, ns] : reporter.fastest) std::printf("  %-24s %9.1f ns\n", name.c_str(), ns);
    std::printf("\n| instrument's point | its time | conversion, calibration, group delay, markers, "
                "Touchstone row | share | all of it with the CSV row | share |\n"
                "|---|---:|---:|---:|---:|---:|\n");
    const struct {
        const char* name;
        int speedCode;
        double settleMicroseconds;
    } points[] = {{"speed code 9, no settle delay (the shortest)", 9, 0.0},
                  {"speed code 4, settle 1000 us (the sweep tool's defaults)", 4, 1000.0}};
    const auto share = [](double ns, double instrumentNs) {
        char text[48];
        const double fraction = ns / instrumentNs;
        std::snprintf(text, sizeof text, fraction < kTargetShare ? "%.4f %%" : "**%.4f %%** (over 0.1 %%)",
                      fraction * 100.0);
        return std::string(text);
    };
    for (const auto& p : points) {
        const double instrumentNs = (adc_timing::conversion_microseconds(p.speedCode) + p.settleMicroseconds) * 1e3;
        std::printf("| %s | %.0f us | %.1f ns | %s | %.1f ns | %s |\n", p.name, instrumentNs / 1e3, parts,
                    share(parts, instrumentNs).c_str(), whole, share(whole, instrumentNs).c_str());
    }
    return 0;
}
