// The live view's server on the simulated instrument (sped up, without
// noise), in this process: the fixed list of files, the token, the Host
// check, the size limit, refused settings, the stream to several clients,
// and a sweep that fails on the instrument.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "live_server.h"
#include "measure/calibration/calibration.h"
#include "measure/defaults.h"
#include "measure/plans/frequency_plan.h"
#include "ostrel.h"
#include "stream_hub.h"
#include "sweeper.h"

namespace {

using namespace std::chrono_literals;
using Simulator = std::vector<std::pair<std::string, std::string>>;

// The server gets this token in start(); tests send it back in the X-Ostrel-Token header, or in
// the address for the stream. Wrong tokens of 32 'b' have the same length, so it is the value that
// gets them refused.
const std::string kToken(32, 'a');

// Boils a plan down to its highest frequency, which is enough to tell whether a "stop=" change was
// taken: after "stop=9M" it is 9000000.
std::uint32_t stop_of(const common::Options& options) { return common::highest_planned_hz(options.settings.plan); }

// Puts the whole live view together for one test: start() opens the simulated instrument, builds
// hub, sweeper and server on it in that order, and lets the sweeper run in a thread of its own. A
// test sets options_ and calibration_ before start(), then sends HTTP requests through client() or
// post() and checks the effect directly on sweeper_. TearDown() takes the parts down whether or
// not start() got to its end.
class LiveServerTest : public testing::Test {
protected:
    // Prepares the environment, then builds the parts. Tests in one process share the environment,
    // so what an earlier test set is cleared first, then the defaults are set, and the caller's
    // entries come last to win over them: {"OSTREL_SIM_TIME", "10"} replaces the 50.
    void start(const Simulator& simulator = {}) {
        // Only these names are cleared. A test that sets any other variable has to unset it
        // itself, or later tests inherit it.
        for (const char* name : {"OSTREL_SIM_FAIL_READ_PROB", "OSTREL_SIM_FAIL_READ_AT", "OSTREL_SIM_CONNECTED",
                                 "OSTREL_SIM_PATH", "OSTREL_SIM_DUT"}) {
            unsetenv(name);
        }
        setenv("OSTREL_SIM_TIME", "50", 1);
        setenv("OSTREL_SIM_NOISE", "0", 1);
        for (const auto& [name, value] : simulator) setenv(name.c_str(), value.c_str(), 1);
        std::int32_t error = 0;
        // The variables have to be in place before the instrument is opened, since they choose
        // what it simulates.
        VNADeviceHelper* instrument = OstrelOpen(0, 0, 0, &error);
        ASSERT_NE(instrument, nullptr) << error;

        // A plan the test has made beforehand is kept; only an empty one is replaced by the 21
        // points that other tests count on.
        if (options_.settings.plan.plannedHz.empty()) set_points(21);
        hub_ = std::make_unique<live::StreamHub>(64);
        live::SweeperConfig config;
        config.retryPause = 20ms;
        sweeper_ = std::make_unique<live::Sweeper>(instrument, options_, calibration_, *hub_, config, nullptr);
        live::ServerConfig serverConfig;
        serverConfig.token = kToken;
        server_ = std::make_unique<live::LiveServer>(serverConfig, *sweeper_, *hub_);
        std::string why;
        // The server has to be started before any client is made, because client() asks it for its
        // port.
        ASSERT_TRUE(server_->start(&why)) << why;
        // run() goes on until stop() is called, so it needs a thread of its own.
        sweeping_ = std::thread([this] { sweeper_->run(); });
    }

    // Writes a linear plan over the default span into options_ and nothing more. Before start()
    // that is the plan to be swept; afterwards the running sweeper learns of it only through
    // change_settings().
    void set_points(std::uint32_t points) {
        std::string why;
        ASSERT_TRUE(measure::make_swept_plan(measure::Spacing::Linear, measure::kDefaultStartHz,
                                             measure::kDefaultStopHz, points, measure::kDefaultReferenceClockHz,
                                             &options_.settings.plan, &why))
            << why;
    }

    // Runs after a failed test too, and start() may have returned at one of its fatal checks,
    // hence the tests for null. The sweeper is told to stop before the join, which would otherwise
    // wait for ever, and the join has to happen because destroying a joinable thread ends the
    // process.
    void TearDown() override {
        if (sweeper_) sweeper_->stop();
        if (sweeping_.joinable()) sweeping_.join();
        if (server_) server_->stop();
    }

    // Each call makes a new client, so requests do not share a connection. The read timeout of 10
    // seconds turns a server that does not answer into a failed request instead of a hanging test.
    std::unique_ptr<httplib::Client> client() const {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
        c->set_read_timeout(10, 0);
        return c;
    }

