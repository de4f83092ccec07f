// The handle check: null, all-ones, stale, never-a-record and wrong-magic
// handles fail before anything is read, written or sent.
#include <cstring>

#include "fixture.h"

namespace ostrel_test {
namespace {

class HandleCheckTest : public InstrumentTest {};

TEST_F(HandleCheckTest, NullAndAllOnesFail) {
    for (VNADeviceHelper* handle : {static_cast<VNADeviceHelper*>(nullptr), all_ones_handle()}) {
        EXPECT_EQ(OstrelClose(handle), OSTREL_BAD_HANDLE);
        EXPECT_EQ(OstrelStatus(handle, 0, 0), OSTREL_BAD_HANDLE);
    }
}

// Run under AddressSanitizer, this also proves that the check reads nothing
// behind a handle that was closed.
TEST_F(HandleCheckTest, ClosedHandleFailsWithoutTouchingItsMemory) {
    VNADeviceHelper* handle = open();
    forget(handle);
    ASSERT_EQ(OstrelClose(handle), OSTREL_OK);
    EXPECT_EQ(OstrelClose(handle), OSTREL_BAD_HANDLE);
    EXPECT_EQ(OstrelStatus(handle, 0, 0), OSTREL_BAD_HANDLE);
}

TEST_F(HandleCheckTest, MemoryThatWasNeverARecordFails) {
    alignas(VNADeviceHelper) unsigned char storage[sizeof(VNADeviceHelper)];
    std::memset(storage, 0, sizeof storage);
    storage[0] = 0x6B;  // even a matching magic does not make a record live
    storage[1] = 0x5A;
    VNADeviceHelper* fake = reinterpret_cast<VNADeviceHelper*>(storage);
    EXPECT_EQ(OstrelStatus(fake, 0, 0), OSTREL_BAD_HANDLE);
    EXPECT_EQ(OstrelClose(fake), OSTREL_BAD_HANDLE);
}

TEST_F(HandleCheckTest, WrongMagicFailsAndTouchesNothing) {
    VNADeviceHelper* handle = open();
    handle->magic = 0x5A6C;
    device(handle).scriptRead(data_reply(1));
    EXPECT_EQ(OstrelStatus(handle, 0, 0), OSTREL_BAD_HANDLE);
    EXPECT_EQ(OstrelClose(handle), OSTREL_BAD_HANDLE);
    EXPECT_EQ(device(handle).readCalls, 0);
    EXPECT_EQ(device(handle).stateCalls, 1);  // the open's only
    EXPECT_EQ(handle->replyValid, 0);
    handle->magic = kHandleMagic;
}

}  // namespace
}  // namespace ostrel_test
