// ostrel-live as a program against hostile clients on this machine's
// loopback: bodies and heads without end, slow clients by the dozen, a
// stop while clients hold on, a second server on the same port, and the
// Host rule on each loopback address. Every case is bounded in count and
// time and ends by itself; the bounds are wide, so that only a fault
// crosses them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "raw_http.h"
#include "run_program.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using raw_http::status_of;
using Clock = std::chrono::steady_clock;

const std::string kTool = OSTREL_LIVE_PATH;

// ostrel-live on the simulated instrument, read up to the address it
// prints; killed, if it still runs, at the end.
class LiveProcess {
public:
    explicit LiveProcess(std::vector<std::string> arguments) {
        // Some 75 s of sweeps at most: it ends by itself even if this test does not end it.
        arguments.insert(arguments.begin(), {kTool, "--port", "0", "--points", "21", "--sweeps", "3000"});
        errPath_ = testing::TempDir() + "live_hostile_" + std::to_string(getpid()) + "_" +
                   std::to_string(counter_++) + ".err";
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        setenv("OSTREL_SIM_TIME", "10", 1);
        setenv("OSTREL_SIM_NOISE", "0", 1);
        if (posix_spawn(&pid_, kTool.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        // "ostrel-live: open http://HOST:PORT/?token=TOKEN"
        std::string printed;
        for (const Clock::time_point deadline = Clock::now() + 10s;
             printed.find('\n') == std::string::npos && Clock::now() < deadline;) {
            pollfd entry{out[0], POLLIN, 0};
            char buffer[256];
            const ssize_t got = poll(&entry, 1, 100) == 1 ? read(out[0], buffer, sizeof buffer) : 0;
            if (got < 0 || (got == 0 && entry.revents != 0)) break;
            printed.append(buffer, static_cast<std::size_t>(got));
        }
        close(out[0]);
        const std::size_t token = printed.find("/?token=");
        const std::size_t colon = printed.rfind(':', token);
        if (token != std::string::npos && colon != std::string::npos) {
            port_ = std::atoi(printed.c_str() + colon + 1);
            token_ = printed.substr(token + 8, 32);
        }
    }
    ~LiveProcess() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::remove(errPath_.c_str());
    }
    LiveProcess(const LiveProcess&) = delete;
    LiveProcess& operator=(const LiveProcess&) = delete;

    int port() const { return port_; }
    const std::string& token() const { return token_; }
    std::string host() const { return "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n"; }

    // The most memory the process has held, in KiB.
    long peak_kib() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
        }
        return -1;
    }

    // Sends `signal` and waits up to `wait` for the end: its wait status,
    // or -1 when it had not ended by then; *took is how long it took.
    int end_on(int signal, std::chrono::milliseconds wait, Clock::duration* took) {
        const Clock::time_point begin = Clock::now();
        kill(pid_, signal);
        int status = 0;
        while (Clock::now() - begin < wait) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                *took = Clock::now() - begin;
                return status;
            }
            std::this_thread::sleep_for(2ms);
        }
        *took = Clock::now() - begin;
        return -1;
    }

    std::string err() const {
        std::ifstream file(errPath_);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

private:
    static inline int counter_ = 0;
    pid_t pid_ = -1;
    bool ended_ = false;
    int port_ = 0;
    std::string token_;
    std::string errPath_;
};

// One request on a connection of its own, answered within `wait`: the status.
int status_for(int port, const std::string& request, bool ipv6 = false, std::chrono::milliseconds wait = 5s) {
    const int socket = raw_http::connect_to(port, ipv6);
    if (socket < 0) return -1;
    raw_http::send_all(socket, request);
    const int status = status_of(raw_http::read_response(socket, wait));
    close(socket);
    return status;
}

// Sends `parts()` on a thread of its own until it says there is no more or
// the server closes, while this thread reads what comes back: the
// responses, in order, until the connection ends or 20 s have passed.
template <typename Parts>
std::vector<std::string> answers_while_sending(int port, Parts parts) {
    const int socket = raw_http::connect_to(port);
    std::atomic<bool> sending{true};
    std::thread sender([&] {
        for (std::string part; sending && !(part = parts()).empty();) {
            if (!raw_http::send_all(socket, part)) break;
        }
    });
    std::vector<std::string> responses;
    std::string rest;
    for (std::string response; !(response = raw_http::read_response(socket, 20s, &rest)).empty();) {
        responses.push_back(response);
    }
    sending = false;
    shutdown(socket, SHUT_RDWR);
    sender.join();
    close(socket);
    return responses;
}

