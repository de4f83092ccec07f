// ostrel_live_bench: sweeps per second of the live view against the sweep
// tool's own loop on the same plan, on the simulated instrument (without
// noise). Three ways of running the same sweeps:
//
//   alone      the measuring loop with the sweep tool's work at each point
//              (the point into the trace, its group delay, the CSV row of
//              the one before, kept), no server;
//   streaming  ostrel-live's sweeper and server, one page reading the stream;
//   stalled    the same with a page that never reads (its socket's receive
//              buffer made small) beside the reading one.
//
// It also shows how long after its measurement each point reached the
// reading page.
//
//   ostrel_live_bench [SPEEDUP [SWEEPS]]
//
// SPEEDUP is the simulator's time factor (default 10; "instant" shows the
// host's work alone, which no instrument ever lets a sweep reach). A round
// runs SWEEPS sweeps (default 6) each way, one way after the other; the
// ratios to "alone" are taken within each round, so that a change in the
// machine's load between rounds does not count, and the median over 9
// rounds is shown. The target for the ratios is 0.99; a miss is shown, not
// failed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "live_server.h"
#include "measure/measured_sweep.h"
#include "measure/plans/frequency_plan.h"
#include "ostrel.h"
#include "stream_hub.h"
#include "sweeper.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTarget = 0.99;
constexpr int kRounds = 9;
const std::string kToken(32, 'b');

common::Options bench_plan() {
    common::Options options;
    options.settings.loop.speedCode = 6;
    options.settings.loop.settleMicroseconds = 1000;
    std::string why;
    measure::make_swept_plan(measure::Spacing::Linear, 1000000, 30000000, 201, 180000000,
                             &options.settings.plan, &why);
    return options;
}

VNADeviceHelper* open_instrument() {
    std::int32_t error = 0;
    VNADeviceHelper* instrument = OstrelOpen(0, 0, 0, &error);
    if (instrument == nullptr) {
        std::fprintf(stderr, "ostrel_live_bench: no instrument (error %d)\n", error);
        std::exit(1);
    }
    return instrument;
}