    // Waits (for long enough that only a fault can hit it) until `count`
    // more sweeps are complete.
    bool more_sweeps(std::uint64_t count) const {
        // Counted from the moment of the call: with 4 sweeps done and a count of 2 the target is
        // 6. The first of them may already have been under way, so a test that needs a sweep begun
        // after a change waits for two.
        const std::uint64_t target = sweeper_->sweeps_done() + count;
        for (auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;) {
            if (sweeper_->sweeps_done() >= target) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    // Sends the body as form fields. Requests of another content type go through client()->Post
    // directly.
    httplib::Result post(const std::string& path, const std::string& body, const httplib::Headers& headers) {
        return client()->Post(path.c_str(), headers, body, "application/x-www-form-urlencoded");
    }

    // What the sweeper is started with. Tests also use it as the yardstick: after a refused change
    // the sweeper's settings must still match it.
    common::Options options_;
    const measure::Calibration* calibration_ = nullptr;  // applied to every sweep
    measure::Calibration heldCalibration_;  // one a test makes, kept until the sweeper has stopped
    // Members are destroyed in reverse order: the thread first, then the server, the sweeper and
    // the hub, so that each goes before the parts it was built on. Keep the declarations in this
    // order.
    std::unique_ptr<live::StreamHub> hub_;
    std::unique_ptr<live::Sweeper> sweeper_;
    std::unique_ptr<live::LiveServer> server_;
    std::thread sweeping_;
};

TEST_F(LiveServerTest, ServesThePageFilesByNameAndNothingElse) {
    start();
    for (const char* path : {"/", "/app.js", "/style.css", "/uPlot.iife.min.js", "/uPlot.min.css"}) {
        const auto result = client()->Get(path);
        ASSERT_TRUE(result) << path;
        EXPECT_EQ(result->status, 200) << path;
        // A status of 200 alone would also pass for an empty file.
        EXPECT_GT(result->body.size(), 100u) << path;
    }
    EXPECT_NE(client()->Get("/")->body.find("<title>Ostrel live</title>"), std::string::npos);
    // Near misses of the served names, ways out of the folder, and files from beside the served
    // ones. "/appXjs" catches a route in which the dot of "app.js" is taken as a pattern for any
    // character.
    for (const char* path : {"/index.html", "/app.js/", "/APP.JS", "//app.js", "/appXjs", "/../etc/passwd",
                             "/%2e%2e/%2e%2e/etc/passwd", "/etc/passwd", "/uPlot.iife.min.js.map",
                             "/web/app.js", "/api", "/api/streams", "/CMakeLists.txt", "/main.cpp"}) {
        const auto result = client()->Get(path);
        ASSERT_TRUE(result) << path;
        EXPECT_EQ(result->status, 404) << path;
    }
}

TEST_F(LiveServerTest, AChangeWithoutTheTokenIsRefusedAndChangesNothing) {
    start();
    ASSERT_TRUE(more_sweeps(1));
    // No token, a wrong one of the right length, and the right one without its first character.
    const httplib::Headers nothing, wrong = {{"X-Ostrel-Token", std::string(32, 'b')}},
                                    shorter = {{"X-Ostrel-Token", kToken.substr(1)}};
    for (const auto& headers : {nothing, wrong, shorter}) {
        EXPECT_EQ(post("/api/settings", "stop=9M", headers)->status, 403);
        EXPECT_EQ(post("/api/hold", "", headers)->status, 403);
    }
    // The token in the address is for the page; it is not taken from there.
    EXPECT_EQ(post("/api/settings?token=" + kToken, "stop=9M", nothing)->status, 403);
    // The refusals are checked on the sweeper itself, not only by status code: neither the stop
    // frequency nor the hold may have moved.
    EXPECT_EQ(stop_of(sweeper_->settings()), stop_of(options_));
    EXPECT_NE(sweeper_->status_json().find("\"held\":false"), std::string::npos);
    ASSERT_TRUE(more_sweeps(1));  // and it never stopped sweeping

    // The same two requests now succeed, which shows that it was the token that had them refused.
    const httplib::Headers right = {{"X-Ostrel-Token", kToken}};
    EXPECT_EQ(post("/api/settings", "stop=9M", right)->status, 200);
    EXPECT_EQ(stop_of(sweeper_->settings()), 9000000u);
    EXPECT_EQ(post("/api/hold", "", right)->status, 200);
    EXPECT_NE(sweeper_->status_json().find("\"held\":true"), std::string::npos);
}

// A refused change whose body comes after its headers (as some clients
// send it) leaves the connection fit for the client's next request.
TEST_F(LiveServerTest, ARefusedChangeLeavesItsConnectionFitForTheNextRequest) {
    start();
    // A plain socket, because the test has to choose when the body leaves and to send both
    // requests over one connection.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(socket, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(server_->port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Each request needs the Host line, as the server refuses a host it does not know.
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server_->port()) + "\r\n";
    const auto send_text = [socket](const std::string& text) {
        return send(socket, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
    };
    // Reads one response and returns its first line. It takes the headers byte by byte up to the
    // blank line and then just Content-Length bytes of body, so nothing of a following response is
    // swallowed. "Content-Length: " is 16 characters; without that field the body counts as empty.
    const auto status_line = [socket] {
        std::string text;
        char c = 0;
        while (text.find("\r\n\r\n") == std::string::npos && recv(socket, &c, 1, 0) == 1) text += c;
        std::size_t length = 0;
        const std::size_t field = text.find("Content-Length: ");
        if (field != std::string::npos) length = std::stoul(text.substr(field + 16));
        for (std::size_t i = 0; i < length && recv(socket, &c, 1, 0) == 1; ++i) {}
        return text.substr(0, text.find("\r\n"));
    };
    // The headers carry a wrong token and promise 7 bytes, the length of "stop=9M", which is sent
    // separately below.
    ASSERT_TRUE(send_text("POST /api/settings HTTP/1.1\r\n" + host +
                          "X-Ostrel-Token: " + std::string(32, 'b') + "\r\n"
                          "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n\r\n"));
    std::this_thread::sleep_for(50ms);  // the body a moment after the headers
    ASSERT_TRUE(send_text("stop=9M"));
    EXPECT_EQ(status_line(), "HTTP/1.1 403 Forbidden");
    // If the server had left those 7 bytes unread, they would stand in front of this request line
    // and spoil it. A 200 here shows that they were consumed.
    ASSERT_TRUE(send_text("POST /api/hold HTTP/1.1\r\n" + host + "X-Ostrel-Token: " + kToken +
                          "\r\nContent-Length: 0\r\n\r\n"));
    EXPECT_EQ(status_line(), "HTTP/1.1 200 OK");
    close(socket);
    EXPECT_EQ(stop_of(sweeper_->settings()), stop_of(options_));
}

TEST_F(LiveServerTest, ARequestNamingAnotherHostIsRefused) {
    start();
    // Address and port are the server's own; only the name in the header differs, so the refusal
    // can rest on nothing else.
    const auto result = client()->Get("/", {{"Host", "attacker.example:" + std::to_string(server_->port())}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 403);
    EXPECT_EQ(client()->Get("/", {{"Host", "localhost:" + std::to_string(server_->port())}})->status, 200);
}

// A Touchstone file lists its frequencies rising: a list in falling order
// is drawn and its CSV downloaded, but it has no Touchstone file.
TEST_F(LiveServerTest, AFallingListHasNoTouchstoneFile) {
    std::string why;
    // Made before start(), which leaves a plan alone that already has frequencies.
    ASSERT_TRUE(measure::make_list_plan({12000000, 10000000, 8000000}, measure::kDefaultReferenceClockHz,
                                        &options_.settings.plan, &why))
        << why;
    options_.frequenciesPath = "falling.txt";  // the plan's source; the plan above is used
    start();
    ASSERT_TRUE(more_sweeps(1));
    const auto touchstone = client()->Get("/api/sweep.s2p");
    ASSERT_TRUE(touchstone);
    // 409 and not 400: the request is in order, but the sweep it asks for cannot be written in
    // this format.
    EXPECT_EQ(touchstone->status, 409);
    // The message names the first pair that does not rise, here 12 MHz followed by 10 MHz.
    EXPECT_NE(touchstone->body.find("needs rising frequencies, and points 1 and 2"), std::string::npos)
        << touchstone->body;
    // "# HZ" would be the start of a Touchstone option line, so the refusal may not contain the
    // beginning of a file.
    EXPECT_EQ(touchstone->body.find("# HZ"), std::string::npos) << touchstone->body;
    const auto csv = client()->Get("/api/sweep.csv");
    ASSERT_TRUE(csv);
    EXPECT_EQ(csv->status, 200);
}

TEST_F(LiveServerTest, RefusedSettingsGet400WithTheReasonAndTheSweepGoesOn) {
    start();
    const httplib::Headers right = {{"X-Ostrel-Token", kToken}};
    // 5005 bytes, more than the 4096 a settings request may have.
    const std::string huge = "stop=" + std::string(5000, '1');
    // Each row breaks one thing. "stop=2M" is a sound number but lies below the default start of 5
    // MHz. The JSON body holds a valid frequency and is refused for its form.
    const struct {
        std::string body;
        const char* contentType;
        int status;
        const char* reason;
    } cases[] = {
        {"stop=2M", "application/x-www-form-urlencoded", 400, "lies below the start"},
        {"points=many", "application/x-www-form-urlencoded", 400, "points: 'many'"},
        {"stop=%ZZ&&&==", "application/x-www-form-urlencoded", 400, ""},
        {"{\"stop\":9000000}", "application/json", 400, "form fields"},
        {huge, "application/x-www-form-urlencoded", 413, ""},
    };
    for (const auto& c : cases) {
        // Not post(), because the content type changes from row to row.
        const auto result = client()->Post("/api/settings", right, c.body, c.contentType);
        ASSERT_TRUE(result) << c.body;
        EXPECT_EQ(result->status, c.status) << c.body << ": " << result->body;
        EXPECT_NE(result->body.find(c.reason), std::string::npos) << result->body;
        // Checked after each row, so that a refused change which was applied in part shows up at
        // the row that did it.
        EXPECT_EQ(stop_of(sweeper_->settings()), stop_of(options_)) << c.body;
        EXPECT_EQ(sweeper_->settings().settings.plan.plannedHz.size(), options_.settings.plan.plannedHz.size())
            << c.body;
    }
    EXPECT_TRUE(more_sweeps(2));
}

// A reflection calibration over 1-60 MHz (of ideal readings): the page
// may zoom inside it, move the reference plane and impedance, and give a
// kit; each change answers with the status the page shows.
TEST_F(LiveServerTest, ACalibratedSweepZoomsInsideItsSpanAndTakesAKitAndAReferencePlane) {
    measure::Calibration& calibration = heldCalibration_;
    std::string why;
    ASSERT_TRUE(measure::make_swept_plan(measure::Spacing::Linear, 1000000, 60000000, 60,
                                         measure::kDefaultReferenceClockHz, &calibration.settings.plan, &why));
    // Each standard needs one reading for each of the plan's 60 frequencies, which lie 1 MHz
    // apart.
    const std::size_t n = 60;
    // Ideal reflections in dB and degrees: the open returns everything in phase, the short
    // everything turned by 180 degrees, and the load next to nothing at -60 dB.
    calibration.standards = {{"open", "2026-12-19T03:00:00Z", std::vector<double>(n, 0.0), std::vector<double>(n, 0.0)},
                             {"short", "2026-12-19T03:00:00Z", std::vector<double>(n, 0.0), std::vector<double>(n, 180.0)},
                             {"load", "2026-12-19T03:00:00Z", std::vector<double>(n, -60.0), std::vector<double>(n, 0.0)}};
    // Pointer and reflection setting have to be in place before start(), which hands both to the
    // sweeper.
    calibration_ = &calibration;
    options_.settings.reflection = true;
    start({{"OSTREL_SIM_PATH", "reflection"}, {"OSTREL_SIM_DUT", "resistor"}});
    const httplib::Headers right = {{"X-Ostrel-Token", kToken}};

    auto changed = post("/api/settings",
                        "start=2M&stop=50M&points=301&z0=75&electrical_delay_ns=1.5&port_extension_ns=0.1&"
                        "port_extension_loss_db=0.2",
                        right);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->status, 200) << changed->body;
    // 301 points from 2 to 50 MHz are 0.16 MHz apart and the calibration's are 1 MHz apart, so
    // most fall between calibrated points. The answer has to say that it interpolates and from how
    // many.
    for (const char* shown : {"\"points\":301", "\"interpolatedFrom\":60", "\"z0\":75", "\"electricalDelayNs\":1.5",
                              "\"portExtensionNs\":0.1", "\"portExtensionLossDb\":0.2", "interpolated from 60 calibration points",
                              "\"kit\":\"ideal\""}) {
        EXPECT_NE(changed->body.find(shown), std::string::npos) << shown << " in " << changed->body;
    }
    // The first row builds on the change accepted above: start 2 MHz and 301 points still hold, so
    // a stop of 70 MHz gives steps of 68 / 300 MHz. Point 256 is at 59.8 MHz, inside the span, and
    // point 257 at 2 + 256 x 0.226667 = 60.026667 MHz is the first outside it.
    const struct {
        const char* path;
        std::string body;
        httplib::Headers headers;
        int status;
        const char* reason;
    } refused[] = {
        {"/api/settings", "stop=70M", right, 400, "60.026667 MHz (point 257) lies outside the calibration's span, 999.999 kHz to 59.999999 MHz"},
        {"/api/settings", "z0=-5", right, 400, "the reference impedance (ohm) -5 is not a number from 0.1"},
        {"/api/settings", "electrical_delay_ns=soon", right, 400, "electrical_delay_ns: 'soon'"},
        {"/api/kit", "ostrel-kit 1\nopen_c0_ff lots\n", right, 400, "the kit: line 2: lots is not a number"},
        {"/api/kit", "ostrel-kit 1\nname k\n", {}, 403, ""},
    };
    for (const auto& c : refused) {
        // Settings travel as form fields and a kit as plain text, so the path decides the content
        // type.
        const bool form = std::string(c.path) == "/api/settings";
        const auto result =
            client()->Post(c.path, c.headers, c.body, form ? "application/x-www-form-urlencoded" : "text/plain");
        ASSERT_TRUE(result) << c.body;
        EXPECT_EQ(result->status, c.status) << c.body << ": " << result->body;
        EXPECT_NE(result->body.find(c.reason), std::string::npos) << result->body;
    }
    // The last accepted change still holds after the refusals, and neither the malformed kit nor
    // the one without a token was taken.
    EXPECT_EQ(stop_of(sweeper_->settings()), 50000000u);
    EXPECT_FALSE(sweeper_->settings().hasKit);

    const auto kit = client()->Post("/api/kit", right, "ostrel-kit 1\nname lab-kit\nopen_c0_ff 40\n", "text/plain");
    ASSERT_TRUE(kit);
    EXPECT_EQ(kit->status, 200) << kit->body;
    EXPECT_NE(kit->body.find("\"kit\":\"lab-kit\""), std::string::npos) << kit->body;
    EXPECT_NE(kit->body.find("standards of kit lab-kit"), std::string::npos) << kit->body;
    // The sweeper has to keep completing sweeps with the kit's standards in use.
    EXPECT_TRUE(more_sweeps(1));
    const auto none = client()->Post("/api/kit", right, "", "text/plain");
    ASSERT_TRUE(none);
    EXPECT_NE(none->body.find("\"kit\":\"ideal\""), std::string::npos) << none->body;
}

// The text of a string field of an event's JSON (rows hold no quotes).
std::string field(const std::string& json, const std::string& name) {
    const std::size_t start = json.find("\"" + name + "\":\"");
    if (start == std::string::npos) return "";
    // Skips the name and the four characters around it: two quotes, the colon and the quote that
    // opens the value. For "row" that is 7. A missing field comes back as an empty string, just
    // like an empty one.
    const std::size_t from = start + name.size() + 4;
    return json.substr(from, json.find('"', from) - from);
}

// The strings of the array `name` in `json` (CSV rows: no quotes inside).
std::vector<std::string> string_array(const std::string& json, const std::string& name) {
    std::vector<std::string> values;
    std::size_t at = json.find("\"" + name + "\":[");
    if (at == std::string::npos) return values;
    // Past the name, its two quotes, the colon and the bracket, onto the first element's opening
    // quote.
    at += name.size() + 4;
    // At the top of each turn `at` stands on an opening quote. After a value it moves past the
    // closing quote and a comma if there is one, so the closing bracket ends the loop, at once for
    // an empty array.
    while (at < json.size() && json[at] == '"') {
        const std::size_t end = json.find('"', at + 1);
        values.push_back(json.substr(at + 1, end - at - 1));
        at = end + 1;
        if (at < json.size() && json[at] == ',') ++at;
    }
    return values;
}

// Reads the stream until it has seen `sweeps` whole sweeps after its
// catch-up; returns the rows of each, by sweep number.
std::map<std::uint64_t, std::vector<std::string>> watch(int port, int sweeps) {
    std::map<std::uint64_t, std::vector<std::string>> rows;
    int complete = 0;
    // The stream arrives in pieces that need not match events. Text is gathered here until a blank
    // line completes an event, and the rest waits for the next piece.
    std::string pending;
    bool started = false;
    std::uint64_t current = 0;
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(10, 0);
    // The callback decides how long the request lasts: true asks for more and false ends it, upon
    // which Get returns. The stream takes the token from the address.
    client.Get(("/api/stream?token=" + kToken).c_str(), [&](const char* data, std::size_t length) {
        pending.append(data, length);
        for (std::size_t end; (end = pending.find("\n\n")) != std::string::npos; pending.erase(0, end + 2)) {
            const std::string event = pending.substr(0, end);
            // "event: " is 7 characters, and the name runs from there to the end of its line.
            const std::string name = event.substr(7, event.find('\n') - 7);
            const std::string body = event.substr(event.find("data: ") + 6);
            if (name == "sweep") {
                // The sweep's number follows the first colon of the body; stoull stops by itself
                // at the first character that is not a digit.
                current = std::stoull(body.substr(body.find(':') + 1));
                // Points and ends of sweeps that come before the first "sweep" event are passed
                // over, so no list of rows begins in the middle of a sweep.
                started = true;
            } else if (name == "points" && started) {
                // The rows from "index" on, and the row before made whole.
                if (!field(body, "previous").empty()) rows[current].back() = field(body, "previous");
                for (const std::string& row : string_array(body, "rows")) rows[current].push_back(row);
            } else if (name == "done" && started) {
                // The end of a sweep brings its last row once more in its final form, which
                // replaces the one held so far.
                rows[current].back() = field(body, "row");
                if (++complete == sweeps) return false;
            }
        }
        return true;
    });
    // If the stream broke off or a sweep was given up, a sweep with too few rows may be among
    // these, so callers have to check the count.
    return rows;
}

TEST_F(LiveServerTest, ThreeClientsEachGetEveryPointOfTheSameSweeps) {
    // Slower, so that the clients' five sweeps overlap whenever each starts.
    start({{"OSTREL_SIM_TIME", "10"}});
    std::map<std::uint64_t, std::vector<std::string>> seen[3];
    std::vector<std::thread> watchers;
    // Each thread writes only its own map, and the maps are read only after all the joins, so they
    // need no lock.
    for (auto& rows : seen) watchers.emplace_back([&rows, this] { rows = watch(server_->port(), 5); });
    for (auto& watcher : watchers) watcher.join();
    std::set<std::uint64_t> common;
    for (const auto& [number, rows] : seen[0]) {
        // A sweep counts if all three clients saw it and the first has its full 21 rows. The
        // comparisons below then hold the other two to the same rows.
        if (seen[1].count(number) && seen[2].count(number) && rows.size() == 21) common.insert(number);
    }
    // Without a shared sweep the loop below would check nothing and the test would pass for no
    // reason.
    ASSERT_FALSE(common.empty());
    for (const std::uint64_t number : common) {
        EXPECT_EQ(seen[1][number], seen[0][number]) << "sweep " << number;
        EXPECT_EQ(seen[2][number], seen[0][number]) << "sweep " << number;
        // The planned frequencies, beside the ones the synthesisers make.
        EXPECT_NE(seen[0][number].front().find(",5000000,"), std::string::npos) << seen[0][number].front();
        EXPECT_NE(seen[0][number].back().find(",15000000,"), std::string::npos) << seen[0][number].back();
    }
}

TEST_F(LiveServerTest, AFailingInstrumentIsReportedInWordsAndSweepingGoesOn) {
    // Reads that fail now and then: the measuring loop's retries carry most
    // points through, and the page is told of each retried point.
    start({{"OSTREL_SIM_FAIL_READ_PROB", "0.02"}});
    ASSERT_TRUE(more_sweeps(3));
    // Read once, after the sweeps: the note about a retried point has to be still in the status by
    // then.
    std::string status = sweeper_->status_json();
    EXPECT_NE(status.find("was measured again after 1 failed attempt"), std::string::npos) << status;
}

TEST_F(LiveServerTest, ASweepTheRetriesCannotSaveIsGivenUpInWordsAndSweepingGoesOn) {
    // One read in ten fails: every few sweeps one fails where the loop
    // does not retry (setting the instrument up) or more often than it does.
    start({{"OSTREL_SIM_FAIL_READ_PROB", "0.1"}});
    // The sweeper is already running with 21 points. This changes only options_, and
    // change_settings() passes it on directly, without HTTP or a token. A sweep of 3 points needs
    // fewer reads, so more of them get through.
    set_points(3);
    sweeper_->change_settings(options_);
    ASSERT_TRUE(more_sweeps(2));
    std::string status;
    // Which sweep fails is left to chance, so the status is polled until one has been given up,
    // for 30 seconds at most.
    for (auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;) {
        status = sweeper_->status_json();
        if (status.find("; the sweep starts again") != std::string::npos) break;
        std::this_thread::sleep_for(5ms);
    }
    // Where it stopped: at a point, or before the first (setting up).
    EXPECT_TRUE(status.find("\"error\":\"the sweep stopped at point ") != std::string::npos ||
                status.find("\"error\":\"the sweep stopped before the first point") != std::string::npos)
        << status;
    // Also the check for the loop's time limit: if it ran out, this fails and prints the last
    // status.
    EXPECT_NE(status.find("; the sweep starts again"), std::string::npos) << status;
    ASSERT_TRUE(more_sweeps(1));
}

// The status names what the calibration's standards show that such
// standards cannot, as the sweep tool says it on stderr.
TEST(LiveStatus, CarriesTheCalibrationsWarnings) {
    // No fixture here: the sweepers get no instrument and run() is not called. The warnings must
    // come from the options and the calibration alone.
    common::Options options;
    std::string why;
    ASSERT_TRUE(measure::make_swept_plan(measure::Spacing::Linear, 5000000, 15000000, 11,
                                         measure::kDefaultReferenceClockHz, &options.settings.plan, &why))
        << why;
    measure::Calibration calibration;
    // The calibration takes over the options' plan and detector, so that the level of its readings
    // is the one thing at odds.
    calibration.settings.plan = options.settings.plan;
    calibration.settings.detector = options.settings.detector;
    // A thru should read near 0 dB. At -30 dB all 11 points lie beyond the 20 dB limit, and the
    // warning has to join them into one range from 5 to 15 MHz.
    calibration.standards.push_back(
        {"thru", "2026-12-19T00:00:00Z", std::vector<double>(11, -30.0), std::vector<double>(11, 0.0)});
    live::StreamHub hub(4);
    const live::Sweeper attenuated(nullptr, options, &calibration, hub, live::SweeperConfig(), nullptr);
    EXPECT_NE(attenuated.status_json().find("\"calibrationWarnings\":[\"the thru reads more than 20 dB below 0 dB"),
              std::string::npos)
        << attenuated.status_json();
    EXPECT_NE(attenuated.status_json().find("at 5 MHz to 15 MHz (11 points)\"]"), std::string::npos);

    // -1 dB is within the limit. A new sweeper is built after the change, and its list of warnings
    // has to be empty.
    calibration.standards[0].db.assign(11, -1.0);
    const live::Sweeper good(nullptr, options, &calibration, hub, live::SweeperConfig(), nullptr);
    EXPECT_NE(good.status_json().find("\"calibrationWarnings\":[]"), std::string::npos) << good.status_json();
}

}  // namespace

// The reference: the last sweep stored as one, or a file sent (bigger than
// the settings' body limit, within the upload's), the maths against it and
// the smoothing; each a change that needs the token.
TEST_F(LiveServerTest, AReferenceStoredOrSentAndTheMathsAgainstIt) {
    // 101 points instead of 21, so that the CSV downloaded below is longer than the 4096 bytes a
    // settings body may have.
    set_points(101);
    start();
    ASSERT_TRUE(more_sweeps(1));
    const httplib::Headers right = {{"X-Ostrel-Token", kToken}}, nothing;
    EXPECT_EQ(post("/api/reference/store", "", nothing)->status, 403);
    EXPECT_EQ(client()->Get("/api/reference")->status, 404);
    EXPECT_EQ(post("/api/trace", "math=data/reference", right)->status, 400);  // no reference yet
    ASSERT_EQ(post("/api/reference/store", "", right)->status, 200);
    EXPECT_NE(sweeper_->status_json().find("\"reference\":\"sweep "), std::string::npos);
    ASSERT_EQ(post("/api/trace", "math=data/reference", right)->status, 200);
    // Two sweeps, because the first to finish may have begun before the maths was switched on.
    ASSERT_TRUE(more_sweeps(2));
    const auto csv = client()->Get("/api/sweep.csv");
    ASSERT_TRUE(csv);
    // Makes sure that the upload further down really goes beyond the settings' limit.
    ASSERT_GT(csv->body.size(), 4096u);
    // The header follows the comment lines.
    std::size_t headerAt = 0;
    while (csv->body.compare(headerAt, 1, "#") == 0) headerAt = csv->body.find('\n', headerAt) + 1;
    const std::string header = csv->body.substr(headerAt, csv->body.find('\n', headerAt) - headerAt);
    EXPECT_NE(header.find(",reference_db,reference_deg,data_over_reference_db,data_over_reference_deg"),
              std::string::npos)
        << header;
    // The same sweep again against itself: 0 dB and 0 degrees at every point.
    std::size_t rows = 0;
    for (std::size_t at = csv->body.find('\n', headerAt) + 1; at < csv->body.size(); ++rows) {
        const std::size_t end = csv->body.find('\n', at);
        const std::string row = csv->body.substr(at, end - at);
        at = end + 1;
        // The text sought is 18 characters long and the search starts 19 before the row's end, so
        // only the last two columns can match. Exact zeros, without even a minus sign, are
        // possible because start() turns the simulated noise off.
        EXPECT_NE(row.find(",0.000000,0.000000", row.size() - 19), std::string::npos) << row;
    }
    EXPECT_EQ(rows, 101u);
    const auto reference = client()->Get("/api/reference");
    ASSERT_EQ(reference->status, 200);
    EXPECT_NE(reference->body.find("\"math\":\"data/reference\""), std::string::npos);

    // A file sent: the CSV of the sweep, over the settings' 4096 bytes.
    // Without the token a file is held to the 4096 bytes of every request,
    // and refused before it is read.
    EXPECT_EQ(client()->Post("/api/reference?name=sweep.csv", csv->body, "text/csv")->status, 413);
    // The name in the address becomes the reference's name in the status.
    const auto sent = client()->Post("/api/reference?name=sweep.csv", right, csv->body, "text/csv");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status, 200) << sent->body;
    EXPECT_NE(sweeper_->status_json().find("\"reference\":\"sweep.csv\""), std::string::npos);
    // A two-port record has 9 numbers, the frequency and four pairs; this one ends after 3.
    const auto bad = client()->Post("/api/reference?name=bad.s2p", right, "# MHZ S RI R 50\n1 0 0\n", "text/plain");
    EXPECT_EQ(bad->status, 400);
    EXPECT_NE(bad->body.find("bad.s2p: line 2: the last record has 3 of its 9 numbers"), std::string::npos)
        << bad->body;
    // A well-formed file, therefore 409 and not 400: it covers 5 to 6 MHz, while the sweep runs on
    // to 15 MHz.
    const auto narrow = client()->Post("/api/reference?name=n.s2p", right,
                                       "# MHZ S RI R 50\n5 0 0 1 0 0 0 0 0\n6 0 0 1 0 0 0 0 0\n", "text/plain");
    EXPECT_EQ(narrow->status, 409);
    EXPECT_NE(narrow->body.find("lies outside the reference's span"), std::string::npos) << narrow->body;
    const auto huge = client()->Post("/api/reference?name=big.csv", right, std::string(5 * 1024 * 1024, 'x'),
                                     "text/csv");
    // The server may close the connection while the 5 MiB are still being sent, and the client
    // then has no response at all. Either outcome counts as refused.
    EXPECT_TRUE(!huge || huge->status == 413);

