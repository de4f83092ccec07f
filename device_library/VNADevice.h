/*
 * The USB device library's interface, as this library uses it.
 *
 * The instrument is reached only through the class VNADevice of the device
 * library (VNADLL.dll on Windows). This header declares what the library
 * calls and what it relies on; the device library itself is closed, and the
 * simulated instrument and the test device of this project implement the same
 * declarations.
 *
 * Contract:
 *   VNADevice()     runs on storage of VNA_DEVICE_STORAGE_BYTES bytes that the
 *                   instrument record allocates; it opens nothing the caller
 *                   can see: usability is asked with get_State.
 *   ~VNADevice()    runs before the record releases that storage.
 *   get_State()     1: open and usable; any other value: not usable.
 *   Read(buffer)    true: one reply frame (255 bytes) stands in buffer;
 *                   false: nothing was received.
 *   Write(buf, n)   sends bytes 0..n-1 of buf (n is 15 for a command frame,
 *                   6 for the attenuator frame); true: sent, false: failed.
 * Read and Write are called only between construction and destruction, from
 * the thread of the library call that needs them.
 *
 * The buffer types are plain byte arrays: every multi-byte field in a frame is
 * placed byte by byte, so the host's byte order never matters.
 */
#ifndef OSTREL_VNADEVICE_H
#define OSTREL_VNADEVICE_H

/* Member functions of VNADevice use the stdcall convention on 32-bit Windows
 * (`this` passed first on the stack); elsewhere the platform's default. */
#if defined(_WIN32) && defined(__i386__)
#define VNA_DEVICE_CALL __stdcall
#elif defined(_WIN32) && defined(_M_IX86)
#define VNA_DEVICE_CALL __stdcall
#else
#define VNA_DEVICE_CALL
#endif

#define VNA_TXBUFFER_BYTES 15
#define VNA_RXBUFFER_BYTES 255

/* The transmit buffer: one command frame (15 bytes) or attenuator frame (6). */
typedef union _VNA_TXBUFFER {
    unsigned char bytes[VNA_TXBUFFER_BYTES];
} _VNA_TXBUFFER;

/* The receive buffer: one reply frame. */
typedef struct _VNA_RXBUFFER {
    unsigned char bytes[VNA_RXBUFFER_BYTES];
} _VNA_RXBUFFER;

/* Storage the instrument record reserves for one VNADevice object: 64 KiB.
 * The device library's object layout is not published; device_library/
 * README.md explains the size. It is allocated once per open instrument, so
 * its size costs nothing in use. */
#define VNA_DEVICE_STORAGE_BYTES 65536

#ifdef __cplusplus
class VNADevice {
public:
    VNADevice();
    ~VNADevice();
    VNADevice(const VNADevice&) = delete;
    VNADevice& operator=(const VNADevice&) = delete;

    int VNA_DEVICE_CALL get_State();
    bool VNA_DEVICE_CALL Read(_VNA_RXBUFFER* buffer);
    bool VNA_DEVICE_CALL Write(_VNA_TXBUFFER* buffer, int length);

    /* The implementation's own state lives here (placement construction by
     * the implementation); the library never looks inside. The block comes
     * from operator new, which guarantees 8-byte alignment on every
     * platform the library builds for, so no more is promised here. */
    alignas(8) unsigned char storage[VNA_DEVICE_STORAGE_BYTES];
};
#else
typedef struct VNADevice VNADevice;
#endif

#endif /* OSTREL_VNADEVICE_H */
