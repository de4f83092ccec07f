// The calibration made from the page, against the server on the simulated
// instrument in this process: a standard measured, applied and taken off,
// the file downloaded, sent up and saved; and the refusals, each in words.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "calibration_bench.h"
#include "live_server.h"
#include "measure/calibration/calibration.h"
#include "measure/defaults.h"
#include "measure/files/whole_file.h"
#include "measure/plans/frequency_plan.h"
#include "ostrel.h"
#include "stream_hub.h"
#include "sweeper.h"

namespace {

using namespace std::chrono_literals;

// Each test opens a simulated instrument, gives it to a sweeper that runs on its own thread, and
// sends HTTP requests to a server built on that sweeper and a shared hub. A request to measure is
// answered before the measurement is done, so a test polls the sweeper's status or last sweep
// before it relies on the result. A standard must be measured or a file sent up before there is a
// calibration to apply, save or download. Tear-down ends the sweeping thread first and then the
// server.
const std::string kToken(32, 'c');
// post() sends this header by default; a case for a missing token passes empty headers instead.
const httplib::Headers kWithToken = {{"X-Ostrel-Token", kToken}};

class CalibrationTest : public testing::Test {
protected:
    void SetUp() override {
        // Settings inherited from the caller's environment would reach the simulator and could
        // change the results, so they are cleared before the instrument is opened.
        for (const char* name : {"OSTREL_SIM_FAIL_READ_PROB", "OSTREL_SIM_FAIL_READ_AT", "OSTREL_SIM_CONNECTED",
                                 "OSTREL_SIM_PATH", "OSTREL_SIM_DUT"}) {
            unsetenv(name);
        }
        setenv("OSTREL_SIM_TIME", "instant", 1);
        // Without noise a later sweep repeats the measured thru, which the 1e-6 dB tolerance below
        // depends on.
        setenv("OSTREL_SIM_NOISE", "0", 1);
        // The process id keeps test processes that run side by side from sharing a file. Tests in
        // one process do share the path, so it is removed both before and after each.
        path_ = testing::TempDir() + "live-calibration-" + std::to_string(getpid()) + ".cal";
        std::remove(path_.c_str());
        std::string why;
        // The plan is written straight into options_, so this must come before the sweeper is
        // constructed from it.
        ASSERT_TRUE(measure::make_swept_plan(measure::Spacing::Linear, measure::kDefaultStartHz,
                                             measure::kDefaultStopHz, 201, measure::kDefaultReferenceClockHz,
                                             &options_.settings.plan, &why))
            << why;
        std::int32_t error = 0;
        VNADeviceHelper* instrument = OstrelOpen(0, 0, 0, &error);
        ASSERT_NE(instrument, nullptr) << error;
        hub_ = std::make_unique<live::StreamHub>(64);
        live::SweeperConfig config;
        config.calibrationPath = path_;
        sweeper_ = std::make_unique<live::Sweeper>(instrument, options_, nullptr, *hub_, config, nullptr);
        live::ServerConfig serverConfig;
        serverConfig.token = kToken;
        server_ = std::make_unique<live::LiveServer>(serverConfig, *sweeper_, *hub_);
        // The thread starts last: a failed assertion above leaves SetUp early, with no thread
        // running that would need stopping.
        ASSERT_TRUE(server_->start(&why)) << why;
        sweeping_ = std::thread([this] { sweeper_->run(); });
    }

    void TearDown() override {
        // TearDown runs even when SetUp failed halfway, hence the null checks. stop() must come
        // before join(), which would otherwise wait for a run() that nobody has told to end.
        if (sweeper_) sweeper_->stop();
        if (sweeping_.joinable()) sweeping_.join();
        if (server_) server_->stop();
        std::remove(path_.c_str());
    }

    // A file goes up as text, as the page sends it; the rest as form fields.
    httplib::Result post(const std::string& path, const std::string& body = "",
                         const httplib::Headers& headers = kWithToken) {
        httplib::Client client("127.0.0.1", server_->port());
        client.set_read_timeout(10, 0);
        // rfind with position 0 can match at the start alone, so this tests for a prefix.
        const bool upload = path.rfind("/api/upload/", 0) == 0;
        return client.Post(path.c_str(), headers, body,
                           upload ? "text/plain" : "application/x-www-form-urlencoded");
    }

    httplib::Result get(const std::string& path) {
        httplib::Client client("127.0.0.1", server_->port());
        client.set_read_timeout(10, 0);
        return client.Get(path.c_str());
    }

