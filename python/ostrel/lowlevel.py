"""The library's C interface, one to one, through ctypes.

Every one of the library's functions is an attribute of this module under
its C name, with the exact argument and result types of ``ostrel.h``, so a
wrong argument type raises ``ctypes.ArgumentError`` here instead of reaching
the library. Out-parameters are ``ctypes`` pointers::

    from ostrel import lowlevel as ll
    error = ctypes.c_int32()
    handle = ll.OstrelOpen(0, 0, 0, ctypes.byref(error))
    if handle:
        ll.OstrelClose(handle)

A null handle is ``None`` (or a null ``HANDLE``); the result codes are
``Result``; ``TIMESTAMP_SPECIAL`` is the all-ones pointer value that
``OstrelSetDDS``, ``OstrelDDSFQ_UD`` and ``OstrelGetADCResult`` give a
meaning of their own (also named ``BUILD_ONLY`` and ``NO_RESTART``).
"""

from __future__ import annotations

import ctypes
import enum
from ctypes import POINTER, c_int32, c_uint8, c_uint32, c_void_p
from typing import Dict, List, Optional, Tuple

from . import _native


class Result(enum.IntEnum):
    """The library's result codes."""

    OK = 0
    NOT_READY = 1
    DEVICE_ERROR = 2
    BAD_HANDLE = -1
    NOT_OPENED = 103
    BAD_MAPPING = 200
    BAD_SELECTOR = 300


#: What OstrelVersion answers for the library this module was written for
#: (100 * major + 10 * minor + patch).
VERSION = 301

#: ADC selectors.
ADC_FIRST = 0
ADC_SECOND = 2
ADC_BOTH = 3

TX_BUFFER_BYTES = 15
RX_BUFFER_BYTES = 255


class VNADeviceHelper(ctypes.Structure):
    """The instrument record: one per open instrument; a handle points to
    one. Its layout is part of the interface. Treat the fields as read-only."""

    _fields_ = [
        ("magic", c_uint32),                      # 0x5A6B while the record is live
        ("device", c_void_p),                     # the instrument's connection
        ("replyValid", c_uint8),                  # 1 while `reply` holds a data reply
        ("reply", c_uint8 * RX_BUFFER_BYTES),     # the held reply frame
        ("cfpMode", c_uint8),                     # 1: DDS load command 0x40; 0: 0xC0
        ("ddsFrame", c_uint8 * TX_BUFFER_BYTES),  # the last DDS load or reset frame
        ("ddsSynced", c_uint8),                   # 1 once a reset sequence finished
        ("adcSpeed", c_int32 * 2),                # speed codes of the two ADCs
    ]


#: The handle type: a pointer to the record (``None`` is null).
HANDLE = POINTER(VNADeviceHelper)

#: The magic value of a live record.
RECORD_MAGIC = 0x5A6B

_u32p = POINTER(c_uint32)
_i32p = POINTER(c_int32)

#: The all-ones pointer value, as an integer.
TIMESTAMP_SPECIAL_VALUE = (1 << (8 * ctypes.sizeof(c_void_p))) - 1
#: The all-ones pointer value, ready to pass as a time-stamp argument.
TIMESTAMP_SPECIAL = ctypes.cast(c_void_p(TIMESTAMP_SPECIAL_VALUE), _u32p)
#: Its names by what it means: build the DDS frame without sending it
#: (OstrelSetDDS, OstrelDDSFQ_UD), start no next conversion (OstrelGetADCResult).
BUILD_ONLY = TIMESTAMP_SPECIAL
NO_RESTART = TIMESTAMP_SPECIAL

