"""Ostrel from Python: the instrument, its measurements and NumPy arrays.

    import ostrel

    with ostrel.Instrument() as vna:
        result = vna.sweep(1e6, 30e6, 401)
    print(result.markers())

`ostrel.lowlevel` is the library's C interface one to one; this module is
the high-level interface over it.
"""

from . import lowlevel
from .errors import (BadHandleError, BadMappingError, BadSelectorError, DeviceError,
                     NotOpenedError, NotReadyError, OstrelError, SweepInterrupted)
from .instrument import AdcReading, Instrument, Reading
from .lowlevel import Result

__version__ = "3.0.1"

__all__ = [
    "AdcReading", "BadHandleError", "BadMappingError", "BadSelectorError", "DeviceError",
    "Instrument", "NotOpenedError", "NotReadyError", "OstrelError", "Reading", "Result",
    "SweepInterrupted", "library_version", "lowlevel",
]


def library_version() -> int:
    """What the loaded library's OstrelVersion answers (301 for 3.0.1)."""
    return lowlevel.OstrelVersion()
