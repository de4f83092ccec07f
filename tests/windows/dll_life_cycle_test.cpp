// Ostrel.dll's life in a process, beside the stand-in VNADLL.dll: unloaded
// with an instrument still open and loaded again, threads that begin and
// end while it is loaded (each one a thread attach and a thread detach for
// the DLL), two measuring programs' worth of records at once, the order in
// which a record ends, and the device object's room in the heap.
//
// This program runs with the heap's tail checking on (WINEDEBUG warn+heap,
// set by the test's CMakeLists): every heap block is followed by a guard
// pattern that the heap checks, so that _heapchk sees a write past the end
// of any block, the device's among them.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "ostrel.h"
#include "ostrel_dll.h"
#include "protocol/frames.h"
#include "test_device.h"

namespace ostrel_test {
namespace {

// The functions these tests call, resolved from one load of the DLL.
struct Ostrel {
    explicit Ostrel(const LoadedOstrel& dll)
        : open(OSTREL_EXPORT_OF(dll, OstrelOpen)),
          close(OSTREL_EXPORT_OF(dll, OstrelClose)),
          status(OSTREL_EXPORT_OF(dll, OstrelStatus)),
          setDDS(OSTREL_EXPORT_OF(dll, OstrelSetDDS)),
          startADC(OSTREL_EXPORT_OF(dll, OstrelStartADC)),
          getADCResult(OSTREL_EXPORT_OF(dll, OstrelGetADCResult)),
          setAtten(OSTREL_EXPORT_OF(dll, OstrelSetAtten)),
          freqToTW(OSTREL_EXPORT_OF(dll, OstrelFreqToTW)),
          version(OSTREL_EXPORT_OF(dll, OstrelVersion)),
          construct(function_at<RecordConstructor>(export_address(dll, "VNADeviceHelper::VNADeviceHelper"))),
          destroy(function_at<RecordDestructor>(export_address(dll, "VNADeviceHelper::~VNADeviceHelper"))) {}

    bool complete() const {
        return open && close && status && setDDS && startADC && getADCResult && setAtten && freqToTW &&
               version && construct && destroy;
    }

    decltype(&::OstrelOpen) open;
    decltype(&::OstrelClose) close;
    decltype(&::OstrelStatus) status;
    decltype(&::OstrelSetDDS) setDDS;
    decltype(&::OstrelStartADC) startADC;
    decltype(&::OstrelGetADCResult) getADCResult;
    decltype(&::OstrelSetAtten) setAtten;
    decltype(&::OstrelFreqToTW) freqToTW;
    decltype(&::OstrelVersion) version;
    RecordConstructor construct;
    RecordDestructor destroy;
};

// Every read answers with a data reply whose first result word is the
// device's own read count, so that a result shows whose device it came from
// and that it is that device's next one.
void answer_with_read_count(TestDevice& device, void*) {
    _VNA_RXBUFFER& reply = device.fallback.frame;
    std::memset(reply.bytes, 0, sizeof reply.bytes);
    reply.bytes[ostrel::kReplyFlagsByte] = ostrel::kReplyDataReady;
    reply.bytes[ostrel::kReplyWordCountByte] = 1;
    ostrel::put_word(reply.bytes, ostrel::kReplyFirstWordByte, static_cast<uint32_t>(device.readCalls + 1));
    device.fallback.ok = true;
}

void answer_every_read(const StandIn& standIn) {
    standIn.resetDevices();
    TestDevice& next = *standIn.nextDeviceSettings();
    answer_with_read_count(next, nullptr);
    next.onRead = answer_with_read_count;
}

// A short measurement on one record: a DDS load, a start, three results
// (each starting the next conversion) and an attenuator setting; true when
// every call succeeded and every result came from the record's own device.
bool measure(const Ostrel& f, const StandIn& standIn, VNADeviceHelper* record) {
    TestDevice& device = *standIn.deviceOf(record);
    const long readsBefore = device.readCalls;
    uint32_t stamp = 0;
    if (f.setDDS(record, f.freqToTW(180000000, 10000000), 0, 0, 0, 0, 1, &stamp) != OSTREL_OK) return false;
    if (f.startADC(record, 0, 100, 0, &stamp, OSTREL_ADC_FIRST) != OSTREL_OK) return false;
    for (int i = 1; i <= 3; ++i) {
        uint32_t word = 0;
        if (f.getADCResult(record, 1000000, &word, 32, nullptr, 0, 100, &stamp, OSTREL_ADC_FIRST, nullptr) !=
            OSTREL_OK) {
            return false;
        }
        if (word != static_cast<uint32_t>(readsBefore + i)) return false;
    }
    return f.setAtten(record, 3) == OSTREL_OK && device.lastFrame().length == ostrel::kAttenuatorFrameLength;
}

class DllLifeCycle : public ::testing::Test {
protected:
    void SetUp() override {
        dll_ = load_ostrel_dll();
        ASSERT_NE(dll_.ostrel, nullptr) << "LoadLibrary(Ostrel.dll) failed";
        ASSERT_TRUE(dll_.standIn.complete()) << "VNADLL.dll was not loaded with Ostrel.dll";
        f_ = std::make_unique<Ostrel>(dll_);
        ASSERT_TRUE(f_->complete()) << "an export is missing";
        answer_every_read(dll_.standIn);
        liveAtStart_ = dll_.standIn.liveDevices();
    }

