// The stream hub on its own: what each client is handed, and what a client
// that falls behind gets instead of the events it missed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stream_hub.h"

namespace {

using namespace std::chrono_literals;

// The event names in a piece of server-sent-event text, in order.
std::vector<std::string> event_names(const std::string& text) {
    std::vector<std::string> names;
    for (std::size_t at = text.find("event: "); at != std::string::npos; at = text.find("event: ", at + 1)) {
        names.push_back(text.substr(at + 7, text.find('\n', at) - at - 7));
    }
    return names;
}

std::string take(live::StreamHub& hub, live::StreamHub::ClientId client) {
    std::string text;
    EXPECT_TRUE(hub.take(client, 0ms, &text));
    return text;
}

void sweep_of(live::StreamHub& hub, std::uint64_t number, int points) {
    hub.begin_sweep(number, "{\"sweep\":" + std::to_string(number) + "}");
    for (int i = 0; i < points; ++i) hub.add_point(i, "row" + std::to_string(number) + "." + std::to_string(i));
    hub.complete_sweep("{\"sweep\":" + std::to_string(number) + ",\"done\":true}");
}

TEST(StreamHub, EveryClientGetsACatchUpThenEveryEventInOrder) {
    live::StreamHub hub(100);
    sweep_of(hub, 1, 2);
    std::vector<live::StreamHub::ClientId> clients = {hub.connect(), hub.connect(), hub.connect()};
    for (const auto client : clients) {
        const std::string first = take(hub, client);
        EXPECT_EQ(event_names(first), std::vector<std::string>{"catchup"});
        // The catch-up holds the complete sweep, and no sweep in progress.
        EXPECT_NE(first.find("\"last\":{\"start\":{\"sweep\":1},\"rows\":[\"row1.0\",\"row1.1\"]"), std::string::npos)
            << first;
        EXPECT_NE(first.find("\"current\":null"), std::string::npos);
    }
    sweep_of(hub, 2, 3);
    hub.set_status("{\"held\":true}");
    for (const auto client : clients) {
        const std::string text = take(hub, client);
        // The points queued since the last take come as one batch.
        EXPECT_EQ(event_names(text), (std::vector<std::string>{"sweep", "points", "done", "status"}));
        EXPECT_NE(text.find("data: {\"sweep\":2,\"index\":0,\"rows\":[\"row2.0\",\"row2.1\",\"row2.2\"]}\n\n"),
                  std::string::npos)
            << text;
    }
    hub.disconnect(clients[1]);
    std::string text;
    EXPECT_FALSE(hub.take(clients[1], 0ms, &text));
    EXPECT_EQ(hub.counters().clients, 2u);
}

TEST(StreamHub, AClientThatFallsBehindIsSentACatchUpInsteadOfWhatItMissed) {
    live::StreamHub hub(4);
    const auto slow = hub.connect();
    const auto keepingUp = hub.connect();
    take(hub, slow);
    take(hub, keepingUp);
    // 13 events, more than a queue holds: the slow client takes none of
    // them, the other takes each as it comes and loses nothing.
    std::vector<std::string> seen;
    hub.begin_sweep(1, "{\"sweep\":1}");
    for (int i = 0; i <= 10; ++i) {
        for (const auto& name : event_names(take(hub, keepingUp))) seen.push_back(name);
        if (i < 10) hub.add_point(i, "row1." + std::to_string(i));
    }
    hub.complete_sweep("{}");
    hub.begin_sweep(2, "{\"sweep\":2}");
    hub.add_point(0, "row2.0");
    for (const auto& name : event_names(take(hub, keepingUp))) seen.push_back(name);
    EXPECT_EQ(seen.size(), 14u);

    // The slow one gets the whole picture in one event: the last complete
    // sweep and the one in progress so far.
    const std::string caughtUp = take(hub, slow);
    EXPECT_EQ(event_names(caughtUp), std::vector<std::string>{"catchup"});
    EXPECT_NE(caughtUp.find("\"row1.9\"]"), std::string::npos);
    EXPECT_NE(caughtUp.find("\"current\":{\"start\":{\"sweep\":2},\"rows\":[\"row2.0\"],\"done\":null}"),
              std::string::npos);
    // After it, events flow again.
    hub.add_point(1, "row2.1");
    EXPECT_EQ(event_names(take(hub, slow)), std::vector<std::string>{"points"});
    EXPECT_EQ(hub.counters().catchUps, 3u);
    // All 14 events were dropped for it: 4 queued when the fifth overflowed.
    EXPECT_EQ(hub.counters().eventsDropped, 14u);
}

TEST(StreamHub, ABatchHoldsEachRowMadeWholeAndTheRowBeforeItWhenThatCameEarlier) {
    live::StreamHub hub(100);
    const auto client = hub.connect();
    take(hub, client);
    hub.begin_sweep(1, "{}");
    hub.add_point(0, "a");
    EXPECT_NE(take(hub, client).find("{\"sweep\":1,\"index\":0,\"rows\":[\"a\"]}"), std::string::npos);
    // Point 1 makes point 0 whole, which was sent already: the batch says so.
    hub.add_point(1, "b", "a*");
    hub.add_point(2, "c", "b*");
    hub.add_point(3, "d", "c*");
    const std::string text = take(hub, client);
    EXPECT_NE(text.find("{\"sweep\":1,\"index\":1,\"rows\":[\"b*\",\"c*\",\"d\"],\"previous\":\"a*\"}"),
              std::string::npos)
        << text;
    // Points of another sweep, or an event between, start a batch of their own.
    hub.add_point(4, "e", "d*");
    hub.abandon_sweep();
    hub.begin_sweep(2, "{}");
    hub.add_point(0, "f");
    EXPECT_EQ(event_names(take(hub, client)), (std::vector<std::string>{"points", "abandoned", "sweep", "points"}));
}

TEST(StreamHub, AnAbandonedSweepIsNotKeptAndCloseEndsEveryTake) {
    live::StreamHub hub(100);
    sweep_of(hub, 1, 1);
    hub.begin_sweep(2, "{\"sweep\":2}");
    hub.add_point(0, "row2.0");
    hub.abandon_sweep();
    hub.add_point(1, "late");  // after the sweep was given up: ignored
    const auto client = hub.connect();
    const std::string caughtUp = take(hub, client);
    EXPECT_NE(caughtUp.find("\"row1.0\""), std::string::npos);
    EXPECT_EQ(caughtUp.find("row2.0"), std::string::npos);
    EXPECT_EQ(caughtUp.find("late"), std::string::npos);

    hub.close();
    std::string text;
    EXPECT_FALSE(hub.take(client, 10s, &text));  // at once, not after the wait
}

}  // namespace
