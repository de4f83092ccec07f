// ostrel_handle_bench: the handle check of every kind of handle, in a fresh
// process and again after a long history of records, each kind printed as
// the ratio of the two. A check whose cost grew with the records a process
// has seen shows here as a ratio well above 1.
//
// The check is timed through OstrelStatus with a reply held, the shortest
// function that makes it: for a live handle it answers 0 from the record,
// for any other it answers -1. The history opens and closes records through
// OstrelOpen, a few dozen open at a time, and constructs and destroys as
// many records of the caller's own, each at an address never used before.
//   ostrel_handle_bench [--history=N] [Google Benchmark's flags]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench_device.h"
#include "instrument.h"
#include "ostrel.h"
#include "ratio_report.h"

namespace ostrel_bench {
namespace {

constexpr long kDefaultHistory = 1000000;
constexpr std::size_t kOpenAtOnce = 64;

// A record of the caller's own, in storage of the caller's own.
class ClientRecord {
public:
    ClientRecord() : record_(new (storage_) VNADeviceHelper()) {}
    ~ClientRecord() { record_->~VNADeviceHelper(); }
    ClientRecord(const ClientRecord&) = delete;
    ClientRecord& operator=(const ClientRecord&) = delete;
    VNADeviceHelper* handle() const { return record_; }

private:
    alignas(VNADeviceHelper) unsigned char storage_[sizeof(VNADeviceHelper)];
    VNADeviceHelper* record_;
};

void time_checks(benchmark::State& state, VNADeviceHelper* handle, int32_t expected) {
    if (OstrelStatus(handle, 0, 0) != expected) return state.SkipWithError("unexpected result");
    AllocationWindow window(state);
    for (auto _ : state) benchmark::DoNotOptimize(OstrelStatus(handle, 0, 0));
}

void live_handle(benchmark::State& state) {
    Instrument instrument(state);
    if (!instrument.ok()) return;
    instrument.handle()->replyValid = 1;
    time_checks(state, instrument.handle(), OSTREL_OK);
}

void client_record(benchmark::State& state) {
    ClientRecord record;
    record.handle()->replyValid = 1;
    time_checks(state, record.handle(), OSTREL_OK);
}

void closed_handle(benchmark::State& state) {
    int32_t error = 0;
    VNADeviceHelper* handle = OstrelOpen(0, 0, 0, &error);
    if (handle == nullptr) return state.SkipWithError("OstrelOpen failed");
    OstrelClose(handle);
    time_checks(state, handle, OSTREL_BAD_HANDLE);
}

// Memory that never held a record, with the magic in place all the same.
void made_up_handle(benchmark::State& state) {
    alignas(VNADeviceHelper) unsigned char fake[sizeof(VNADeviceHelper)] = {};
    fake[0] = 0x6B;
    fake[1] = 0x5A;
    time_checks(state, reinterpret_cast<VNADeviceHelper*>(fake), OSTREL_BAD_HANDLE);
}

struct Kind {
    const char* label;
    const char* name;
    BenchmarkFunction run;
};

const Kind kKinds[] = {
    {"live handle from OstrelOpen", "live", live_handle},
    {"live record of the caller's own", "client", client_record},
    {"closed handle", "closed", closed_handle},
    {"made-up handle", "made_up", made_up_handle},
};

// Records opened and closed through OstrelOpen, kOpenAtOnce open at a time,
// and as many of the caller's own at ever new addresses: consecutive
// records overlap, each constructed after the one before was destroyed.
bool run_history(long records) {
    std::deque<VNADeviceHelper*> open;
    constexpr std::size_t kStride = alignof(VNADeviceHelper);
    std::vector<unsigned char> arena(static_cast<std::size_t>(records) * kStride +
                                     sizeof(VNADeviceHelper) + kStride);
    unsigned char* base = arena.data() + (kStride - reinterpret_cast<std::uintptr_t>(arena.data()) % kStride) % kStride;
    for (long i = 0; i < records; ++i) {
        int32_t error = 0;
        VNADeviceHelper* handle = OstrelOpen(0, 0, 0, &error);
        if (handle == nullptr) return false;
        open.push_back(handle);
        if (open.size() > kOpenAtOnce) {
            OstrelClose(open.front());
            open.pop_front();
        }
        VNADeviceHelper* own = new (base + static_cast<std::size_t>(i) * kStride) VNADeviceHelper();
        if (OstrelStatus(own, 0, 0) == OSTREL_BAD_HANDLE) return false;
        own->~VNADeviceHelper();
    }
    for (VNADeviceHelper* handle : open) OstrelClose(handle);
    return true;
}

}  // namespace
}  // namespace ostrel_bench

int main(int argc, char** argv) {
    using namespace ostrel_bench;
    long history = kDefaultHistory;
    char repetitions[] = "--benchmark_repetitions=10";
    char minTime[] = "--benchmark_min_time=0.1";
    char aggregatesOnly[] = "--benchmark_display_aggregates_only=true";
    std::vector<char*> args = {argv[0], repetitions, minTime, aggregatesOnly};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--history=", 10) == 0) {
            history = std::atol(argv[i] + 10);
        } else {
            args.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;

    std::vector<PathPair> pairs;
    std::vector<std::string> names;
    names.reserve(2 * (sizeof kKinds / sizeof kKinds[0]));
    for (const Kind& kind : kKinds) {
        names.push_back(std::string("fresh/") + kind.name);
        const char* fresh = names.back().c_str();
        names.push_back(std::string("after/") + kind.name);
        const char* after = names.back().c_str();
        with_extremes(benchmark::RegisterBenchmark(fresh, kind.run));
        with_extremes(benchmark::RegisterBenchmark(after, kind.run));
        pairs.push_back({kind.label, after, kind.run, fresh, kind.run, 1.5});
    }
    set_data_reply(0x2ABCDEFF);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter, "^fresh/");
    std::printf("history: %ld records through OstrelOpen and as many of the caller's own\n",
                history);
    if (!run_history(history)) {
        std::fprintf(stderr, "the history failed: a record was refused\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks(&reporter, "^after/");
    benchmark::Shutdown();
    return reporter.print_ratios(pairs, "after ns", "fresh ns") ? 0 : 1;
}