    void TearDown() override {
        if (dll_.ostrel != nullptr) {
            EXPECT_EQ(dll_.standIn.liveDevices(), liveAtStart_) << "a test device outlived its test";
            FreeLibrary(dll_.ostrel);
        }
    }

    LoadedOstrel dll_;
    std::unique_ptr<Ostrel> f_;
    int liveAtStart_ = 0;
};

// Unloading closes nothing: the open instrument's device lives on, and its
// record went with the DLL's image. Loaded again, the DLL starts afresh: the
// old handle is no handle (and checking it reads nothing where the old
// image was), and a new open works.
TEST_F(DllLifeCycle, UnloadedWithAnInstrumentOpenThenLoadedAgain) {
    // A reference of the test's own keeps VNADLL.dll, and the count of its
    // devices, loaded while Ostrel.dll comes and goes.
    HMODULE vnadll = LoadLibraryA("VNADLL.dll");
    ASSERT_EQ(vnadll, dll_.vnadll);
    const StandIn standIn = dll_.standIn;

    int32_t error = -1;
    VNADeviceHelper* before = f_->open(0, 0, 0, &error);
    ASSERT_NE(before, nullptr);
    EXPECT_TRUE(measure(*f_, standIn, before));

    ASSERT_TRUE(FreeLibrary(dll_.ostrel));
    dll_.ostrel = nullptr;
    EXPECT_EQ(GetModuleHandleA("Ostrel.dll"), nullptr) << "Ostrel.dll is still loaded";
    EXPECT_EQ(standIn.liveDevices(), liveAtStart_ + 1) << "the unload closed the instrument";

    LoadedOstrel again = load_ostrel_dll();
    ASSERT_NE(again.ostrel, nullptr);
    const Ostrel g(again);
    ASSERT_TRUE(g.complete());
    EXPECT_EQ(g.version(), OSTREL_VERSION);
    EXPECT_EQ(g.status(before, 0, 0), OSTREL_BAD_HANDLE);
    VNADeviceHelper* after = g.open(0, 0, 0, &error);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(error, OSTREL_OK);
    EXPECT_TRUE(measure(g, standIn, after));
    EXPECT_EQ(g.close(after), OSTREL_OK);
    EXPECT_EQ(g.status(after, 0, 0), OSTREL_BAD_HANDLE);
    EXPECT_EQ(standIn.liveDevices(), liveAtStart_ + 1) << "only the one left open before the unload";

    FreeLibrary(again.ostrel);
    FreeLibrary(vnadll);
}

// Threads that exist before the load (the DLL never hears of their start)
// and threads begun after it, each opening, measuring on and closing
// instruments of its own and calling the pure functions, then ending while
// the DLL stays loaded.
TEST_F(DllLifeCycle, ThreadsBegunAndEndedWhileLoadedCallIt) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 25;
    std::atomic<long> failures{0};
    std::atomic<bool> loaded{false};
    auto work = [&] {
        while (!loaded.load()) std::this_thread::yield();
        for (int round = 0; round < kRounds; ++round) {
            int32_t error = -1;
            VNADeviceHelper* handle = f_->open(0, 0, 0, &error);
            if (handle == nullptr || !measure(*f_, dll_.standIn, handle) || f_->close(handle) != OSTREL_OK ||
                f_->freqToTW(180000000, 90000000) != 0x80000000u || f_->version() != OSTREL_VERSION) {
                failures.fetch_add(1);
            }
        }
    };

