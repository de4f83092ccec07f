// Different handles opened, used and closed on different threads at once:
// the set of live records under contention. Each thread keeps a few handles
// of its own open at a time, so records come and go on every thread while
// the others look theirs up.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include "ostrel.h"
#include "protocol/frames.h"
#include "start_line.h"
#include "threaded_device.h"

namespace ostrel_test {
namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 2000;
constexpr int kHandlesPerThread = 4;

struct ThreadReport {
    long failures = 0;
    std::vector<VNADeviceHelper*> handedOut;
};

// One use of an open handle: a status poll that waits through a reply
// without data to the data reply, which must come from this record's own
// device, a second poll that answers from the held reply, then a DDS load,
// a measurement on both ADCs and an attenuator setting, whose frames must
// all reach this record's device.
bool use_handle(VNADeviceHelper* handle) {
    ThreadedDevice& device = threaded_device_of(handle);
    const long readsBefore = device.readCalls;
    if (OstrelStatus(handle, 1000000, 0) != OSTREL_OK) return false;
    if (handle->replyValid != 1) return false;
    if (ostrel::reply_first_word(&handle->reply) != device.serial) return false;
    if (OstrelStatus(handle, 0, 0) != OSTREL_OK) return false;
    if (device.readCalls - readsBefore > 2) return false;

    uint32_t stamp = 0;
    if (OstrelSetDDS(handle, device.serial, 1, 0, ~device.serial, 2, 0, &stamp) != OSTREL_OK) return false;
    if (device.lastLength != 15 || ostrel::get_word(device.lastFrame, 11) != device.serial) return false;

    if (OstrelStartADC(handle, 0, 500, 0, &stamp, OSTREL_ADC_BOTH) != OSTREL_OK) return false;
    uint32_t first = 0;
    uint32_t second = 0;
    int32_t width = 0;
    if (OstrelGetADCResult(handle, 1000000, &first, 32, &width, 0, 500, &stamp, OSTREL_ADC_BOTH, &second) != OSTREL_OK) {
        return false;
    }
    if (first != device.serial || second != device.dataReplies || device.lastFrame[4] != 0x40) return false;

    if (OstrelSetAtten(handle, static_cast<int32_t>(device.serial)) != OSTREL_OK) return false;
    return device.lastLength == 6 && device.lastFrame[4] == (device.serial & 7) && device.malformedFrames == 0;
}

void open_use_close(int thread, ThreadReport& report) {
    VNADeviceHelper* open[kHandlesPerThread] = {};
    for (int round = 0; round < kRounds; ++round) {
        int slot = round % kHandlesPerThread;
        if (open[slot] != nullptr) {
            if (!use_handle(open[slot])) ++report.failures;
            if (OstrelClose(open[slot]) != OSTREL_OK) ++report.failures;
            open[slot] = nullptr;
        }
        int32_t error = -1;
        open[slot] = OstrelOpen(static_cast<uint32_t>(thread), static_cast<uint32_t>(round), 0, &error);
        if (open[slot] == nullptr || error != OSTREL_OK) {
            ++report.failures;
            open[slot] = nullptr;
            continue;
        }
        report.handedOut.push_back(open[slot]);
        if (!use_handle(open[slot])) ++report.failures;

        // A record of the caller's own joins and leaves the set too: it
        // answers like any record but OstrelClose refuses it.
        {
            VNADeviceHelper own;
            if (!use_handle(&own)) ++report.failures;
            if (OstrelClose(&own) != OSTREL_BAD_HANDLE) ++report.failures;
        }

        // Memory that was never a record, even with the magic in place.
        alignas(VNADeviceHelper) unsigned char fake[sizeof(VNADeviceHelper)];
        std::memset(fake, 0, sizeof fake);
        fake[0] = 0x6B;
        fake[1] = 0x5A;
        if (OstrelStatus(reinterpret_cast<VNADeviceHelper*>(fake), 0, 0) != OSTREL_BAD_HANDLE) {
            ++report.failures;
        }
    }
    for (VNADeviceHelper* handle : open) {
        if (handle != nullptr && OstrelClose(handle) != OSTREL_OK) ++report.failures;
    }
}

TEST(RecordThreads, HandlesOpenedUsedAndClosedOnManyThreadsAtOnce) {
    std::vector<ThreadReport> reports(kThreads);
    run_together(kThreads, [&](int index) { open_use_close(index, reports[static_cast<std::size_t>(index)]); });

    std::set<VNADeviceHelper*> everyHandle;
    for (int thread = 0; thread < kThreads; ++thread) {
        const ThreadReport& report = reports[static_cast<std::size_t>(thread)];
        EXPECT_EQ(report.failures, 0) << "thread " << thread;
        EXPECT_EQ(report.handedOut.size(), static_cast<std::size_t>(kRounds)) << "thread " << thread;
        everyHandle.insert(report.handedOut.begin(), report.handedOut.end());
    }
    EXPECT_EQ(live_threaded_devices(), 0);

    // Every handle ever handed out is closed now, whichever thread had it.
    for (VNADeviceHelper* handle : everyHandle) {
        EXPECT_EQ(OstrelStatus(handle, 0, 0), OSTREL_BAD_HANDLE);
        EXPECT_EQ(OstrelClose(handle), OSTREL_BAD_HANDLE);
    }
}

// More records at once than any fixed table of them would hold, opened and
// constructed on many threads together, so that both sets grow while other
// threads look up and use their records.
TEST(RecordThreads, ThousandsOfRecordsAtOnceWhileTheSetsGrow) {
    constexpr int kOpenPerThread = 640;   // 5,120 records in all
    constexpr int kOwnPerThread = 64;     // 512 records of the callers' own
    std::vector<ThreadReport> reports(kThreads);
    std::atomic<int> stillOpening{kThreads};
    run_together(kThreads, [&](int index) {
        ThreadReport& report = reports[static_cast<std::size_t>(index)];
        std::vector<VNADeviceHelper*> own;
        for (int i = 0; i < kOpenPerThread; ++i) {
            int32_t error = -1;
            VNADeviceHelper* handle = OstrelOpen(0, 0, 0, &error);
            if (handle == nullptr) {
                ++report.failures;
                continue;
            }
            report.handedOut.push_back(handle);
            if (i % (kOpenPerThread / kOwnPerThread) == 0) {
                own.push_back(new VNADeviceHelper());
                if (!use_handle(own.back())) ++report.failures;
            }
            if (!use_handle(report.handedOut[report.handedOut.size() / 2])) ++report.failures;
        }
        // Every thread's records are open at once before any is closed.
        stillOpening.fetch_sub(1);
        while (stillOpening.load() > 0) std::this_thread::yield();
        for (VNADeviceHelper* handle : report.handedOut) {
            if (!use_handle(handle) || OstrelClose(handle) != OSTREL_OK) ++report.failures;
        }
        for (VNADeviceHelper* record : own) {
            if (!use_handle(record)) ++report.failures;
            delete record;
        }
    });

    std::set<VNADeviceHelper*> everyHandle;
    for (int thread = 0; thread < kThreads; ++thread) {
        const ThreadReport& report = reports[static_cast<std::size_t>(thread)];
        EXPECT_EQ(report.failures, 0) << "thread " << thread;
        everyHandle.insert(report.handedOut.begin(), report.handedOut.end());
    }
    EXPECT_EQ(everyHandle.size(), static_cast<std::size_t>(kThreads * kOpenPerThread))
        << "no address was handed out twice while open";
    EXPECT_EQ(live_threaded_devices(), 0);
    for (VNADeviceHelper* handle : everyHandle) EXPECT_EQ(OstrelStatus(handle, 0, 0), OSTREL_BAD_HANDLE);
}

}  // namespace
}  // namespace ostrel_test