TEST(LiveHostile, EndlessBodiesAndHeadsAreRefusedWithinAFewMiBOfMemory) {
    LiveProcess live({});
    ASSERT_GT(live.port(), 0) << live.err();
    // The server as it runs, every kind of request and all its workers used
    // once, before its memory is taken as the start.
    for (int round = 0; round < 4; ++round) {
        std::vector<std::thread> pages;
        for (int i = 0; i < 20; ++i) {
            pages.emplace_back([&] {
                status_for(live.port(), "GET /api/status HTTP/1.1\r\n" + live.host() + "\r\n");
                status_for(live.port(), "POST /api/settings HTTP/1.1\r\n" + live.host() +
                                            "Content-Length: 7\r\n\r\nstop=9M");
            });
        }
        for (std::thread& page : pages) page.join();
    }
    const long before = live.peak_kib();
    ASSERT_GT(before, 0);

    const std::string post = "POST /api/settings HTTP/1.1\r\n" + live.host() +
                             "Content-Type: application/x-www-form-urlencoded\r\n";
    const std::string block(4096, 'a');
    // 64 MiB in chunks, without the token.
    int sent = 0;
    auto responses = answers_while_sending(live.port(), [&]() -> std::string {
        if (sent++ == 0) return post + "Transfer-Encoding: chunked\r\n\r\n";
        return sent <= 16384 + 1 ? "1000\r\n" + block + "\r\n" : sent == 16384 + 2 ? "0\r\n\r\n" : "";
    });
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(status_of(responses[0]), 413) << responses[0];
    EXPECT_NE(responses[0].find("larger than the limit of 4096 bytes"), std::string::npos) << responses[0];

    // 64 MiB with no length: no body, so the POST is answered (no token:
    // 403), and what follows is no request line (414).
    sent = 0;
    responses = answers_while_sending(live.port(), [&]() -> std::string {
        if (sent++ == 0) return post + "\r\n";
        return sent <= 16384 + 1 ? block : "";
    });
    ASSERT_EQ(responses.size(), 2u);
    EXPECT_EQ(status_of(responses[0]), 403) << responses[0];
    EXPECT_EQ(status_of(responses[1]), 414) << responses[1];

    // 100,000 header lines.
    sent = 0;
    responses = answers_while_sending(live.port(), [&]() -> std::string {
        if (sent == 0) return ++sent, "GET /api/status HTTP/1.1\r\n" + live.host();
        std::string lines;
        for (int i = 0; i < 1000 && sent <= 100000; ++i) lines += "X-Line-" + std::to_string(sent++) + ": a\r\n";
        return lines;
    });
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(status_of(responses[0]), 431) << responses[0];
    EXPECT_NE(responses[0].find("more than 100 header fields"), std::string::npos) << responses[0];

    const long after = live.peak_kib();
    std::printf("ostrel-live's peak memory: %ld KiB before, %ld KiB after the three\n", before, after);
    EXPECT_LE(after - before, 4 * 1024) << "KiB";
    // And it still serves.
    EXPECT_EQ(status_for(live.port(), "GET /api/status HTTP/1.1\r\n" + live.host() + "\r\n"), 200);
}

TEST(LiveHostile, ThePageIsAnsweredWhileDozensOfSlowClientsHangOn) {
    LiveProcess live({});
    ASSERT_GT(live.port(), 0) << live.err();
    // 64 heads that come one line every half second and never end.
    std::vector<int> slow;
    for (int i = 0; i < 64; ++i) {
        const int socket = raw_http::connect_to(live.port());
        ASSERT_GE(socket, 0);
        ASSERT_TRUE(raw_http::send_all(socket, "GET /api/status HTTP/1.1\r\n" + live.host()));
        slow.push_back(socket);
    }
    const Clock::time_point begin = Clock::now();
    std::atomic<bool> trickling{true};
    std::thread trickle([&] {
        for (int line = 0; trickling; ++line) {
            for (const int socket : slow) raw_http::send_all(socket, "X-Slow-" + std::to_string(line) + ": a\r\n");
            for (int i = 0; i < 50 && trickling; ++i) std::this_thread::sleep_for(10ms);
        }
    });
    // The page asks for its status every 100 ms for 3 s, on one connection.
    int page = raw_http::connect_to(live.port());
    Clock::duration slowest{};
    int answered = 0;
    while (Clock::now() - begin < 3s) {
        const Clock::time_point asked = Clock::now();
        if (!raw_http::send_all(page, "GET /api/status HTTP/1.1\r\n" + live.host() + "\r\n")) break;
        const std::string response = raw_http::read_response(page, 5s);
        if (status_of(response) != 200) break;
        ++answered;
        slowest = std::max(slowest, Clock::now() - asked);
        std::this_thread::sleep_for(100ms);
    }
    trickling = false;
    trickle.join();
    close(page);
    const auto slowestMs = std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count();
    std::printf("the page's status, %d times while 64 slow clients hung on: at most %lld ms\n", answered,
                static_cast<long long>(slowestMs));
    EXPECT_GE(answered, 20);
    EXPECT_LT(slowestMs, 1000);
    // Each slow head is cut off by its deadline (5 s from its first byte).
    int timedOut = 0;
    for (const int socket : slow) {
        if (status_of(raw_http::read_response(socket, 10s)) == 408) ++timedOut;
        close(socket);
    }
    EXPECT_EQ(timedOut, 64);
}