    EXPECT_EQ(post("/api/trace", "smooth=150", right)->status, 400);
    ASSERT_EQ(post("/api/trace", "smooth=5", right)->status, 200);
    EXPECT_NE(sweeper_->status_json().find("\"smooth\":5"), std::string::npos);
    ASSERT_TRUE(more_sweeps(1));
    // As the last column of the header, so it is sought together with the line's end.
    EXPECT_NE(client()->Get("/api/sweep.csv")->body.find(",smoothing_percent\n"), std::string::npos);
    EXPECT_EQ(client()->Delete("/api/reference", right)->status, 200);
    EXPECT_NE(sweeper_->status_json().find("\"reference\":null"), std::string::npos);
}
namespace {

// The time-domain data of the last sweep, with the settings a request
// gives: a simulated cable whose end is 10 m away, gated, and the
// refusals of a plan the mode cannot use and of a bad setting.
TEST_F(LiveServerTest, GivesTheLastSweepsTimeDomainWithTheRequestsSettings) {
    std::string why;
    // Made before start(), so it is swept instead of the linear default, which the low-pass mode
    // refuses (see the next test).
    ASSERT_TRUE(measure::make_swept_plan(measure::Spacing::Harmonic, 0, 80000000, 50, measure::kDefaultReferenceClockHz,
                                         &options_.settings.plan, &why))
        << why;
    options_.settings.reflection = true;
    const Simulator cable = {{"OSTREL_SIM_PATH", "reflection"}, {"OSTREL_SIM_DUT", "cable"},
                             {"OSTREL_SIM_BRIDGE", "0"},        {"OSTREL_SIM_DUT_LENGTH_M", "10"},
                             {"OSTREL_SIM_DUT_R", "inf"}};
    start(cable);
    // start() does not clear the bridge, length and resistance variables, so they would otherwise
    // reach later tests. The instrument is open by now.
    for (const auto& variable : cable) unsetenv(variable.first.c_str());
    ASSERT_TRUE(more_sweeps(1));
    // The gate from 8 to 12 m encloses the cable's end at 10 m. The settings belong to this one
    // request, which needs no token.
    const auto view = client()->Get("/api/timedomain?window=hann&velocity_factor=0.66&gate=8m:12m");
    ASSERT_TRUE(view);
    ASSERT_EQ(view->status, 200) << view->body;
    // The resolution follows from the plan: 1 / (2 x 80 MHz) = 6.25 ns.
    for (const char* key : {"\"mode\":\"lowpass\"", "\"window\":\"hann\"", "\"velocityFactor\":0.66",
                            "\"reflection\":true", "\"resolutionNs\":6.25", "\"timeNs\":[", "\"distanceM\":[",
                            "\"impulse\":[", "\"step\":[", "\"stepOhm\":[", "\"gate\":{\"startNs\":",
                            "\"description\":\"gated ", "\"db\":["}) {
        EXPECT_NE(view->body.find(key), std::string::npos) << key;
    }
    // Band-pass gives no step response, and this request names no gate: the fields have to be
    // there as null, not left out.
    const auto bandPass = client()->Get("/api/timedomain?mode=bandpass");
    ASSERT_TRUE(bandPass);
    EXPECT_EQ(bandPass->status, 200);
    EXPECT_NE(bandPass->body.find("\"step\":null,\"stepOhm\":null,\"gate\":null"), std::string::npos);
    const auto badWindow = client()->Get("/api/timedomain?window=kaiser:99");
    ASSERT_TRUE(badWindow);
    EXPECT_EQ(badWindow->status, 400);
    EXPECT_NE(badWindow->body.find("window:"), std::string::npos) << badWindow->body;
}

TEST_F(LiveServerTest, ALowPassViewOfALinearPlanSaysWhatToChange) {
    start();
    ASSERT_TRUE(more_sweeps(1));
    // Without parameters the low-pass mode is used. The plan is at fault and not the request,
    // hence 409, with a message that names the option to change.
    const auto view = client()->Get("/api/timedomain");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->status, 409);
    EXPECT_NE(view->body.find("--spacing harmonic"), std::string::npos) << view->body;
}

// The markers the page asks for: read by the layer off the last complete
// sweep, with the token only, and refused in words when they cannot be.
TEST_F(LiveServerTest, ReadsTheMarkersThePageAsksFor) {
    start();
    ASSERT_TRUE(more_sweeps(1));
    const httplib::Headers right = {{"X-Ostrel-Token", kToken}};
    EXPECT_EQ(post("/api/markers", "at=10M", {})->status, 403);
    // "at" is repeated, once for each marker, and markers are numbered from 1 in that order.
    // Marker 2 at 12 MHz against marker 1 at 10 MHz gives the +2.000000 MHz expected below.
    const auto read = post("/api/markers", "at=10M&at=12M&delta_to=1&levels=-3,-6", right);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->status, 200) << read->body;
    for (const char* part : {"{\"sweep\":", "\"markers\":{\"path\":\"transmission\",\"placed\":[{\"frequency_hz\":10000000,"
                             "\"read\":true", "\"delta_to\":1", "\"levels\":[{\"level_db\":-3,\"found\":true",
                             "\"text\":\"peak: ", "marker 2 - marker 1: +2.000000 MHz"}) {
        EXPECT_NE(read->body.find(part), std::string::npos) << part << " in " << read->body;
    }
    // Only one marker is placed, so there is no marker 3 to measure from.
    const auto refused = post("/api/markers", "at=10M&delta_to=3", right);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    EXPECT_NE(refused->body.find("the delta is to marker 3"), std::string::npos) << refused->body;
    ASSERT_TRUE(more_sweeps(1));  // and it never stopped sweeping
}

}  // namespace
