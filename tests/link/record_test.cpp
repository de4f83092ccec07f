// The instrument record: its layout, what construction and destruction do,
// and records that a client constructs itself.
#include <cstddef>
#include <cstring>

#include "fixture.h"

namespace ostrel_test {
namespace {

// The field order and widths are the interface; on 32-bit builds the
// library itself asserts the exact offsets.
TEST(RecordLayout, FieldsInOrderWithTheirWidths) {
    EXPECT_EQ(offsetof(VNADeviceHelper, magic), 0u);
    EXPECT_EQ(offsetof(VNADeviceHelper, device), sizeof(void*));
    EXPECT_EQ(offsetof(VNADeviceHelper, replyValid), 2 * sizeof(void*));
    EXPECT_EQ(offsetof(VNADeviceHelper, reply), offsetof(VNADeviceHelper, replyValid) + 1);
    EXPECT_EQ(offsetof(VNADeviceHelper, cfpMode), offsetof(VNADeviceHelper, reply) + 255);
    EXPECT_EQ(offsetof(VNADeviceHelper, ddsFrame), offsetof(VNADeviceHelper, cfpMode) + 1);
    EXPECT_EQ(offsetof(VNADeviceHelper, ddsSynced), offsetof(VNADeviceHelper, ddsFrame) + 15);
    EXPECT_EQ(offsetof(VNADeviceHelper, adcSpeed) % 4, 0u);
    EXPECT_LT(sizeof(VNADeviceHelper) - offsetof(VNADeviceHelper, adcSpeed), 8 + alignof(VNADeviceHelper));
    if (sizeof(void*) == 4) {
        EXPECT_EQ(sizeof(VNADeviceHelper), 292u);
    }
    // So is the magic, which callers' own records carry too.
    EXPECT_EQ(kHandleMagic, 0x5A6Bu);
}

class RecordTest : public InstrumentTest {};

TEST_F(RecordTest, ConstructionSetsEveryField) {
    alignas(VNADeviceHelper) unsigned char storage[sizeof(VNADeviceHelper)];
    std::memset(storage, 0xA5, sizeof storage);
    VNADeviceHelper* record = new (storage) VNADeviceHelper();

    EXPECT_EQ(record->magic, kHandleMagic);
    ASSERT_NE(record->device, nullptr);
    EXPECT_EQ(record->replyValid, 0);
    EXPECT_EQ(record->cfpMode, 1);
    EXPECT_EQ(record->ddsSynced, 0);
    EXPECT_EQ(record->adcSpeed[0], 0);
    EXPECT_EQ(record->adcSpeed[1], 0);
    for (unsigned char byte : record->reply.bytes) EXPECT_EQ(byte, 0);
    for (unsigned char byte : record->ddsFrame.bytes) EXPECT_EQ(byte, 0);
    // Construction asks nothing of the device.
    EXPECT_EQ(device(record).stateCalls, 0);
    EXPECT_EQ(live_test_devices(), 1);

    record->~VNADeviceHelper();
    EXPECT_EQ(record->magic, 0u);
    EXPECT_EQ(live_test_devices(), 0);
}

TEST_F(RecordTest, ClientConstructedRecordServesAsHandleButIsNotClosedByTheLibrary) {
    alignas(VNADeviceHelper) unsigned char storage[sizeof(VNADeviceHelper)];
    VNADeviceHelper* record = new (storage) VNADeviceHelper();
    device(record).scriptRead(data_reply(0x01020304));

    EXPECT_EQ(OstrelStatus(record, 0, 0), OSTREL_OK);
    EXPECT_EQ(record->replyValid, 1);
    // Its storage is the caller's: OstrelClose must not free it.
    EXPECT_EQ(OstrelClose(record), OSTREL_BAD_HANDLE);
    EXPECT_EQ(record->magic, kHandleMagic);
    EXPECT_EQ(live_test_devices(), 1);

    record->~VNADeviceHelper();
    EXPECT_EQ(live_test_devices(), 0);
    // Destroyed in place, it fails the handle check.
    EXPECT_EQ(OstrelStatus(record, 0, 0), OSTREL_BAD_HANDLE);
}

// What the device's destructor sees of its record: the magic already
// cleared, and a record that no longer passes the handle check, for a
// record OstrelOpen made and for one of the caller's own.
struct SeenByDestructor {
    VNADeviceHelper* record = nullptr;
    std::uint32_t magic = 0x12345678;
    std::int32_t status = 12345;
    bool ran = false;
};

void look_at_record(TestDevice&, void* context) {
    SeenByDestructor& seen = *static_cast<SeenByDestructor*>(context);
    seen.magic = seen.record->magic;
    seen.status = OstrelStatus(seen.record, 0, 0);
    seen.ran = true;
}

TEST_F(RecordTest, DestructorEndsTheHandleBeforeTheDeviceIsDestroyed) {
    SeenByDestructor seen;
    next_device_settings().onDestroy = look_at_record;
    next_device_settings().hookContext = &seen;

    seen.record = open();
    forget(seen.record);
    ASSERT_EQ(OstrelClose(seen.record), OSTREL_OK);
    EXPECT_TRUE(seen.ran);
    EXPECT_EQ(seen.magic, 0u);
    EXPECT_EQ(seen.status, OSTREL_BAD_HANDLE);

    seen = SeenByDestructor();
    alignas(VNADeviceHelper) unsigned char storage[sizeof(VNADeviceHelper)];
    seen.record = new (storage) VNADeviceHelper();
    seen.record->~VNADeviceHelper();
    EXPECT_TRUE(seen.ran);
    EXPECT_EQ(seen.magic, 0u);
    EXPECT_EQ(seen.status, OSTREL_BAD_HANDLE);
}

// The device object may take every byte the record reserved for it: the
// test device fills them all, which the sanitizers check, and nothing the
// library does writes into them.
TEST_F(RecordTest, DeviceObjectHasItsWholeStorage) {
    EXPECT_GE(sizeof(VNADevice), 65536u);
    VNADeviceHelper* handle = open();
    device(handle).scriptRead(data_reply(0x01020304));
    EXPECT_EQ(OstrelStatus(handle, 0, 0), OSTREL_OK);
    EXPECT_EQ(OstrelSetDDS(handle, 1, 2, 0, 3, 4, 0, nullptr), OSTREL_OK);
    EXPECT_TRUE(device_storage_intact(handle->device));
}

}  // namespace
}  // namespace ostrel_test
