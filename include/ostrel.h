/*
 * Ostrel: access to a USB vector network analyser (two DDS synthesisers, two
 * 24-bit ADCs, a step attenuator) through its device library.
 *
 * How errors are reported
 * -----------------------
 * Every function that acts on an instrument returns a signed 32-bit result
 * code and nothing else reports a failure: the library writes no log and
 * shows no message.
 *
 *    OSTREL_OK               0    success
 *    OSTREL_NOT_READY        1    OstrelStatus with a zero time-out found no
 *                                 reply carrying data
 *    OSTREL_DEVICE_ERROR     2    the device is not usable, a send or a read
 *                                 failed, or a time-out passed
 *    OSTREL_BAD_HANDLE      -1    the handle is null, -1, not a live record
 *                                 (never opened, or already closed) or a
 *                                 record with a wrong magic; nothing was
 *                                 read, written or sent
 *    OSTREL_NOT_OPENED     103    stored through OstrelOpen's errorCode
 *    OSTREL_BAD_MAPPING    200    OstrelSetPredefinedControlSignalMapping
 *                                 given a mapping other than 0
 *    OSTREL_BAD_SELECTOR   300    an ADC selector outside 0..3, or both
 *                                 result words asked for while the reply
 *                                 carries fewer than two
 *
 * Instrument functions check the handle first, give up at the first failed
 * device call and retry nothing. Null out-pointers are never written.
 *
 * Handles and how many
 * --------------------
 * A handle is the address of a live record. There is no fixed limit on open
 * instruments or on records a caller constructs: memory is the only limit.
 * The records OstrelOpen makes come from storage of the library's own, 256
 * of them in static storage and more in blocks that OstrelOpen allocates
 * when all of those are open (each twice the one before, kept for later
 * opens); when even that fails, OstrelOpen answers 103. A closed handle
 * answers -1 until a later OstrelOpen reuses its record (the longest-closed
 * first), and then reaches the new one: a closed handle is not to be used
 * again. A record a caller constructs through the exported constructor joins
 * a set of such records that grows inside the constructor; should the
 * process be out of memory just then, the record is no handle and every
 * function answers -1 for it, as for a destroyed record. Checking a handle
 * costs the same however many records the process has opened and closed
 * before.
 *
 * Calling convention
 * ------------------
 * OSTREL_CALL is __stdcall on 32-bit Windows, where the library is a drop-in
 * Ostrel.dll exporting decorated names (_OstrelOpen@16); elsewhere it is the
 * platform's default convention and the names are plain. Every argument is
 * 32 bits wide on 32-bit Windows.
 *
 * Threads
 * -------
 * Calls on one handle must not overlap (OstrelClose included); the caller
 * serialises them. Different handles share nothing and may be used from
 * different threads at once. The clock, version, conversion and inert
 * functions may be called from any thread at any time.
 *
 * Time stamps are readings of a microsecond clock that wraps modulo 2^32.
 * The pointer value with all bits set, passed as a timeStamp, has a meaning
 * of its own: OSTREL_BUILD_ONLY to OstrelSetDDS and OstrelDDSFQ_UD,
 * OSTREL_NO_RESTART to OstrelGetADCResult; the start functions take it like
 * null.
 */
#ifndef OSTREL_H
#define OSTREL_H

#include <stdint.h>

#include "VNADevice.h"

#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#define OSTREL_CALL __stdcall
#else
#define OSTREL_CALL
#endif

#if defined(_WIN32)
#define OSTREL_API
#elif defined(__GNUC__)
#define OSTREL_API __attribute__((visibility("default")))
#else
#define OSTREL_API
#endif

#define OSTREL_OK 0
#define OSTREL_NOT_READY 1
#define OSTREL_DEVICE_ERROR 2
#define OSTREL_BAD_HANDLE (-1)
#define OSTREL_NOT_OPENED 103
#define OSTREL_BAD_MAPPING 200
#define OSTREL_BAD_SELECTOR 300

