// Ostrel.dll as a Windows caller meets it: loaded with LoadLibrary beside
// the stand-in VNADLL.dll, its tables read from the loaded image, every
// export resolved by name and by ordinal, and an instrument driven through
// function pointers alone. Nothing here links against Ostrel.dll: ostrel.h
// lends only the types of its functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "export_list.h"
#include "ostrel.h"
#include "ostrel_dll.h"
#include "pe_tables.h"
#include "protocol/frames.h"
#include "test_device.h"

namespace ostrel_test {
namespace {

constexpr std::size_t kRecordBytes = 292;

using Loaded = LoadedOstrel;

// Ostrel.dll, loaded once for the whole program, and VNADLL.dll, which the
// loader brings in for it from this program's directory.
const Loaded& loaded() {
    static const Loaded dlls = load_ostrel_dll();
    return dlls;
}

FARPROC export_address(const std::string& plainName) { return export_address(loaded(), plainName); }

#define OSTREL_EXPORT(name) OSTREL_EXPORT_OF(loaded(), name)

class OstrelDll : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(loaded().ostrel, nullptr) << "LoadLibrary(Ostrel.dll) failed";
        ASSERT_NE(loaded().vnadll, nullptr) << "VNADLL.dll was not loaded with Ostrel.dll";
        ASSERT_EQ(loaded().exports.size(), 41u) << "exports list unreadable";
    }
};

TEST_F(OstrelDll, ExportsExactlyTheListedNamesAndOrdinals) {
    ExportTable table = read_export_table(loaded().ostrel);
    EXPECT_EQ(table.ordinalBase, 1u);
    EXPECT_EQ(table.addressCount, 41u);
    ASSERT_EQ(table.names.size(), loaded().exports.size());
    // The list is in ordinal order, which is the byte order of the names:
    // the order of the DLL's name table.
    for (std::size_t i = 0; i < table.names.size(); ++i) {
        const ExpectedExport& expected = loaded().exports[i];
        EXPECT_EQ(expected.ordinal, i + 1);
        EXPECT_EQ(table.names[i].name, expected.exportedName);
        EXPECT_EQ(table.names[i].ordinal, expected.ordinal) << expected.exportedName;
        if (i > 0) {
            EXPECT_LT(std::strcmp(table.names[i - 1].name.c_str(), table.names[i].name.c_str()), 0);
        }
    }
}

TEST_F(OstrelDll, EveryExportResolvesByNameAndByOrdinalToOneAddress) {
    std::vector<FARPROC> seen;
    for (const ExpectedExport& e : loaded().exports) {
        FARPROC byName = GetProcAddress(loaded().ostrel, e.exportedName.c_str());
        FARPROC byOrdinal = GetProcAddress(loaded().ostrel, MAKEINTRESOURCEA(e.ordinal));
        EXPECT_NE(byName, nullptr) << e.exportedName;
        EXPECT_EQ(byName, byOrdinal) << e.exportedName;
        seen.push_back(byName);
    }
    // No other name resolves: the undecorated and the compiler's own names
    // stay inside the DLL.
    for (const char* name : {"OstrelOpen", "OstrelOpen@16", "_OstrelOpen@12",
                             "_ZN15VNADeviceHelperC1Ev", "ostrel_record_construct", "DllMain@12"}) {
        EXPECT_EQ(GetProcAddress(loaded().ostrel, name), nullptr) << name;
    }
    EXPECT_EQ(GetProcAddress(loaded().ostrel, MAKEINTRESOURCEA(42)), nullptr);
}

TEST_F(OstrelDll, ImportsTheFiveDeviceMembersAndSystemDllsOnly) {
    std::vector<std::string> fromDevice = imports_from(loaded().ostrel, "VNADLL.dll");
    std::sort(fromDevice.begin(), fromDevice.end());
    EXPECT_EQ(fromDevice, (std::vector<std::string>{
                              "??0VNADevice@@QAE@XZ",
                              "??1VNADevice@@QAE@XZ",
                              "?Read@VNADevice@@QAG_NPAU_VNA_RXBUFFER@@@Z",
                              "?Write@VNADevice@@QAG_NPAT_VNA_TXBUFFER@@H@Z",
                              "?get_State@VNADevice@@QAGHXZ",
                          }));
    // No C++ or GCC runtime DLL: those are linked in.
    for (const std::string& dll : imported_dlls(loaded().ostrel)) {
        bool allowed = _stricmp(dll.c_str(), "VNADLL.dll") == 0 ||
                       _stricmp(dll.c_str(), "KERNEL32.dll") == 0 ||
                       _stricmp(dll.c_str(), "msvcrt.dll") == 0;
        EXPECT_TRUE(allowed) << "Ostrel.dll imports from " << dll;
    }
}