    ASSERT_TRUE(FreeLibrary(dll_.ostrel));
    dll_.ostrel = nullptr;
    std::vector<std::thread> early;
    for (int i = 0; i < kThreads; ++i) early.emplace_back(work);
    dll_ = load_ostrel_dll();
    ASSERT_NE(dll_.ostrel, nullptr);
    ASSERT_TRUE(dll_.standIn.complete());
    f_ = std::make_unique<Ostrel>(dll_);
    answer_every_read(dll_.standIn);
    liveAtStart_ = dll_.standIn.liveDevices();
    loaded.store(true);

    for (int generation = 0; generation < 3; ++generation) {
        std::vector<std::thread> late;
        for (int i = 0; i < kThreads; ++i) late.emplace_back(work);
        for (std::thread& thread : late) thread.join();
    }
    for (std::thread& thread : early) thread.join();
    EXPECT_EQ(failures.load(), 0);
}

// Two measuring programs in one process, each with its instruments and a
// few records of its own, all open at once: more than the library keeps in
// static storage, so its record pool grows while the other program works.
TEST_F(DllLifeCycle, TwoProgramsWorthOfRecordsAtOnce) {
    constexpr int kInstrumentsEach = 200;
    constexpr int kOwnEach = 10;
    std::atomic<int> stillOpening{2};
    std::atomic<long> failures{0};
    std::vector<VNADeviceHelper*> handedOut[2];
    auto program = [&](int index) {
        std::vector<VNADeviceHelper*>& handles = handedOut[index];
        std::vector<std::unique_ptr<unsigned char[]>> ownStorage;
        std::vector<VNADeviceHelper*> own;
        for (int i = 0; i < kInstrumentsEach; ++i) {
            int32_t error = -1;
            VNADeviceHelper* handle = f_->open(0, 0, 0, &error);
            if (handle == nullptr) {
                failures.fetch_add(1);
                continue;
            }
            handles.push_back(handle);
            if (!measure(*f_, dll_.standIn, handle)) failures.fetch_add(1);
            if (i % (kInstrumentsEach / kOwnEach) == 0) {
                ownStorage.emplace_back(new unsigned char[sizeof(VNADeviceHelper)]);
                own.push_back(f_->construct(ownStorage.back().get()));
                if (!measure(*f_, dll_.standIn, own.back())) failures.fetch_add(1);
            }
        }
        stillOpening.fetch_sub(1);
        while (stillOpening.load() > 0) std::this_thread::yield();
        for (VNADeviceHelper* handle : handles) {
            if (!measure(*f_, dll_.standIn, handle) || f_->close(handle) != OSTREL_OK) failures.fetch_add(1);
        }
        for (VNADeviceHelper* record : own) {
            if (!measure(*f_, dll_.standIn, record) || f_->close(record) != OSTREL_BAD_HANDLE) {
                failures.fetch_add(1);
            }
            f_->destroy(record);
            if (f_->status(record, 0, 0) != OSTREL_BAD_HANDLE) failures.fetch_add(1);
        }
    };
    std::thread first(program, 0);
    std::thread second(program, 1);
    first.join();
    second.join();

    EXPECT_EQ(failures.load(), 0);
    std::set<VNADeviceHelper*> all(handedOut[0].begin(), handedOut[0].end());
    all.insert(handedOut[1].begin(), handedOut[1].end());
    EXPECT_EQ(all.size(), 2u * kInstrumentsEach) << "a record was handed to both programs";
    for (VNADeviceHelper* handle : all) EXPECT_EQ(f_->status(handle, 0, 0), OSTREL_BAD_HANDLE);
}

// The destructor clears the magic and ends the handle before it destroys the
// device: the device's own destructor finds a record that no longer checks.
struct SeenByDestructor {
    decltype(&::OstrelStatus) status = nullptr;
    VNADeviceHelper* record = nullptr;
    uint32_t magic = 0x12345678;
    int32_t result = 12345;
};

void look_at_record(TestDevice&, void* context) {
    SeenByDestructor& seen = *static_cast<SeenByDestructor*>(context);
    seen.magic = seen.record->magic;
    seen.result = seen.status(seen.record, 0, 0);
}

TEST_F(DllLifeCycle, RecordEndsAsAHandleBeforeItsDeviceIsDestroyed) {
    SeenByDestructor seen;
    seen.status = f_->status;
    TestDevice& next = *dll_.standIn.nextDeviceSettings();
    next.onDestroy = look_at_record;
    next.hookContext = &seen;

    int32_t error = -1;
    seen.record = f_->open(0, 0, 0, &error);
    ASSERT_NE(seen.record, nullptr);
    ASSERT_EQ(f_->close(seen.record), OSTREL_OK);
    EXPECT_EQ(seen.magic, 0u);
    EXPECT_EQ(seen.result, OSTREL_BAD_HANDLE);

    seen.magic = 0x12345678;
    seen.result = 12345;
    alignas(8) unsigned char storage[sizeof(VNADeviceHelper)];
    seen.record = f_->construct(storage);
    ASSERT_EQ(f_->status(seen.record, 0, 0), OSTREL_OK);
    f_->destroy(seen.record);
    EXPECT_EQ(seen.magic, 0u);
    EXPECT_EQ(seen.result, OSTREL_BAD_HANDLE);
}

// The stand-in's constructor writes every byte of the 64 KiB the record
// reserves for the device object. The heap's checks, the guard pattern after
// each block among them, find nothing amiss, and the block is whole when the
// device is destroyed, for a record from OstrelOpen and for one of the
// caller's own.
TEST_F(DllLifeCycle, DeviceObjectTakesItsWholeBlock) {
    ASSERT_EQ(_heapchk(), _HEAPOK) << "the heap was damaged before the test";
    int32_t error = -1;
    VNADeviceHelper* handle = f_->open(0, 0, 0, &error);
    ASSERT_NE(handle, nullptr);
    alignas(8) unsigned char storage[sizeof(VNADeviceHelper)];
    VNADeviceHelper* own = f_->construct(storage);
    ASSERT_NE(own->device, nullptr);

    for (VNADeviceHelper* record : {handle, own}) {
        EXPECT_GE(_msize(record->device), static_cast<std::size_t>(VNA_DEVICE_STORAGE_BYTES));
        EXPECT_EQ(VNA_DEVICE_STORAGE_BYTES, 65536);
        EXPECT_TRUE(measure(*f_, dll_.standIn, record));
        EXPECT_TRUE(dll_.standIn.storageIntact(record)) << "the library wrote into the device object";
    }
    EXPECT_EQ(_heapchk(), _HEAPOK);
    EXPECT_EQ(f_->close(handle), OSTREL_OK);
    f_->destroy(own);
    EXPECT_EQ(_heapchk(), _HEAPOK);
}

}  // namespace
}  // namespace ostrel_test
