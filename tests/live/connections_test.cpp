// The server's connections on their own, behind two plain routes, with
// short deadlines: requests after one another on one connection, in every
// framing; the deadlines; the bound on open connections; and a stop that
// ends everything at once, a worker stuck writing among them. Loopback only.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "connections.h"
#include "raw_http.h"

namespace {

using namespace std::chrono_literals;
using raw_http::status_of;

class ConnectionsTest : public testing::Test {
protected:
    void start(const live::ConnectionLimits& limits) {
        server_ = std::make_unique<live::GuardedServer>(limits);
        server_->Get("/hello", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("hello", "text/plain");
        });
        server_->Get("/large", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(64 << 20, 'x'), "text/plain");
        });
        server_->Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(std::to_string(request.body.size()) + ":" + request.body, "text/plain");
        });
        port_ = server_->bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        server_->connections().start();
        serving_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) std::this_thread::sleep_for(1ms);
    }

    void stop() {
        server_->stop();
        if (serving_.joinable()) serving_.join();
        server_->connections().stop();
    }

    void TearDown() override {
        if (server_) stop();
        for (const int socket : sockets_) close(socket);
    }

    int connect() {
        const int socket = raw_http::connect_to(port_);
        EXPECT_GE(socket, 0);
        sockets_.push_back(socket);
        return socket;
    }

    std::string host() const { return "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n"; }

    std::unique_ptr<live::GuardedServer> server_;
    std::thread serving_;
    int port_ = 0;
    std::vector<int> sockets_;
};

TEST_F(ConnectionsTest, AnswersRequestsOneAfterAnotherOnOneConnectionInEveryFraming) {
    start({});
    const int socket = connect();
    // Sent at once: a GET, a body by length, one in chunks, one with no
    // length (so no body: what follows is the next request), and a GET.
    ASSERT_TRUE(raw_http::send_all(
        socket, "GET /hello HTTP/1.1\r\n" + host() + "\r\n" +
                    "POST /echo HTTP/1.1\r\n" + host() + "Content-Length: 5\r\n\r\nhello" +
                    "POST /echo HTTP/1.1\r\n" + host() + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n" +
                    "POST /echo HTTP/1.1\r\n" + host() + "\r\n" +
                    "GET /hello HTTP/1.1\r\n" + host() + "\r\n"));
    std::string rest;
    for (const char* body : {"hello", "5:hello", "5:abcde", "0:", "hello"}) {
        const std::string response = raw_http::read_response(socket, 5s, &rest);
        EXPECT_EQ(status_of(response), 200) << response;
        EXPECT_EQ(raw_http::body_of(response), body);
    }
    // A client that waits for "100 Continue" gets it once, then its answer.
    ASSERT_TRUE(raw_http::send_all(socket, "POST /echo HTTP/1.1\r\n" + host() +
                                               "Expect: 100-continue\r\nContent-Length: 7\r\n\r\n"));
    EXPECT_TRUE(raw_http::read_until(socket, &rest, 5s, [](const std::string& t) { return t.size() >= 25; }));
    EXPECT_EQ(rest, "HTTP/1.1 100 Continue\r\n\r\n");
    rest.clear();
    ASSERT_TRUE(raw_http::send_all(socket, "stop=9M"));
    const std::string response = raw_http::read_response(socket, 5s, &rest);
    EXPECT_EQ(raw_http::body_of(response), "7:stop=9M") << response;
    EXPECT_EQ(response.find("100 Continue"), std::string::npos) << response;
    EXPECT_EQ(server_->connections().open_count(), 1u);
}