// The clock is the performance counter divided by its whole ticks per
// microsecond: a reading lies between two counter readings taken around it.
TEST_F(OstrelDll, ClockIsThePerformanceCounter) {
    auto resolution = OSTREL_EXPORT(OstrelGetusTickCountResolution);
    auto tickCount = OSTREL_EXPORT(OstrelGetusTickCount);
    LARGE_INTEGER frequency;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    uint32_t divisor = static_cast<uint32_t>(std::max<LONGLONG>(frequency.QuadPart / 1000000, 1));
    EXPECT_EQ(resolution(), divisor);

    for (int i = 0; i < 100; ++i) {
        LARGE_INTEGER before, after;
        QueryPerformanceCounter(&before);
        uint32_t reading = tickCount();
        QueryPerformanceCounter(&after);
        uint32_t low = static_cast<uint32_t>(static_cast<uint64_t>(before.QuadPart) / divisor);
        uint32_t high = static_cast<uint32_t>(static_cast<uint64_t>(after.QuadPart) / divisor);
        EXPECT_LE(static_cast<uint32_t>(reading - low), static_cast<uint32_t>(high - low));
    }
}

// A test device that answers every read with a data reply, whose first
// result word, 0x20000000 + (n << 5), decodes to the count n of the read.
class DeviceTest : public OstrelDll {
protected:
    void SetUp() override {
        OstrelDll::SetUp();
        loaded().standIn.resetDevices();
        liveAtStart_ = loaded().standIn.liveDevices();
        TestDevice& next = *loaded().standIn.nextDeviceSettings();
        set_result_count(next, 0);
        next.onRead = [](TestDevice& device, void*) {
            set_result_count(device, device.readCalls);
        };
    }

    void TearDown() override {
        EXPECT_EQ(loaded().standIn.liveDevices(), liveAtStart_) << "a test device outlived its test";
    }

    static void set_result_count(TestDevice& device, long count) {
        _VNA_RXBUFFER& reply = device.fallback.frame;
        std::memset(reply.bytes, 0, sizeof reply.bytes);
        reply.bytes[ostrel::kReplyFlagsByte] = ostrel::kReplyDataReady;
        reply.bytes[ostrel::kReplyWordCountByte] = 1;
        ostrel::put_word(reply.bytes, ostrel::kReplyFirstWordByte,
                         0x20000000u + (static_cast<uint32_t>(count) << 5));
        device.fallback.ok = true;
    }

    TestDevice& device(VNADeviceHelper* record) { return *loaded().standIn.deviceOf(record); }

private:
    int liveAtStart_ = 0;
};

TEST_F(DeviceTest, ClientConstructsARecordInA292ByteBlock) {
    auto construct = function_at<RecordConstructor>(export_address("VNADeviceHelper::VNADeviceHelper"));
    auto destroy = function_at<RecordDestructor>(export_address("VNADeviceHelper::~VNADeviceHelper"));
    auto status = OSTREL_EXPORT(OstrelStatus);
    auto close = OSTREL_EXPORT(OstrelClose);

    // The block, then guard bytes that the constructor must leave alone.
    alignas(8) unsigned char block[kRecordBytes + 16];
    std::memset(block, 0xA5, sizeof block);
    VNADeviceHelper* record = construct(block);
    ASSERT_EQ(static_cast<void*>(record), static_cast<void*>(block)) << "this comes back in EAX";
    for (std::size_t i = kRecordBytes; i < sizeof block; ++i) EXPECT_EQ(block[i], 0xA5) << i;

    EXPECT_EQ(record->magic, 0x5A6Bu);
    ASSERT_NE(record->device, nullptr);
    EXPECT_EQ(record->replyValid, 0);
    EXPECT_EQ(record->cfpMode, 1);
    EXPECT_EQ(record->ddsSynced, 0);
    EXPECT_EQ(record->adcSpeed[0], 0);
    EXPECT_EQ(record->adcSpeed[1], 0);
    EXPECT_EQ(device(record).stateCalls, 0) << "construction asks nothing of the device";

    // It serves as a handle, but is not the library's to release.
    EXPECT_EQ(status(record, 0, 0), OSTREL_OK);
    EXPECT_EQ(record->replyValid, 1);
    EXPECT_EQ(close(record), OSTREL_BAD_HANDLE);

    destroy(record);
    EXPECT_EQ(record->magic, 0u);
    EXPECT_EQ(status(record, 0, 0), OSTREL_BAD_HANDLE);
}

