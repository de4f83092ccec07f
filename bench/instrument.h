// An instrument opened on the benchmark device for the length of one
// benchmark, and the allocation count of its timed loop.
#ifndef OSTREL_BENCH_INSTRUMENT_H
#define OSTREL_BENCH_INSTRUMENT_H

#include <benchmark/benchmark.h>

#include "allocation_counter.h"
#include "ostrel.h"
#include "ratio_report.h"

namespace ostrel_bench {

class Instrument {
public:
    explicit Instrument(benchmark::State& state) {
        int32_t error = 0;
        handle_ = OstrelOpen(0, 0, 0, &error);
        if (handle_ == nullptr) state.SkipWithError("OstrelOpen failed");
    }
    ~Instrument() {
        if (handle_ != nullptr) OstrelClose(handle_);
    }
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    VNADeviceHelper* handle() const { return handle_; }
    bool ok() const { return handle_ != nullptr; }

private:
    VNADeviceHelper* handle_ = nullptr;
};

// Counts the allocations made between its construction and its end, and
// reports them as the benchmark's allocations counter. Built after the
// instrument is open and before the timed loop.
class AllocationWindow {
public:
    explicit AllocationWindow(benchmark::State& state)
        : state_(state), start_(ostrel_test::global_allocations()) {}
    ~AllocationWindow() {
        // Counted before the counter is stored: storing it allocates.
        long made = ostrel_test::global_allocations() - start_;
        state_.counters[kAllocationsCounter] = static_cast<double>(made);
    }
    AllocationWindow(const AllocationWindow&) = delete;
    AllocationWindow& operator=(const AllocationWindow&) = delete;

private:
    benchmark::State& state_;
    long start_;
};

}  // namespace ostrel_bench

#endif
