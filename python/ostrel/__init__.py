"""Ostrel from Python: the instrument, its measurements and NumPy arrays.

    import ostrel

    with ostrel.Instrument() as vna:
        result = vna.sweep(1e6, 30e6, 401)
    print(result.markers())

`ostrel.lowlevel` is the library's C interface one to one; this module is
the high-level interface over it.
"""

from . import lowlevel
from .errors import (BadHandleError, BadMappingError, BadSelectorError, CalibrationWarning,
                     DeviceError, NotOpenedError, NotReadyError, OstrelError, SweepInterrupted)
from . import _measure
from ._measure import LayerError
from .instrument import AdcReading, DetectorModel, Instrument, Reading
from .lowlevel import Result
from .sweep import (COLUMN_NAMES, REFLECTION_COLUMN_NAMES, Marker, Markers, ReflectionMarkers,
                    SweepResult)
from .traces import ReferenceTrace, Touchstone, from_skrf, read_reference, read_touchstone

__version__ = "3.0.1"

# Both native libraries are found and checked now, so that a missing or
# wrong one is an ImportError of `import ostrel`, not of the first sweep.
_measure.library()

__all__ = [
    "AdcReading", "BadHandleError", "BadMappingError", "BadSelectorError", "COLUMN_NAMES",
    "CalibrationWarning",
    "DetectorModel", "DeviceError", "Instrument", "LayerError", "Marker", "Markers",
    "NotOpenedError", "NotReadyError", "OstrelError", "REFLECTION_COLUMN_NAMES", "Reading",
    "ReferenceTrace", "ReflectionMarkers", "Result", "SweepInterrupted", "SweepResult",
    "Touchstone", "from_skrf", "library_version", "lowlevel", "read_reference", "read_touchstone",
]


def library_version() -> int:
    """What the loaded library's OstrelVersion answers (301 for 3.0.1)."""
    return lowlevel.OstrelVersion()