TEST(LiveHostile, SigintEndsItWithinTwoSecondsWhateverTheClientsDo) {
    for (const int signal : {SIGINT, SIGTERM}) {
        LiveProcess live({});
        ASSERT_GT(live.port(), 0) << live.err();
        const std::string host = live.host();
        // A head that trickles, a body that trickles, a connection idle
        // after its answer, a stream read and a stream never read.
        const int head = raw_http::connect_to(live.port());
        const int body = raw_http::connect_to(live.port());
        const int idle = raw_http::connect_to(live.port());
        const int watching = raw_http::connect_to(live.port());
        const int stalled = raw_http::connect_to(live.port());
        ASSERT_TRUE(raw_http::send_all(idle, "GET /api/status HTTP/1.1\r\n" + host + "\r\n"));
        EXPECT_EQ(status_of(raw_http::read_response(idle, 5s)), 200);
        for (const int stream : {watching, stalled}) {
            ASSERT_TRUE(raw_http::send_all(stream, "GET /api/stream?token=" + live.token() + " HTTP/1.1\r\n" +
                                                       host + "\r\n"));
        }
        std::string events;
        EXPECT_TRUE(raw_http::read_until(watching, &events, 5s,
                                         [](const std::string& t) { return t.find("event: ") != t.npos; }));
        ASSERT_TRUE(raw_http::send_all(head, "GET /api/status HTTP/1.1\r\n"));
        ASSERT_TRUE(raw_http::send_all(body, "POST /api/hold HTTP/1.1\r\n" + host + "X-Ostrel-Token: " +
                                                 live.token() + "\r\nContent-Length: 1000\r\n\r\n"));
        std::atomic<bool> trickling{true};
        std::thread trickle([&] {
            while (trickling && raw_http::send_all(head, "X: a\r\n") && raw_http::send_all(body, "a")) {
                std::this_thread::sleep_for(20ms);
            }
        });
        std::this_thread::sleep_for(100ms);  // a few lines in, so that both are under way

        Clock::duration took{};
        const int status = live.end_on(signal, 2s, &took);
        trickling = false;
        trickle.join();
        std::printf("ended on signal %d after %lld ms\n", signal,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        ASSERT_NE(status, -1) << "still running 2 s after signal " << signal;
        ASSERT_TRUE(WIFEXITED(status)) << signal;
        EXPECT_EQ(WEXITSTATUS(status), 0) << live.err();
        EXPECT_NE(live.err().find("stopped after"), std::string::npos) << live.err();
        for (const int socket : {head, body, idle, watching, stalled}) {
            EXPECT_TRUE(raw_http::closed_within(socket, 1s));
            close(socket);
        }
    }
}

TEST(LiveHostile, ASecondServerOnTheSamePortExits7AndTheFirstServesAlone) {
    LiveProcess live({});
    ASSERT_GT(live.port(), 0) << live.err();
    const std::string port = std::to_string(live.port());
    // (A second one that did serve would end after its sweeps, some 1 s.)
    const auto second = tool_test::run_program(kTool, {"--port", port, "--points", "21", "--sweeps", "40"},
                                                {{"OSTREL_SIM_TIME", "10"}});
    EXPECT_EQ(second.exitCode, 7) << second.err;
    EXPECT_NE(second.err.find("cannot listen on 127.0.0.1 port " + port + ": the port is in use"),
              std::string::npos)
        << second.err;
    // Every change with the right token is the first server's.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(status_for(live.port(), "POST /api/hold HTTP/1.1\r\n" + live.host() + "X-Ostrel-Token: " +
                                              live.token() + "\r\nContent-Length: 0\r\n\r\n"),
                  200);
    }
}

TEST(LiveHostile, TheHostIsCheckedOnEveryLoopbackAddressListenedOn) {
    for (const char* listen : {"127.0.0.1", "::1", "localhost"}) {
        LiveProcess live({"--listen", listen});
        ASSERT_GT(live.port(), 0) << listen << ": " << live.err();
        EXPECT_EQ(live.err().find("warning"), std::string::npos) << listen << ": " << live.err();
        const bool ipv6 = std::string(listen) == "::1";
        const std::string port = std::to_string(live.port());
        const std::string other = std::to_string(live.port() == 65535 ? 1 : live.port() + 1);
        const struct {
            std::string host;
            int status;
        } cases[] = {
            {"Host: 127.0.0.1:" + port + "\r\n", 200},
            {"Host: localhost:" + port + "\r\n", 200},
            {"Host: [::1]:" + port + "\r\n", 200},
            {"Host: evil.example:" + port + "\r\n", 403},
            {"Host: localhost.evil.example:" + port + "\r\n", 403},
            {"Host: 127.0.0.1:" + other + "\r\n", 403},
            {"Host: 127.0.0.1\r\n", 403},
            {"", 403},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(status_for(live.port(), "GET /api/status HTTP/1.1\r\n" + c.host + "\r\n", ipv6), c.status)
                << listen << ": " << c.host;
        }
    }
}

}  // namespace
