// ostrel-live run as a program on the simulated instrument: its exit codes
// and messages, and a clean end on SIGTERM and SIGINT.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "run_program.h"

// Runs the built program as a child process and judges it from outside, by its exit status and by
// what it prints. Two tests hand command lines to tool_test::run_program, which returns the exit
// code and both output streams once the program has ended. The signal test cannot wait for that:
// it has to act while the program still runs, so run_until_signal spawns the child itself and
// keeps its process id. The environment declared here is what that spawn passes on, including the
// variable set just before it.
extern char** environ;

namespace {

// The path comes from a macro that must be defined before this line; without it the file does not
// compile.
const std::string kTool = OSTREL_LIVE_PATH;

TEST(LiveProgram, ExitsWithTheSweepToolsCodesAndMessages) {
    // One row is one run: its arguments, its simulator variables, the exit code and a fragment
    // that stderr must contain. Port 0 lets the system choose a free port. Several values sit just
    // past a limit: 10002 points against 10001, and 18446744073709551616, which is 2^64 and so one
    // more than 64 bits hold.
    const struct {
        std::vector<std::string> arguments;
        tool_test::Environment simulator;
        int exitCode;
        const char* message;  // on stderr
    } cases[] = {
        {{"--port", "0"}, {{"OSTREL_SIM_CONNECTED", "0"}}, 3,
         "ostrel-live: no instrument: OstrelOpen reported error code 103"},
        // The parts shared with the sweep tool speak as ostrel-live.
        {{"--port", "0", "--stop", "nothing"}, {}, 2, "ostrel-live: --stop: 'nothing' is not a frequency"},
        {{"--port", "0", "--calibration", "/nowhere/x.cal"}, {}, 2,
         "ostrel-live: --calibration /nowhere/x.cal does not exist, and cannot be made: the folder /nowhere does not "
         "exist"},
        {{"--port", "0", "--calibration", "/proc/version"}, {}, 2, "ostrel-live: --calibration /proc/version: line 1"},
        {{"--port", "70000"}, {}, 2, "--port"},
        {{"--port", "0", "--points", "10002"}, {}, 2, "at most 10001 points"},
        {{"--port", "0", "--plot", "x.png"}, {}, 2, "the live view draws in the page"},
        {{"--port", "0", "--marker", "10M"}, {}, 2, "ostrel-live: --marker is the sweep tool's"},
        {{"--port", "0", "--listen", "192.0.2.1"}, {}, 7, "cannot listen on 192.0.2.1"},
        {{"--port", "0", "--sweeps", "2", "--points", "5"}, {}, 0, "stopped after 2 complete sweeps"},
        // --sweeps in the tools' number syntax, within its range.
        {{"--port", "0", "--sweeps", "2e0", "--points", "5"}, {}, 0, "stopped after 2 complete sweeps"},
        {{"--port", "0", "--sweeps", "-1"}, {}, 2, "--sweeps: '-1' is negative"},
        {{"--port", "0", "--sweeps", "0x10"}, {}, 2, "--sweeps: '0x10' is not a number"},
        {{"--port", "0", "--sweeps", "18446744073709551616"}, {}, 2, "--sweeps: '18446744073709551616' is too large"},
    };
    for (const auto& c : cases) {
        const auto result = tool_test::run_program(kTool, c.arguments, c.simulator);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.message << "\n" << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // Code shared by both tools must take the program's name from its caller, so the other
        // tool's prefix may not turn up in any row.
        EXPECT_EQ(result.err.find("ostrel-sweep:"), std::string::npos) << result.err;
    }
}

// The loopback addresses are served without a warning, and one address to
// open is printed; every interface (for a moment: one sweep) with the
// warning and an address for each.
TEST(LiveProgram, PrintsWhereToOpenThePageAndWarnsOnlyBeyondLoopback) {
    const auto opened = [](const std::string& out) {
        std::vector<std::string> hosts;
        for (std::size_t at = out.find("open http://"); at != std::string::npos; at = out.find("open http://", at + 1)) {
            hosts.push_back(out.substr(at + 12, out.find('/', at + 12) - at - 12));
        }
        return hosts;
    };
    for (const char* listen : {"127.0.0.1", "localhost", "::1"}) {
        const auto result = tool_test::run_program(kTool, {"--port", "0", "--sweeps", "1", "--listen", listen}, {});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err.find("warning"), std::string::npos) << listen << ": " << result.err;
        const auto hosts = opened(result.out);
        // A fatal check, because hosts[0] is read next.
        ASSERT_EQ(hosts.size(), 1u) << result.out;
        EXPECT_EQ(hosts[0].rfind(std::string(listen) == "::1" ? "[::1]:" : "127.0.0.1:", 0), 0u) << result.out;
    }
    const auto every = tool_test::run_program(kTool, {"--port", "0", "--sweeps", "1", "--listen", "0.0.0.0"}, {});
    EXPECT_EQ(every.exitCode, 0) << every.err;
    EXPECT_NE(every.err.find("warning: listening on 0.0.0.0: anyone who can reach this address and has the token"),
              std::string::npos)
        << every.err;
    const auto hosts = opened(every.out);
    ASSERT_FALSE(hosts.empty()) << every.out;
    // The loopback address has to come first in the list, ahead of those of the other interfaces.
    EXPECT_EQ(hosts[0].rfind("127.0.0.1:", 0), 0u) << every.out;
    for (const std::string& host : hosts) EXPECT_EQ(host.find("0.0.0.0"), std::string::npos) << every.out;
}