double alone(int sweeps) {
    const common::Options options = bench_plan();
    VNADeviceHelper* instrument = open_instrument();
    std::string csv;
    const Clock::time_point begin = Clock::now();
    for (int i = 0; i < sweeps; ++i) {
        // As the sweep tool measures: each row once the next point is in.
        measure::MeasuredSweep sweep(options.settings);
        csv = sweep.csv_header();
        if (!sweep.run(
                instrument,
                [&](const measure::PointResult& point) {
                    if (point.index > 0) csv += sweep.csv_row(point.index - 1);
                    return true;
                },
                nullptr)) {
            std::fprintf(stderr, "ostrel_live_bench: a sweep failed\n");
            std::exit(1);
        }
        csv += sweep.csv_row(sweep.measured_count() - 1);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    OstrelClose(instrument);
    return sweeps / seconds;
}

// A page that asks for the stream and never reads a byte of it.
int stalled_page(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    int small = 1024;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
    const std::string request =
        "GET /api/stream?token=" + kToken + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
    if (send(fd, request.data(), request.size(), 0) < 0) return -1;
    return fd;
}

double live_view(int sweeps, bool withStalledPage, std::uint64_t* dropped, std::vector<double>* latencies) {
    live::StreamHub hub(4096);
    live::SweeperConfig config;
    config.sweepLimit = static_cast<std::uint64_t>(sweeps);
    live::Sweeper sweeper(open_instrument(), bench_plan(), nullptr, hub, config, nullptr);
    live::ServerConfig serverConfig;
    serverConfig.token = kToken;
    live::LiveServer server(serverConfig, sweeper, hub);
    std::string why;
    if (!server.start(&why)) {
        std::fprintf(stderr, "ostrel_live_bench: %s\n", why.c_str());
        std::exit(1);
    }
    // The reading page: notes how long after its measurement each point
    // came (the row's done_us, its last column, is a reading of the same
    // microsecond clock).
    std::atomic<bool> reading{true};
    std::thread reader([&] {
        std::string pending;
        httplib::Client client("127.0.0.1", server.port());
        client.Get(("/api/stream?token=" + kToken).c_str(), [&](const char* data, std::size_t length) {
            const std::uint32_t now = OstrelGetusTickCount();
            pending.append(data, length);
            for (std::size_t end; (end = pending.find("\n\n")) != std::string::npos; pending.erase(0, end + 2)) {
                if (pending.compare(0, 13, "event: points") != 0) continue;
                // Each row of the batch ends in its done_us.
                std::size_t open = pending.find("\"rows\":[");
                if (open == std::string::npos) continue;
                for (open += 8; open < pending.size() && pending[open] == '"';) {
                    const std::size_t close = pending.find('"', open + 1);
                    const std::size_t comma = pending.rfind(',', close);
                    const std::uint32_t done =
                        static_cast<std::uint32_t>(std::strtoul(pending.c_str() + comma + 1, nullptr, 10));
                    latencies->push_back((now - done) / 1000.0);
                    open = close + 1;
                    if (open < pending.size() && pending[open] == ',') ++open;
                }
            }
            return reading.load();
        });
    });
    const int stalled = withStalledPage ? stalled_page(server.port()) : -1;
    // Both pages are connected before the sweeps start.
    while (hub.counters().clients < (withStalledPage ? 2u : 1u)) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const Clock::time_point begin = Clock::now();
    sweeper.run();
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    *dropped = hub.counters().eventsDropped;
    reading = false;
    server.stop();
    reader.join();
    if (stalled >= 0) close(stalled);
    return sweeps / seconds;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const std::string speedup = argc > 1 ? argv[1] : "10";
    const int sweeps = argc > 2 ? std::atoi(argv[2]) : 6;
    setenv("OSTREL_SIM_TIME", speedup.c_str(), 1);
    setenv("OSTREL_SIM_NOISE", "0", 1);
    const common::Options plan = bench_plan();

    std::vector<double> rates[3], ratios[3], latencies;
    std::uint64_t dropped = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::uint64_t ignored = 0;
        const double rate[3] = {alone(sweeps), live_view(sweeps, false, &ignored, &latencies),
                                live_view(sweeps, true, &dropped, &latencies)};
        for (int way = 0; way < 3; ++way) {
            rates[way].push_back(rate[way]);
            ratios[way].push_back(rate[way] / rate[0]);
        }
    }
    std::printf("live view against the sweep tool's loop: %u points, speed code %d, settle %u us, "
                "simulated time %s; %d rounds of %d sweeps each way, medians\n",
                static_cast<unsigned>(plan.settings.plan.plannedHz.size()), plan.settings.loop.speedCode,
                plan.settings.loop.settleMicroseconds, speedup.c_str(), kRounds, sweeps);
    std::printf("%-10s %12s %8s %s\n", "way", "sweeps/s", "ratio", "verdict");
    const char* names[] = {"alone", "streaming", "stalled"};
    for (int way = 0; way < 3; ++way) {
        const double ratio = median(ratios[way]);
        std::printf("%-10s %12.3f %8.4f %s\n", names[way], median(rates[way]), ratio,
                    way == 0 ? "" : ratio >= kTarget ? "met (>= 0.99)" : "MISSED (< 0.99)");
    }
    std::printf("events dropped for the stalled page (last round; what the system's socket buffers "
                "took is not counted): %llu\n",
                static_cast<unsigned long long>(dropped));
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        const double worst = latencies.back();
        std::printf("a point reached the reading page after: median %.1f ms, 99th percentile %.1f ms, "
                    "longest %.1f ms (%zu points; target 100 ms: %s)\n",
                    median(latencies), latencies[latencies.size() * 99 / 100], worst, latencies.size(),
                    worst <= 100.0 ? "met" : "MISSED");
    }
    return 0;
}
