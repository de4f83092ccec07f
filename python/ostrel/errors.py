"""Exceptions for the library's result codes.

Every result code other than 0 that a call of the high-level interface meets
is raised as a subclass of ``OstrelError`` carrying the code, its name and
the C function that answered it.
"""

from __future__ import annotations

from typing import Any, Dict, Optional, Type

from .lowlevel import Result


class OstrelError(Exception):
    """A library call answered a result code other than 0.

    Attributes:
        code: the result code the call returned.
        name: the code's name (``"DEVICE_ERROR"``; ``"UNKNOWN"`` for a code
            the library does not document).
        call: the C function that returned it, e.g. ``"OstrelResetDDS"``.
        result: for a sweep, the points measured before the failure
            (a ``SweepResult``), otherwise ``None``.
    """

    def __init__(self, code: int, call: str, detail: str = "") -> None:
        self.code = int(code)
        try:
            self.name = Result(self.code).name
        except ValueError:
            self.name = "UNKNOWN"
        self.call = call
        self.detail = detail
        self.result: Optional[Any] = None
        message = f"{call} returned {self.code} ({self.name})"
        super().__init__(f"{message}: {detail}" if detail else message)


class NotReadyError(OstrelError):
    """1: no reply carrying data yet."""


class DeviceError(OstrelError):
    """2: the device is not usable, a send or a read failed, or a time-out passed."""


class BadHandleError(OstrelError):
    """-1: the handle was refused (for instance, the instrument is closed)."""


class NotOpenedError(OstrelError):
    """103: OstrelOpen could not open an instrument."""


class BadMappingError(OstrelError):
    """200: a control-signal mapping other than 0."""


class BadSelectorError(OstrelError):
    """300: an ADC selector outside 0..3, or a reply lacking the second word."""


_BY_CODE: Dict[int, Type[OstrelError]] = {
    Result.NOT_READY: NotReadyError,
    Result.DEVICE_ERROR: DeviceError,
    Result.BAD_HANDLE: BadHandleError,
    Result.NOT_OPENED: NotOpenedError,
    Result.BAD_MAPPING: BadMappingError,
    Result.BAD_SELECTOR: BadSelectorError,
}


def error_for(code: int, call: str, detail: str = "") -> OstrelError:
    """The exception that stands for `code` returned by `call`."""
    return _BY_CODE.get(int(code), OstrelError)(code, call, detail)


def check(code: int, call: str) -> None:
    """Raises the exception for `code` unless it is 0."""
    if code != Result.OK:
        raise error_for(code, call)


class CalibrationWarning(UserWarning):
    """A calibration standard does not look like such a standard can (a thru
    far below 0 dB, an open or short that hardly reflects, a load not well
    below them, an open and a short that are not opposite). The standard is
    still stored and used: a real fixture may be odd. The message names the
    frequencies."""


class SweepInterrupted(KeyboardInterrupt):
    """A sweep was interrupted (Ctrl-C). ``result`` holds the points measured
    before the interruption; the instrument stays open and usable.

    It is a KeyboardInterrupt, so code that handles those handles it too."""

    def __init__(self, result: Any) -> None:
        super().__init__(f"sweep interrupted after {len(result)} points")
        self.result = result
