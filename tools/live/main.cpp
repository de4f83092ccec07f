// ostrel-live: the instrument swept continuously and shown in a browser
// page. See --help; sweeper.h for the sweeping, live_server.h for the
// server and stream_hub.h for the stream.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "access.h"
#include "checks.h"
#include "failure_message.h"
#include "guarded_main.h"
#include "live_options.h"
#include "live_server.h"
#include "ostrel.h"
#include "program.h"
#include "settings_form.h"
#include "start_calibration.h"
#include "stream_hub.h"
#include "sweeper.h"

namespace {

// Events a page may fall behind by before it is sent a catch-up instead:
// more than two sweeps of the most points, so that a page that reads every
// batch keeps up with the fastest sweep (10,001 points 25 times a second
// with the simulator's instant time is 5,000 points a batch).
constexpr std::size_t kQueueLimit = 32768;

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void request_stop(int) { stopRequested = 1; }

int fail(int exitCode, const std::string& message) {
    common::say(message);
    return exitCode;
}

}  // namespace

static int run_live_view(int argc, char** argv) {
    common::set_program_name("ostrel-live");
    live::LiveOptions options;
    const int parsed = live::parse_live_command_line(argc, argv, &options);
    if (parsed >= 0) return parsed;
    if (options.sweep.settings.plan.tuningWords.size() > live::kMaxLivePoints) {
        return fail(common::kExitBadInput,
                    "the live view sweeps at most " + std::to_string(live::kMaxLivePoints) + " points");
    }

    // The sweep tool's checks of the first sweep and of the calibration.
    const int checked = common::check_before_measuring(options.sweep);
    if (checked >= 0) return checked;
    live::StartCalibration calibration;
    const int calibrationRead = live::read_start_calibration(options.sweep, &calibration);
    if (calibrationRead >= 0) return calibrationRead;

    std::signal(SIGINT, request_stop);
    std::signal(SIGTERM, request_stop);
#ifdef SIGPIPE
    // A page that goes away mid-write must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
#endif

    std::int32_t error = 0;
    VNADeviceHelper* instrument = OstrelOpen(0, 0, 0, &error);
    if (instrument == nullptr) {
        // The sweep tool's words and exit code.
        return fail(common::kExitNoInstrument, common::describe_no_instrument(error));
    }

    live::StreamHub hub(kQueueLimit);
    live::SweeperConfig sweeperConfig;
    sweeperConfig.sweepLimit = options.sweeps;
    sweeperConfig.calibrationPath = options.sweep.calibrationPath;
    sweeperConfig.calibrationText = calibration.benchText;
    live::Sweeper sweeper(instrument, options.sweep, calibration.applied ? &calibration.calibration : nullptr, hub,
                          sweeperConfig, &stopRequested);

    live::ServerConfig serverConfig;
    serverConfig.address = options.listen;
    serverConfig.port = options.port;
    serverConfig.token = live::make_token();
    serverConfig.allowedHosts = options.allowHosts;
    live::LiveServer server(serverConfig, sweeper, hub);
    std::string why;
    if (!server.start(&why)) {
        OstrelClose(instrument);
        return fail(live::kExitCannotServe, why);
    }
    if (!server.on_loopback()) {
        std::fprintf(stderr,
                     "ostrel-live: warning: listening on %s: anyone who can reach this address and "
                     "has the token can drive the instrument\n",
                     options.listen.c_str());
    }
    // One address to open the page at, or one per interface for 0.0.0.0.
    for (const std::string& host : live::openable_hosts(options.listen, server.bound_address(),
                                                        live::machine_addresses())) {
        std::printf("ostrel-live: open http://%s:%d/?token=%s\n", host.c_str(), server.port(),
                    serverConfig.token.c_str());
    }
    std::fflush(stdout);

    std::thread sweeping([&] { sweeper.run(); });
    while (stopRequested == 0 && !sweeper.finished()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    sweeper.stop();
    sweeping.join();  // the instrument is closed when run() returns
    server.stop();
    std::fprintf(stderr, "ostrel-live: stopped after %llu complete sweeps\n",
                 static_cast<unsigned long long>(sweeper.sweeps_done()));
    return common::kExitDone;
}

int main(int argc, char** argv) { return common::guarded_main(run_live_view, argc, argv); }