// Starts ostrel-live, waits for the address it prints, sends `signal` and
// hands back how it ended and what it printed.
struct Ended {
    // The raw status from waitpid, to be taken apart with WIFEXITED and WEXITSTATUS; it is not an
    // exit code itself.
    int status = -1;
    std::string out;
};

Ended run_until_signal(int signal) {
    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end. Its stderr is not redirected and
    // appears among the test's own output.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<std::string> arguments = {kTool, "--port", "0"};
    std::vector<char*> argv;
    // argv points into the strings of `arguments`, so that vector must stay unchanged until the
    // spawn is done. The null pointer added after the loop ends the list.
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    setenv("OSTREL_SIM_TIME", "10", 1);
    pid_t child = 0;
    EXPECT_EQ(posix_spawn(&child, kTool.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its own write end. While it stayed open, the reads below would
    // never see the end of the output, even after the child had gone.
    close(pipeEnds[1]);
    Ended ended;
    char buffer[256];
    ssize_t got;
    // A read may bring only part of a line, so the newline is sought in all the text so far. A
    // child that ends early closes the pipe, read returns 0 and the wait is over.
    while (ended.out.find('\n') == std::string::npos && (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        ended.out.append(buffer, static_cast<std::size_t>(got));
    }
    // Sent only after the wait for the first line. The output is then read to its end before
    // waitpid, so that a child still printing cannot block on a full pipe while the parent waits
    // for it.
    kill(child, signal);
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) ended.out.append(buffer, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    waitpid(child, &ended.status, 0);
    return ended;
}

TEST(LiveProgram, PrintsTheAddressWithItsTokenAndEndsCleanlyOnSignals) {
    for (const int signal : {SIGTERM, SIGINT}) {
        const Ended ended = run_until_signal(signal);
        EXPECT_NE(ended.out.find("open http://127.0.0.1:"), std::string::npos) << ended.out;
        const std::size_t token = ended.out.find("/?token=");
        ASSERT_NE(token, std::string::npos) << ended.out;
        // "/?token=" is 8 characters, so the token starts at token + 8. The first character that
        // is not a lower-case hex digit must stand exactly 32 further on: a shorter token, a
        // longer one or one that ends the output fails.
        EXPECT_EQ(ended.out.find_first_not_of("0123456789abcdef", token + 8), token + 8 + 32) << ended.out;
        // A process killed by the signal's default action has not exited in this sense. The
        // program therefore has to catch the signal and return by itself, with code 0.
        ASSERT_TRUE(WIFEXITED(ended.status)) << "signal " << signal;
        EXPECT_EQ(WEXITSTATUS(ended.status), 0) << "signal " << signal;
    }
}

}  // namespace