/* The version OstrelVersion answers. */
#define OSTREL_VERSION 301

/* ADC selectors. */
#define OSTREL_ADC_FIRST 0
#define OSTREL_ADC_SECOND 2
#define OSTREL_ADC_BOTH 3

/* The all-ones pointer value with a meaning of its own as a timeStamp, and
 * its two names by what it means: build the DDS frame without sending it,
 * and take the ADC result without starting the next conversion. */
#ifdef __cplusplus
#define OSTREL_TIMESTAMP_SPECIAL (reinterpret_cast<uint32_t*>(~static_cast<uintptr_t>(0)))
#else
#define OSTREL_TIMESTAMP_SPECIAL ((uint32_t*)~(uintptr_t)0)
#endif
#define OSTREL_BUILD_ONLY OSTREL_TIMESTAMP_SPECIAL
#define OSTREL_NO_RESTART OSTREL_TIMESTAMP_SPECIAL

/*
 * The instrument record: one per open instrument; its address is the
 * instrument handle. Callers may construct one themselves through the
 * exported constructor, so its layout and size are part of the interface
 * (on 32-bit builds: 292 bytes). Treat the fields as read-only.
 */
#ifdef __cplusplus
struct OSTREL_API VNADeviceHelper {
    VNADeviceHelper();
    ~VNADeviceHelper();
    VNADeviceHelper(const VNADeviceHelper&) = delete;
    VNADeviceHelper& operator=(const VNADeviceHelper&) = delete;
#else
typedef struct VNADeviceHelper VNADeviceHelper;
struct VNADeviceHelper {
#endif
    uint32_t magic;          /* 0x5A6B while the record is live */
    VNADevice* device;       /* the instrument's connection, owned */
    uint8_t replyValid;      /* 1 while reply holds an untaken data reply */
    _VNA_RXBUFFER reply;     /* the held reply frame */
    uint8_t cfpMode;         /* 1: DDS load command 0x40; 0: 0xC0 */
    _VNA_TXBUFFER ddsFrame;  /* the last DDS load or reset frame built */
    uint8_t ddsSynced;       /* 1 once a reset sequence sent its last frame */
    int32_t adcSpeed[2];     /* speed codes of the first and second ADC */
};

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Handle and version ------------------------------------------------ */

/* Opens an instrument. The first three arguments are not read. Stores
 * OSTREL_OK (opened) or OSTREL_NOT_OPENED (not opened) through errorCode
 * when it is not null. Returns the instrument handle, or null. Sends
 * nothing. */
OSTREL_API VNADeviceHelper* OSTREL_CALL OstrelOpen(uint32_t reserved1, uint32_t reserved2,
                                                   uint32_t reserved3, int32_t* errorCode);

/* Closes a handle from OstrelOpen and releases its record. Returns
 * OSTREL_OK, or OSTREL_BAD_HANDLE for a bad handle or a record the caller
 * constructed itself. */
OSTREL_API int32_t OSTREL_CALL OstrelClose(VNADeviceHelper* handle);

/* Returns the library's version, OSTREL_VERSION (301). */
OSTREL_API int32_t OSTREL_CALL OstrelVersion(void);

/* ---- Clock --------------------------------------------------------------- */

/* Returns the microsecond clock: an unsigned count that wraps modulo 2^32. */
OSTREL_API uint32_t OSTREL_CALL OstrelGetusTickCount(void);

/* Computes afresh, stores and returns the clock's divisor: performance
 * counter ticks per microsecond (at least 1; 1000 without a counter). */
OSTREL_API uint32_t OSTREL_CALL OstrelGetusTickCountResolution(void);

/* ---- Status -------------------------------------------------------------- */

/* Polls for a reply carrying ADC data and holds it for OstrelGetADCResult.
 * timeout is in microseconds; the third argument is not read. Returns
 * OSTREL_OK: a reply is held (one already held answers at once, without the
 * device); OSTREL_NOT_READY: timeout 0 and no data yet; OSTREL_DEVICE_ERROR:
 * device not usable, a read failed or the time-out passed;
 * OSTREL_BAD_HANDLE. */
OSTREL_API int32_t OSTREL_CALL OstrelStatus(VNADeviceHelper* handle, uint32_t timeout,
                                            uint32_t reserved);

/* ---- DDS loading and flags ----------------------------------------------- */

/* Builds the DDS load frame for both synthesisers (phase: low 5 bits;
 * power-down: non-zero sets it) and sends it. timeStamp: null, the address
 * that receives the clock reading after a successful send, or
 * OSTREL_BUILD_ONLY to build without sending. Returns OSTREL_OK;
 * OSTREL_DEVICE_ERROR: the send failed (the frame is kept);
 * OSTREL_BAD_HANDLE. */
OSTREL_API int32_t OSTREL_CALL OstrelSetDDS(VNADeviceHelper* handle, uint32_t firstTuningWord,
                                            int32_t firstPhase, int32_t firstPowerDown,
                                            uint32_t secondTuningWord, int32_t secondPhase,
                                            int32_t secondPowerDown, uint32_t* timeStamp);

/* Sends the kept DDS frame unchanged and writes the clock reading after the
 * send through timeStamp (if not null). OSTREL_BUILD_ONLY does nothing.
 * Returns OSTREL_OK; OSTREL_DEVICE_ERROR: the send failed, or no frame was
 * built yet (nothing sent, no time stamp); OSTREL_BAD_HANDLE. */
OSTREL_API int32_t OSTREL_CALL OstrelDDSFQ_UD(VNADeviceHelper* handle, uint32_t* timeStamp);

/* Sets cfpMode (non-zero: 1), which picks the command byte of the next DDS
 * load frame. Sends nothing. Returns OSTREL_OK or OSTREL_BAD_HANDLE. */
OSTREL_API int32_t OSTREL_CALL OstrelSetDDSCFP(VNADeviceHelper* handle, int32_t cfp);

/* Writes cfpMode (0 or 1) through cfp if not null. Returns OSTREL_OK or
 * OSTREL_BAD_HANDLE. */
OSTREL_API int32_t OSTREL_CALL OstrelGetDDSCFP(VNADeviceHelper* handle, int32_t* cfp);

/* Writes the sync flag (1 once a reset sequence has sent its last frame)
 * through synced if not null. Returns OSTREL_OK or OSTREL_BAD_HANDLE. */
OSTREL_API int32_t OSTREL_CALL OstrelGetDDSSync(VNADeviceHelper* handle, int32_t* synced);

/* ---- DDS reset ----------------------------------------------------------- */

/* Sends the three reset frames, sets the sync flag and reads four replies.
 * Returns OSTREL_OK; OSTREL_DEVICE_ERROR: a send or read failed (the
 * sequence stopped there); OSTREL_BAD_HANDLE. */
OSTREL_API int32_t OSTREL_CALL OstrelResetDDS(VNADeviceHelper* handle);

/* ---- Tuning-word arithmetic ---------------------------------------------- */

/* floor(frequency * 2^32 / referenceClock) modulo 2^32; 0 for a zero clock. */
OSTREL_API uint32_t OSTREL_CALL OstrelFreqToTW(uint32_t referenceClock, uint32_t frequency);

/* floor(tuningWord * referenceClock / 2^32). */
OSTREL_API uint32_t OSTREL_CALL OstrelTWToFreq(uint32_t referenceClock, uint32_t tuningWord);

/* ---- ADC speeds and conversion start ------------------------------------- */

/* Keeps a speed code (low 5 bits reach the instrument) for selector
 * OSTREL_ADC_FIRST or 1 (first ADC), OSTREL_ADC_SECOND or OSTREL_ADC_BOTH.
 * Sends nothing. Returns OSTREL_OK; OSTREL_BAD_SELECTOR: a selector outside
 * 0..3; OSTREL_BAD_HANDLE. */
OSTREL_API int32_t OSTREL_CALL OstrelSetADCSpeed(VNADeviceHelper* handle, int32_t speed,
                                                 int32_t selector);

/* Writes the kept speed code of the selected ADC (the first ADC's for
 * OSTREL_ADC_BOTH) through speed if not null. Returns OSTREL_OK,
 * OSTREL_BAD_SELECTOR or OSTREL_BAD_HANDLE. */
OSTREL_API int32_t OSTREL_CALL OstrelGetADCSpeed(VNADeviceHelper* handle, int32_t* speed,
                                                 int32_t selector);

/* Starts a conversion after delay microseconds of settling (10 us steps up
 * to 1000, whole milliseconds above, at most 255 ms). After a successful
 * send it gives up any held reply and writes the clock reading through
 * timeStamp (null or all-ones: none). The reserved arguments are not read.
 * Returns OSTREL_OK; OSTREL_DEVICE_ERROR: the send failed (nothing else
 * changed); OSTREL_BAD_SELECTOR (nothing sent); OSTREL_BAD_HANDLE. */
OSTREL_API int32_t OSTREL_CALL OstrelStartADC(VNADeviceHelper* handle, uint32_t reserved1,
                                              uint32_t delay, uint32_t reserved2,
                                              uint32_t* timeStamp, int32_t selector);

/* Sends the same frame as OstrelStartADC, but writes the time stamp before
 * the send (also when the send then fails) and keeps a held reply held.
 * Returns OSTREL_OK, OSTREL_DEVICE_ERROR (send failed),
 * OSTREL_BAD_SELECTOR or OSTREL_BAD_HANDLE. */
OSTREL_API int32_t OSTREL_CALL OstrelRaiseADCnCS(VNADeviceHelper* handle, uint32_t reserved,
                                                 uint32_t delay, uint32_t* timeStamp,
                                                 int32_t selector);

/* ---- ADC results --------------------------------------------------------- */

/* Takes the held reply, or waits up to timeout microseconds for one; writes
 * its first result word (and for OSTREL_ADC_BOTH the second) with only the
 * leading bitWidth bits kept (clamped to 6..32, written through
 * bitWidthUsed); then starts the next conversion with restartDelay and
 * selector unless timeStamp is OSTREL_NO_RESTART. timeStamp receives the
 * moment the wait began and, on success, the moment after the restart.
 * Returns OSTREL_OK (whatever the restart did); OSTREL_DEVICE_ERROR: device
 * not usable, a read failed or the time-out passed; OSTREL_BAD_SELECTOR:
 * OSTREL_ADC_BOTH and a reply with fewer than two words (it stays held);
 * OSTREL_BAD_HANDLE. */
OSTREL_API int32_t OSTREL_CALL OstrelGetADCResult(VNADeviceHelper* handle, uint32_t timeout,
                                                  uint32_t* firstResult, int32_t bitWidth,
                                                  int32_t* bitWidthUsed, uint32_t reserved,
                                                  uint32_t restartDelay, uint32_t* timeStamp,
                                                  int32_t selector, uint32_t* secondResult);

/* ---- Word decoding ------------------------------------------------------- */

/* Decodes a result word into a signed count (-8388608..8388607). Writes the
 * range flag (-1 below, 0 within, +1 above the range) through rangeFlag if
 * not null; out of range the count is 0. The second argument is not read. */
OSTREL_API int32_t OSTREL_CALL OstrelADCResultToCounts(uint32_t resultWord, uint32_t reserved,
                                                       int32_t* rangeFlag);

/* Decodes a result word into microvolts (count * -2500000 / 2^24, rounded
 * toward minus infinity); range flag as OstrelADCResultToCounts. */
OSTREL_API int32_t OSTREL_CALL OstrelADCResultTouVolts(uint32_t resultWord, uint32_t reserved,
                                                       int32_t* rangeFlag);

/* ---- Attenuator ---------------------------------------------------------- */

/* Sets the step attenuator: sends the 6-byte attenuator frame carrying the
 * code attenuation AND 7 (every value is accepted; what each code selects is
 * the instrument's). Keeps nothing in the record, reads no reply, writes no
 * time stamp. Returns OSTREL_OK, OSTREL_DEVICE_ERROR (send failed) or
 * OSTREL_BAD_HANDLE. */
OSTREL_API int32_t OSTREL_CALL OstrelSetAtten(VNADeviceHelper* handle, int32_t attenuation);

/* ---- Inert entry points ---------------------------------------------------
 * These do nothing in this library: no handle check (null, -1 or a closed
 * handle are all fine), no device traffic, no state read or changed and
 * nothing written through any argument, and any thread may call them at any
 * time. Each returns OSTREL_OK (0), but for the three marked otherwise. */

OSTREL_API int32_t OSTREL_CALL OstrelModifyCtrlPort(VNADeviceHelper* handle, uint32_t reserved1,
                                                    uint32_t reserved2, uint32_t reserved3);
OSTREL_API int32_t OSTREL_CALL OstrelModifyOutPort(VNADeviceHelper* handle, uint32_t reserved1,
                                                   uint32_t reserved2, uint32_t reserved3);
OSTREL_API int32_t OSTREL_CALL OstrelIdleDDSPowerDown(VNADeviceHelper* handle, uint32_t reserved1,
                                                      uint32_t reserved2, uint32_t reserved3);
OSTREL_API int32_t OSTREL_CALL OstrelReadStatusPort(VNADeviceHelper* handle);
OSTREL_API int32_t OSTREL_CALL OstrelDDSPowerDown(VNADeviceHelper* handle);
/* Returns 1, not OSTREL_OK. */
OSTREL_API int32_t OSTREL_CALL OstrelGetnsPerOut(VNADeviceHelper* handle);
OSTREL_API int32_t OSTREL_CALL OstrelSetTestSetSw(VNADeviceHelper* handle, uint32_t setting);
OSTREL_API int32_t OSTREL_CALL OstrelSetADCControlSignalMapping(VNADeviceHelper* handle,
                                                                uint32_t mapping);
OSTREL_API int32_t OSTREL_CALL OstrelGetADCControlSignalMapping(VNADeviceHelper* handle,
                                                                int32_t* mapping);
OSTREL_API int32_t OSTREL_CALL OstrelSetAttenControlSignalMapping(VNADeviceHelper* handle,
                                                                  uint32_t mapping);
OSTREL_API int32_t OSTREL_CALL OstrelGetAttenControlSignalMapping(VNADeviceHelper* handle,
                                                                  int32_t* mapping);
OSTREL_API int32_t OSTREL_CALL OstrelSetDDSControlSignalMapping(VNADeviceHelper* handle,
                                                                uint32_t mapping);
OSTREL_API int32_t OSTREL_CALL OstrelGetDDSControlSignalMapping(VNADeviceHelper* handle,
                                                                int32_t* mapping);
OSTREL_API int32_t OSTREL_CALL OstrelSetTestSetSwControlSignalMapping(VNADeviceHelper* handle,
                                                                      uint32_t mapping);
OSTREL_API int32_t OSTREL_CALL OstrelGetTestSetSwControlSignalMapping(VNADeviceHelper* handle,
                                                                      int32_t* mapping);
/* Returns OSTREL_OK for mapping 0, OSTREL_BAD_MAPPING for any other. */
OSTREL_API int32_t OSTREL_CALL OstrelSetPredefinedControlSignalMapping(VNADeviceHelper* handle,
                                                                       int32_t mapping);
/* Does nothing and returns no value. */
OSTREL_API void OSTREL_CALL OstrelRFVectorFromDetectorMeasurements(
    uint32_t reserved1, uint32_t reserved2, uint32_t reserved3, uint32_t reserved4,
    uint32_t reserved5, uint32_t reserved6);

#ifdef __cplusplus
}
#endif

#endif /* OSTREL_H */
