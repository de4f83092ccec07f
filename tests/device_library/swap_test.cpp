// libostrel.so, built and linked against the simulated instrument, runs on
// whichever libostreldevice.so the loader finds first: here the scriptable
// test device.
#include <gtest/gtest.h>
#include <link.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "ostrel.h"
#include "test_device.h"

namespace {

// Resolves symbolic links so that a path the loader reports and a path fixed at build time compare
// equal as strings; if realpath fails, the path is returned as given.
std::string real_path(const char* path) {
    char resolved[PATH_MAX];
    return realpath(path, resolved) != nullptr ? resolved : path;
}

// The files of every shared object loaded into this process.
std::vector<std::string> loaded_objects() {
    std::vector<std::string> paths;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            // The loader reports the main program with an empty name, so entries without one are
            // left out.
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
                static_cast<std::vector<std::string>*>(data)->push_back(
                    real_path(info->dlpi_name));
            }
            // A non-zero return would end the walk at the first object.
            return 0;
        },
        &paths);
    return paths;
}

long count_of(const std::vector<std::string>& paths, const std::string& path) {
    long count = 0;
    for (const std::string& p : paths) count += p == path ? 1 : 0;
    return count;
}

// Matches the whole last path component: the leading slash keeps a file whose name merely ends in
// fileName from counting. The size test comes first because p.size() - fileName.size() - 1 would
// wrap round for a shorter path.
long count_named(const std::vector<std::string>& paths, const std::string& fileName) {
    long count = 0;
    for (const std::string& p : paths) {
        count += p.size() >= fileName.size() + 1 &&
                         p.compare(p.size() - fileName.size() - 1, std::string::npos,
                                   "/" + fileName) == 0
                     ? 1
                     : 0;
    }
    return count;
}

// Resets on both sides of each test, since the settings for the next device and the count of live
// devices are reached through global functions and would otherwise carry over.
class DeviceLibrarySwap : public ::testing::Test {
protected:
    void SetUp() override { ostrel_test::reset_test_devices(); }
    void TearDown() override { ostrel_test::reset_test_devices(); }
};

TEST_F(DeviceLibrarySwap, TheBuiltLibraryLoadsTheTestDeviceInTheSimulatorsPlace) {
    const std::vector<std::string> loaded = loaded_objects();
    EXPECT_EQ(count_of(loaded, real_path(OSTREL_LIBRARY_PATH)), 1);
    EXPECT_EQ(count_of(loaded, real_path(TEST_DEVICE_LIBRARY_PATH)), 1);
    // Counting by bare name also catches a second device library loaded from another directory,
    // which the exact path above would miss.
    EXPECT_EQ(count_named(loaded, "libostreldevice.so"), 1) << "one device library, the test device";
}

TEST_F(DeviceLibrarySwap, EveryCallReachesTheTestDevice) {
    int32_t error = -7;
    VNADeviceHelper* handle = OstrelOpen(0, 0, 0, &error);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(error, OSTREL_OK);
    EXPECT_EQ(ostrel_test::live_test_devices(), 1);

    ostrel_test::TestDevice& device = ostrel_test::device_of(handle);
    EXPECT_EQ(OstrelSetAtten(handle, 5), OSTREL_OK);
    // Exactly one frame in the log also shows that the open sent none.
    ASSERT_EQ(device.framesLogged, 1u);
    EXPECT_EQ(device.lastFrame().length, 6);
    EXPECT_EQ(std::vector<int>(device.lastFrame().bytes, device.lastFrame().bytes + 6),
              (std::vector<int>{0x5A, 0x20, 0, 0, 5, 0}));

    // The reply must be scripted before the collection, which reads it; a width of 32 keeps every
    // bit, so the word comes back unchanged.
    device.scriptRead(ostrel_test::data_reply(0x12345678));
    uint32_t word = 0;
    EXPECT_EQ(OstrelGetADCResult(handle, 1000, &word, 32, nullptr, 0, 0,
                                 OSTREL_NO_RESTART, 0, nullptr),
              OSTREL_OK);
    EXPECT_EQ(word, 0x12345678u);

    device.writeResult = false;
    EXPECT_EQ(OstrelSetAtten(handle, 1), OSTREL_DEVICE_ERROR);

    // The device reference must not be used after this, as the live count shows that closing
    // destroys the device.
    EXPECT_EQ(OstrelClose(handle), OSTREL_OK);
    EXPECT_EQ(ostrel_test::live_test_devices(), 0);
}

TEST_F(DeviceLibrarySwap, AnUnusableTestDeviceRefusesTheOpen) {
    // Must be set before the open, because the settings apply to the device that the open creates.
    ostrel_test::next_device_settings().state = 0;
    int32_t error = 0;
    EXPECT_EQ(OstrelOpen(0, 0, 0, &error), nullptr);
    EXPECT_EQ(error, OSTREL_NOT_OPENED);
    EXPECT_EQ(ostrel_test::live_test_devices(), 0);
}

}  // namespace