// The measuring loop of a caller: open, load the synthesisers, start one
// conversion, then collect a result per call (each starting the next one),
// decode it, set the attenuator and close.
TEST_F(DeviceTest, MeasuringLoopThroughFunctionPointers) {
    auto open = OSTREL_EXPORT(OstrelOpen);
    auto close = OSTREL_EXPORT(OstrelClose);
    auto version = OSTREL_EXPORT(OstrelVersion);
    auto freqToTW = OSTREL_EXPORT(OstrelFreqToTW);
    auto setDDS = OSTREL_EXPORT(OstrelSetDDS);
    auto setADCSpeed = OSTREL_EXPORT(OstrelSetADCSpeed);
    auto startADC = OSTREL_EXPORT(OstrelStartADC);
    auto getADCResult = OSTREL_EXPORT(OstrelGetADCResult);
    auto toCounts = OSTREL_EXPORT(OstrelADCResultToCounts);
    auto toMicrovolts = OSTREL_EXPORT(OstrelADCResultTouVolts);
    auto setAtten = OSTREL_EXPORT(OstrelSetAtten);

    EXPECT_EQ(version(), 301);
    int32_t error = -1;
    VNADeviceHelper* handle = open(0, 0, 0, &error);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(error, OSTREL_OK);
    TestDevice& dev = device(handle);
    EXPECT_EQ(dev.stateCalls, 1);

    uint32_t firstWord = freqToTW(180000000, 10000000);
    uint32_t secondWord = freqToTW(180000000, 90000000);
    EXPECT_EQ(firstWord, 0x0E38E38Eu);
    EXPECT_EQ(secondWord, 0x80000000u);
    ASSERT_EQ(setDDS(handle, firstWord, 3, 0, secondWord, 0, 1, nullptr), OSTREL_OK);
    ASSERT_EQ(dev.framesLogged, 1u);
    EXPECT_EQ(dev.frames[0].length, 15);
    EXPECT_EQ(ostrel::get_word(dev.frames[0].bytes, ostrel::kFirstDdsWordByte), firstWord);
    EXPECT_EQ(ostrel::get_word(dev.frames[0].bytes, ostrel::kSecondDdsWordByte), secondWord);
    EXPECT_EQ(dev.frames[0].bytes[ostrel::kFirstDdsControlByte], 3 << 3);
    EXPECT_EQ(dev.frames[0].bytes[ostrel::kSecondDdsControlByte], ostrel::kPowerDownBit);

    ASSERT_EQ(setADCSpeed(handle, 5, 0), OSTREL_OK);
    uint32_t stamp = 0;
    ASSERT_EQ(startADC(handle, 0, 100, 0, &stamp, 0), OSTREL_OK);

    constexpr int kResults = 200;
    uint32_t previousStamp = stamp;
    for (int n = 0; n < kResults; ++n) {
        uint32_t word = 0, second = 0xDEADBEEF;
        int32_t widthUsed = 0;
        ASSERT_EQ(getADCResult(handle, 1000000, &word, 27, &widthUsed, 0, 100, &stamp, 0, &second),
                  OSTREL_OK) << n;
        int32_t range = 9;
        EXPECT_EQ(toCounts(word, 0, &range), n);
        EXPECT_EQ(range, 0);
        EXPECT_EQ(toMicrovolts(word, 0, &range), static_cast<int32_t>((n * -2500000LL) >> 24));
        EXPECT_EQ(widthUsed, 27);
        EXPECT_EQ(second, 0xDEADBEEFu);
        EXPECT_LT(static_cast<uint32_t>(stamp - previousStamp), 0x80000000u) << "time runs forward";
        previousStamp = stamp;
    }

    // Every conversion start crossed the boundary whole: 15 bytes, speed 5.
    ASSERT_EQ(dev.framesLogged, 2u + kResults);
    for (std::size_t i = 1; i < dev.framesLogged; ++i) {
        EXPECT_EQ(dev.frames[i].length, 15);
        EXPECT_EQ(dev.frames[i].bytes[ostrel::kTagByte], ostrel::kCommandTag);
        EXPECT_EQ(dev.frames[i].bytes[ostrel::kSettleCountByte], 10);
        EXPECT_EQ(dev.frames[i].bytes[ostrel::kAdcControlByte], 5);
    }
    EXPECT_EQ(dev.readCalls, kResults);

    ASSERT_EQ(setAtten(handle, 13), OSTREL_OK);
    EXPECT_EQ(dev.lastFrame().length, 6);
    EXPECT_EQ(dev.lastFrame().bytes[ostrel::kTagByte], ostrel::kAttenuatorTag);
    EXPECT_EQ(dev.lastFrame().bytes[ostrel::kAttenuationByte], 5);

    EXPECT_EQ(close(handle), OSTREL_OK);
    EXPECT_EQ(close(handle), OSTREL_BAD_HANDLE);
}

TEST_F(DeviceTest, UnusableDeviceIsNotOpened) {
    auto open = OSTREL_EXPORT(OstrelOpen);
    loaded().standIn.nextDeviceSettings()->state = 0;
    int32_t error = -1;
    EXPECT_EQ(open(0, 0, 0, &error), nullptr);
    EXPECT_EQ(error, OSTREL_NOT_OPENED);
}

}  // namespace
}  // namespace ostrel_test