# name: (result type, argument types), in the order of the export list.
PROTOTYPES: Dict[str, Tuple[Optional[type], List[type]]] = {
    "OstrelADCResultToCounts": (c_int32, [c_uint32, c_uint32, _i32p]),
    "OstrelADCResultTouVolts": (c_int32, [c_uint32, c_uint32, _i32p]),
    "OstrelClose": (c_int32, [HANDLE]),
    "OstrelDDSFQ_UD": (c_int32, [HANDLE, _u32p]),
    "OstrelDDSPowerDown": (c_int32, [HANDLE]),
    "OstrelFreqToTW": (c_uint32, [c_uint32, c_uint32]),
    "OstrelGetADCControlSignalMapping": (c_int32, [HANDLE, _i32p]),
    "OstrelGetADCResult": (c_int32, [HANDLE, c_uint32, _u32p, c_int32, _i32p, c_uint32,
                                     c_uint32, _u32p, c_int32, _u32p]),
    "OstrelGetADCSpeed": (c_int32, [HANDLE, _i32p, c_int32]),
    "OstrelGetAttenControlSignalMapping": (c_int32, [HANDLE, _i32p]),
    "OstrelGetDDSCFP": (c_int32, [HANDLE, _i32p]),
    "OstrelGetDDSControlSignalMapping": (c_int32, [HANDLE, _i32p]),
    "OstrelGetDDSSync": (c_int32, [HANDLE, _i32p]),
    "OstrelGetTestSetSwControlSignalMapping": (c_int32, [HANDLE, _i32p]),
    "OstrelGetnsPerOut": (c_int32, [HANDLE]),
    "OstrelGetusTickCount": (c_uint32, []),
    "OstrelGetusTickCountResolution": (c_uint32, []),
    "OstrelIdleDDSPowerDown": (c_int32, [HANDLE, c_uint32, c_uint32, c_uint32]),
    "OstrelModifyCtrlPort": (c_int32, [HANDLE, c_uint32, c_uint32, c_uint32]),
    "OstrelModifyOutPort": (c_int32, [HANDLE, c_uint32, c_uint32, c_uint32]),
    "OstrelOpen": (HANDLE, [c_uint32, c_uint32, c_uint32, _i32p]),
    "OstrelRFVectorFromDetectorMeasurements": (None, [c_uint32] * 6),
    "OstrelRaiseADCnCS": (c_int32, [HANDLE, c_uint32, c_uint32, _u32p, c_int32]),
    "OstrelReadStatusPort": (c_int32, [HANDLE]),
    "OstrelResetDDS": (c_int32, [HANDLE]),
    "OstrelSetADCControlSignalMapping": (c_int32, [HANDLE, c_uint32]),
    "OstrelSetADCSpeed": (c_int32, [HANDLE, c_int32, c_int32]),
    "OstrelSetAtten": (c_int32, [HANDLE, c_int32]),
    "OstrelSetAttenControlSignalMapping": (c_int32, [HANDLE, c_uint32]),
    "OstrelSetDDS": (c_int32, [HANDLE, c_uint32, c_int32, c_int32, c_uint32, c_int32,
                               c_int32, _u32p]),
    "OstrelSetDDSCFP": (c_int32, [HANDLE, c_int32]),
    "OstrelSetDDSControlSignalMapping": (c_int32, [HANDLE, c_uint32]),
    "OstrelSetPredefinedControlSignalMapping": (c_int32, [HANDLE, c_int32]),
    "OstrelSetTestSetSw": (c_int32, [HANDLE, c_uint32]),
    "OstrelSetTestSetSwControlSignalMapping": (c_int32, [HANDLE, c_uint32]),
    "OstrelStartADC": (c_int32, [HANDLE, c_uint32, c_uint32, c_uint32, _u32p, c_int32]),
    "OstrelStatus": (c_int32, [HANDLE, c_uint32, c_uint32]),
    "OstrelTWToFreq": (c_uint32, [c_uint32, c_uint32]),
    "OstrelVersion": (c_int32, []),
}

#: Where the library was loaded from.
LIBRARY_PATH: str

_library, LIBRARY_PATH = _native.library()


def _declare() -> None:
    for name, (restype, argtypes) in PROTOTYPES.items():
        function = getattr(_library, name)
        function.restype = restype
        function.argtypes = argtypes


_declare()

# The declared functions under their C names (ctypes hands out the same
# function object for a name each time, so these carry the types above).
OstrelADCResultToCounts = _library.OstrelADCResultToCounts
OstrelADCResultTouVolts = _library.OstrelADCResultTouVolts
OstrelClose = _library.OstrelClose
OstrelDDSFQ_UD = _library.OstrelDDSFQ_UD
OstrelDDSPowerDown = _library.OstrelDDSPowerDown
OstrelFreqToTW = _library.OstrelFreqToTW
OstrelGetADCControlSignalMapping = _library.OstrelGetADCControlSignalMapping
OstrelGetADCResult = _library.OstrelGetADCResult
OstrelGetADCSpeed = _library.OstrelGetADCSpeed
OstrelGetAttenControlSignalMapping = _library.OstrelGetAttenControlSignalMapping
OstrelGetDDSCFP = _library.OstrelGetDDSCFP
OstrelGetDDSControlSignalMapping = _library.OstrelGetDDSControlSignalMapping
OstrelGetDDSSync = _library.OstrelGetDDSSync
OstrelGetTestSetSwControlSignalMapping = _library.OstrelGetTestSetSwControlSignalMapping
OstrelGetnsPerOut = _library.OstrelGetnsPerOut
OstrelGetusTickCount = _library.OstrelGetusTickCount
OstrelGetusTickCountResolution = _library.OstrelGetusTickCountResolution
OstrelIdleDDSPowerDown = _library.OstrelIdleDDSPowerDown
OstrelModifyCtrlPort = _library.OstrelModifyCtrlPort
OstrelModifyOutPort = _library.OstrelModifyOutPort
OstrelOpen = _library.OstrelOpen
OstrelRFVectorFromDetectorMeasurements = _library.OstrelRFVectorFromDetectorMeasurements
OstrelRaiseADCnCS = _library.OstrelRaiseADCnCS
OstrelReadStatusPort = _library.OstrelReadStatusPort
OstrelResetDDS = _library.OstrelResetDDS
OstrelSetADCControlSignalMapping = _library.OstrelSetADCControlSignalMapping
OstrelSetADCSpeed = _library.OstrelSetADCSpeed
OstrelSetAtten = _library.OstrelSetAtten
OstrelSetAttenControlSignalMapping = _library.OstrelSetAttenControlSignalMapping
OstrelSetDDS = _library.OstrelSetDDS
OstrelSetDDSCFP = _library.OstrelSetDDSCFP
OstrelSetDDSControlSignalMapping = _library.OstrelSetDDSControlSignalMapping
OstrelSetPredefinedControlSignalMapping = _library.OstrelSetPredefinedControlSignalMapping
OstrelSetTestSetSw = _library.OstrelSetTestSetSw
OstrelSetTestSetSwControlSignalMapping = _library.OstrelSetTestSetSwControlSignalMapping
OstrelStartADC = _library.OstrelStartADC
OstrelStatus = _library.OstrelStatus
OstrelTWToFreq = _library.OstrelTWToFreq
OstrelVersion = _library.OstrelVersion