TEST_F(ConnectionsTest, ASlowOrSilentClientIsCutOffByItsDeadline) {
    live::ConnectionLimits limits;
    limits.headTime = limits.bodyTime = limits.idleTime = 300ms;
    start(limits);
    // A head that never ends, and a body that never comes whole: 408.
    const int trickle = connect();
    const int body = connect();
    const int silent = connect();
    const int idle = connect();
    ASSERT_TRUE(raw_http::send_all(body, "POST /echo HTTP/1.1\r\n" + host() + "Content-Length: 10\r\n\r\nabc"));
    ASSERT_TRUE(raw_http::send_all(idle, "GET /hello HTTP/1.1\r\n" + host() + "\r\n"));
    EXPECT_EQ(status_of(raw_http::read_response(idle, 5s)), 200);
    ASSERT_TRUE(raw_http::send_all(trickle, "GET /hello HTTP/1.1\r\n"));
    std::string answer;
    const bool answered = raw_http::read_until(trickle, &answer, 5s, [&](const std::string& text) {
        raw_http::send_all(trickle, "X: y\r\n");
        return raw_http::response_end(text) != 0;
    });
    EXPECT_TRUE(answered);
    EXPECT_EQ(status_of(answer), 408) << answer;
    EXPECT_NE(answer.find("the request did not come whole within 0.3 s"), std::string::npos) << answer;
    EXPECT_EQ(status_of(raw_http::read_response(body, 5s)), 408);
    // Neither a connection that never sent a byte, nor one idle after its
    // answer, is answered: it is closed.
    EXPECT_TRUE(raw_http::closed_within(silent, 5s));
    EXPECT_TRUE(raw_http::closed_within(idle, 5s));
    for (auto deadline = std::chrono::steady_clock::now() + 5s;
         server_->connections().open_count() != 0 && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(server_->connections().open_count(), 0u);
}

TEST_F(ConnectionsTest, AConnectionBeyondTheBoundIsRefusedAtOnce) {
    live::ConnectionLimits limits;
    limits.connections = 4;
    start(limits);
    for (int i = 0; i < 4; ++i) connect();
    for (auto deadline = std::chrono::steady_clock::now() + 5s;
         server_->connections().open_count() < 4 && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(5ms);
    }
    const int fifth = connect();
    const std::string refusal = raw_http::read_response(fifth, 5s);
    EXPECT_EQ(status_of(refusal), 503) << refusal;
    EXPECT_NE(refusal.find("too many connections"), std::string::npos) << refusal;
    EXPECT_TRUE(raw_http::closed_within(fifth, 5s));
    // Once one of the four goes, there is room again.
    close(sockets_.front());
    sockets_.erase(sockets_.begin());
    for (auto deadline = std::chrono::steady_clock::now() + 5s;
         server_->connections().open_count() >= 4 && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(5ms);
    }
    const int next = connect();
    ASSERT_TRUE(raw_http::send_all(next, "GET /hello HTTP/1.1\r\n" + host() + "\r\n"));
    EXPECT_EQ(status_of(raw_http::read_response(next, 5s)), 200);
}

// A trickling head, a connection idle after its answer, and a worker
// stuck writing a large answer that its client never reads: a stop ends
// all of them at once.
TEST_F(ConnectionsTest, AStopEndsEveryConnectionAtOnceWhateverTheClientsDo) {
    start({});
    const int trickle = connect();
    const int idle = connect();
    const int stuck = connect();
    ASSERT_TRUE(raw_http::send_all(idle, "GET /hello HTTP/1.1\r\n" + host() + "\r\n"));
    EXPECT_EQ(status_of(raw_http::read_response(idle, 5s)), 200);
    ASSERT_TRUE(raw_http::send_all(stuck, "GET /large HTTP/1.1\r\n" + host() + "\r\n"));
    ASSERT_TRUE(raw_http::send_all(trickle, "GET /hello HTTP/1.1\r\nX: y\r\n"));
    // Once the answer comes, its worker writes more than the buffers hold.
    pollfd coming{stuck, POLLIN, 0};
    ASSERT_EQ(poll(&coming, 1, 5000), 1);
    const auto begin = std::chrono::steady_clock::now();
    stop();
    const auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_LT(took, 2s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_EQ(server_->connections().open_count(), 0u);
    for (const int socket : {trickle, idle}) EXPECT_TRUE(raw_http::closed_within(socket, 2s));
    server_.reset();
}

}  // namespace