    // Waits (long enough that only a fault can hit it) for `text` in the status.
    bool status_says(const std::string& text) {
        // The deadline is fixed once, and the search is for plain text, so the caller must give
        // the JSON's exact spelling and field order.
        for (auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;) {
            if (sweeper_->status_json().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    // Members are destroyed in reverse order, so the server goes before the sweeper and the hub it
    // was given. The thread goes first, and must have been joined by then, or its destructor ends
    // the program.
    std::string path_;
    common::Options options_;
    std::unique_ptr<live::StreamHub> hub_;
    std::unique_ptr<live::Sweeper> sweeper_;
    std::unique_ptr<live::LiveServer> server_;
    std::thread sweeping_;
};

TEST_F(CalibrationTest, AThruMeasuredFromThePageIsAppliedDownloadedSavedAndTakenOff) {
    EXPECT_EQ(get("/api/calibration.cal")->status, 404);  // nothing measured yet
    EXPECT_EQ(post("/api/calibration/apply")->status, 409);

    ASSERT_EQ(post("/api/calibration/measure", "standard=thru")->status, 200);
    // The text ends inside the value, after its first digit, so an entry with an empty "measured"
    // does not match.
    ASSERT_TRUE(status_says("{\"name\":\"thru\",\"measured\":\"2")) << sweeper_->status_json();
    // An empty "measuring" means that no measurement is still under way when the calibration is
    // applied.
    ASSERT_TRUE(status_says("\"measuring\":\"\""));
    const auto applied = post("/api/calibration/apply");
    ASSERT_EQ(applied->status, 200) << applied->body;
    EXPECT_NE(applied->body.find("\"calibrated\":true"), std::string::npos) << applied->body;
    // The next sweeps are divided by the thru: the filter through itself is 0 dB.
    live::CompleteSweep last;
    // The last complete sweep may date from before the calibration was applied, so having one is
    // not enough: the loop waits for one that is marked calibrated.
    for (auto deadline = std::chrono::steady_clock::now() + 30s;
         !(sweeper_->last_complete(&last) && last.sweep.calibrated()) && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(5ms);
    }
    // The loop also ends at its deadline, so the result has to be checked again.
    ASSERT_TRUE(last.sweep.calibrated());
    for (const double db : last.sweep.trace().s21Db) EXPECT_NEAR(db, 0.0, 1e-6);

    // The file is the layer's, whole; Save writes the same to the file given at start.
    const auto file = get("/api/calibration.cal");
    ASSERT_EQ(file->status, 200);
    measure::Calibration read;
    std::string why;
    ASSERT_TRUE(measure::parse_calibration(file->body, &read, &why)) << why;
    EXPECT_NE(measure::find_standard(read, "thru"), nullptr);
    ASSERT_EQ(post("/api/calibration/save")->status, 200);
    std::string saved;
    ASSERT_TRUE(measure::read_file(path_, &saved, &why)) << why;
    // A comparison byte for byte: download and save must produce the same text.
    EXPECT_EQ(saved, file->body);

    // Sent up again (larger than the 4 KiB of other requests), it is taken whole.
    ASSERT_GT(file->body.size(), 4096u);
    const auto sent = post("/api/upload/calibration", file->body);
    ASSERT_EQ(sent->status, 200) << sent->body;
    // Reading the file in and writing it out again must not change a byte.
    EXPECT_EQ(get("/api/calibration.cal")->body, file->body);

    const auto removed = post("/api/calibration/remove");
    ASSERT_EQ(removed->status, 200);
    EXPECT_NE(removed->body.find("\"calibrated\":false,\"calibration\":\"uncalibrated\""), std::string::npos)
        << removed->body;
}

TEST_F(CalibrationTest, RefusalsSayWhyAndChangeNothing) {
    // The status tells the kinds of refusal apart: 400 for a request that is malformed or
    // ambiguous, such as a standard named twice, 403 for a missing token, 409 for one that does
    // not fit the present state or kind of measurement, and 413 for a body that is too large. In
    // the broken file "points x" is the second line, which the reason must name.
    const struct {
        const char* path;
        std::string body;
        httplib::Headers headers;
        int status;
        const char* reason;
    } cases[] = {
        {"/api/calibration/measure", "standard=open", kWithToken, 409, "'open' is not a standard of a transmission"},
        {"/api/calibration/measure", "standard=thru&standard=thru", kWithToken, 400, "name the standard"},
        {"/api/calibration/measure", "standard=thru", {}, 403, "needs the token"},
        {"/api/calibration/save", "", kWithToken, 409, "no standard is measured yet"},
        {"/api/upload/calibration", "ostrel-calibration 1\npoints x\n", kWithToken, 400, "line 2"},
        {"/api/upload/calibration", "", kWithToken, 400, "no file was sent"},
        // Without the token an upload keeps to the small limit, and is refused before it is read.
        {"/api/upload/calibration", std::string(64 * 1024, 'x'), {}, 413, "larger than the limit of 4096"},
        {"/api/upload/calibration", std::string(live::kMaxCalibrationUpload + 1, 'x'), kWithToken, 413,
         "larger than the limit"},
    };
    for (const auto& c : cases) {
        const auto result = post(c.path, c.body, c.headers);
        // The result is empty if the connection broke before an answer came, so it is checked
        // before it is used. Even a body refused for its size must get its answer.
        ASSERT_TRUE(result) << c.path;
        EXPECT_EQ(result->status, c.status) << c.path << ": " << result->body;
        EXPECT_NE(result->body.find(c.reason), std::string::npos) << c.path << ": " << result->body;
    }
    // Still 404 after all the cases: no refused upload or measurement left a calibration behind.
    EXPECT_EQ(get("/api/calibration.cal")->status, 404);
    EXPECT_NE(sweeper_->status_json().find("\"calibrated\":false"), std::string::npos);
}

}  // namespace
