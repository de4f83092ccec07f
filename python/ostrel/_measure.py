"""The measurement layer's C interface (libostrelmeasure.so) through ctypes.

Every RF rule (plans, the detector model, calibration, group delay,
markers, the CSV and Touchstone texts) is the layer's own code, the same
that the sweep tool runs; this module only moves records and arrays across.
"""

from __future__ import annotations

import ctypes
import errno
import os
from ctypes import (CFUNCTYPE, POINTER, Structure, c_char, c_char_p, c_double, c_int, c_int32,
                    c_size_t, c_uint32, c_void_p)
from typing import Dict, List, Optional, Sequence

from . import _native
from .errors import OstrelError
from .lowlevel import HANDLE

API_VERSION = 3

SPACING = {"lin": 0, "log": 1, "list": 2, "harmonic": 3}
TIME_MODES = {"lowpass": 0, "bandpass": 1}
TOUCHSTONE_FORMATS = {"db": 0, "ma": 1, "ri": 2}

DONE, FAILED, REQUESTED, CALLER = 0, 1, 2, 3


class Settings(Structure):
    _fields_ = [
        ("referenceClockHz", c_uint32),
        ("speedCode", c_int32),
        ("settleMicroseconds", c_uint32),
        ("selector", c_int32),
        ("attenuation", c_int32),
        ("averages", c_uint32),
        ("timeoutMilliseconds", c_uint32),
        ("retries", c_uint32),
        ("magnitudeMicrovoltsPerDb", c_double),
        ("magnitudeMicrovoltsAt0Db", c_double),
        ("phaseMicrovoltsPerDegree", c_double),
        ("phaseMicrovoltsAt0Degrees", c_double),
        ("attenuationStepDb", c_double),
        ("reflection", c_int32),
        ("allowRepeats", c_int32),
        ("groupDelayAperture", c_uint32),
    ]


_u32p, _i32p, _f64p = POINTER(c_uint32), POINTER(c_int32), POINTER(c_double)

# Column record field -> (ctypes element type, the sweep tool's column name).
COLUMNS = [
    ("plannedHz", c_uint32, "planned_hz"),
    ("frequencyHz", c_uint32, "whole_hz"),
    ("tuningWord", c_uint32, "tuning_word"),
    ("s21Db", c_double, "s21_db"),
    ("s21Deg", c_double, "s21_deg"),
    ("s21Real", c_double, "s21_real"),
    ("s21Imag", c_double, "s21_imag"),
    ("groupDelayNs", c_double, "group_delay_ns"),
    ("magnitudeWord", c_uint32, "adc1_word"),
    ("magnitudeCounts", c_int32, "adc1_counts"),
    ("magnitudeMicrovolts", c_int32, "adc1_uv"),
    ("magnitudeRange", c_int32, "adc1_range"),
    ("phaseWord", c_uint32, "adc2_word"),
    ("phaseCounts", c_int32, "adc2_counts"),
    ("phaseMicrovolts", c_int32, "adc2_uv"),
    ("phaseRange", c_int32, "adc2_range"),
    ("ddsStamp", c_uint32, "dds_us"),
    ("startStamp", c_uint32, "start_us"),
    ("doneStamp", c_uint32, "done_us"),
    ("attempts", c_uint32, "attempts"),
    ("s11Real", c_double, "s11_real"),
    ("s11Imag", c_double, "s11_imag"),
    ("s11Db", c_double, "s11_db"),
    ("s11Deg", c_double, "s11_deg"),
    ("returnLossDb", c_double, "return_loss_db"),
    ("vswr", c_double, "vswr"),
    ("resistanceOhm", c_double, "z_re_ohm"),
    ("reactanceOhm", c_double, "z_im_ohm"),
    ("synthesisedHz", c_double, "frequency_hz"),
]


class Columns(Structure):
    _fields_ = [(field, POINTER(element)) for field, element, _ in COLUMNS]


class Failure(Structure):
    _fields_ = [
        ("beforeFirstPoint", c_int32),
        ("index", c_uint32),
        ("frequencyHz", c_uint32),
        ("reading", c_uint32),
        ("code", c_int32),
        ("attempts", c_uint32),
        ("call", c_char * 64),
    ]


class Marker(Structure):
    _fields_ = [("found", c_int32), ("frequencyHz", c_double), ("db", c_double)]


class Markers(Structure):
    _fields_ = [
        ("peak", Marker),
        ("lower3Db", Marker),
        ("upper3Db", Marker),
        ("bandFound", c_int32),
        ("bandwidthHz", c_double),
        ("centreHz", c_double),
        ("loadedQ", c_double),
        ("minimum", Marker),
    ]


class ReflectionMarkers(Structure):
    _fields_ = [
        ("minimumFound", c_int32),
        ("minimumHz", c_double),
        ("minimumDb", c_double),
        ("returnLossDb", c_double),
        ("vswr", c_double),
        ("spanFound", c_int32),
        ("spanLowHz", c_double),
        ("spanHighHz", c_double),
        ("lowEdgeOpen", c_int32),
        ("highEdgeOpen", c_int32),
    ]


class Network(Structure):
    _fields_ = [
        ("ports", c_int32),
        ("reflection", c_int32),
        ("count", c_uint32),
        ("fileReferenceOhms", c_double),
        ("frequencyHz", POINTER(c_double)),
        ("values", POINTER(c_double)),
    ]


MATHS = {None: 0, "data/reference": 1, "data-reference": 2}

PointCallback = CFUNCTYPE(c_int32, c_void_p, c_uint32)

_SWEEP = c_void_p
_WHY = c_char_p

PROTOTYPES = {
    "ostrel_measure_api_version": (c_int32, []),
    "ostrel_measure_default_settings": (None, [POINTER(Settings)]),
    "ostrel_measure_convert": (None, [POINTER(Settings), c_int32, c_int32, c_int32, c_int32,
                                      _f64p, _f64p]),
    "ostrel_measure_create": (_SWEEP, [POINTER(Settings), c_int32, c_uint32, c_uint32, c_uint32,
                                       _u32p, c_uint32, _WHY, c_size_t]),
    "ostrel_measure_parse_frequency_list": (c_int32, [c_char_p, c_uint32, POINTER(_u32p), _u32p,
                                                      _WHY, c_size_t]),
    "ostrel_measure_destroy": (None, [_SWEEP]),
    "ostrel_measure_point_count": (c_uint32, [_SWEEP]),
    "ostrel_measure_measured_count": (c_uint32, [_SWEEP]),
    "ostrel_measure_plan": (None, [_SWEEP, _u32p, _u32p, _u32p]),
    "ostrel_measure_set_calibration": (c_int32, [_SWEEP, c_char_p, _WHY, c_size_t]),
    "ostrel_measure_set_kit": (c_int32, [_SWEEP, c_char_p, _WHY, c_size_t]),
    "ostrel_measure_set_reference_plane": (c_int32, [_SWEEP, c_double, c_double, c_double, c_double,
                                                     _WHY, c_size_t]),
    "ostrel_measure_calibration_state": (c_void_p, [_SWEEP]),
    "ostrel_measure_interpolated_from": (c_uint32, [_SWEEP]),
    "ostrel_measure_run": (c_int32, [_SWEEP, HANDLE, PointCallback, c_void_p, POINTER(c_int),
                                     POINTER(Failure)]),
    "ostrel_measure_columns": (None, [_SWEEP, POINTER(Columns)]),
    "ostrel_measure_is_calibrated": (c_int32, [_SWEEP]),
    "ostrel_measure_is_complete": (c_int32, [_SWEEP]),
    "ostrel_measure_markers": (None, [_SWEEP, POINTER(Markers)]),
    "ostrel_measure_reflection_markers": (None, [_SWEEP, POINTER(ReflectionMarkers)]),
    "ostrel_measure_failure_text": (c_void_p, [_SWEEP]),
    "ostrel_measure_unambiguous_delay_ns": (c_double, [_SWEEP]),
    "ostrel_measure_warnings_text": (c_void_p, [_SWEEP]),
    "ostrel_measure_csv_text": (c_void_p, [_SWEEP]),
    "ostrel_measure_touchstone_text": (c_void_p, [_SWEEP, c_char_p, c_int32, c_char_p, _WHY,
                                                  c_size_t]),
    "ostrel_measure_markers_text": (c_void_p, [_SWEEP, _WHY, c_size_t]),
    "ostrel_measure_marker_readouts": (c_void_p, [_SWEEP, _f64p, c_size_t, c_int32, _f64p,
                                                  c_size_t, c_int32, _WHY, c_size_t]),
    "ostrel_measure_calibration_text": (c_void_p, [_SWEEP, c_char_p, c_char_p, c_char_p, _WHY,
                                                   c_size_t]),
    "ostrel_measure_calibration_warnings": (c_void_p, [_SWEEP]),
    "ostrel_measure_standard_warnings": (c_void_p, [c_char_p, c_int32, _WHY, c_size_t]),
    "ostrel_measure_write_file": (c_int32, [c_char_p, c_char_p, _WHY, c_size_t]),
    "ostrel_measure_time_domain": (c_int32, [_SWEEP, c_int32, c_char_p, c_double, _f64p, _f64p, _f64p,
                                             _f64p, _f64p, c_uint32, _f64p, _f64p, _WHY, c_size_t]),
    "ostrel_measure_time_domain_csv": (c_void_p, [_SWEEP, c_int32, c_char_p, c_double, c_char_p, _WHY,
                                                  c_size_t]),
    "ostrel_measure_gated_response": (c_int32, [_SWEEP, c_int32, c_char_p, c_double, c_char_p, c_char_p,
                                                _f64p, _f64p, _WHY, c_size_t]),
    "ostrel_measure_read_file": (c_void_p, [c_char_p, _WHY, c_size_t]),
    "ostrel_measure_read_touchstone": (c_int32, [c_char_p, c_size_t, c_int32, POINTER(Network), _WHY,
                                                 c_size_t]),
    "ostrel_measure_read_reference": (c_int32, [c_char_p, c_char_p, c_size_t, c_int32, POINTER(Network),
                                                _WHY, c_size_t]),
    "ostrel_measure_free_network": (None, [POINTER(Network)]),
    "ostrel_measure_set_reference": (c_int32, [_SWEEP, c_char_p, c_int32, c_uint32, _f64p, _f64p, _f64p,
                                               _WHY, c_size_t]),
    "ostrel_measure_set_math": (c_int32, [_SWEEP, c_int32, _WHY, c_size_t]),
    "ostrel_measure_set_smoothing": (c_int32, [_SWEEP, c_double, _WHY, c_size_t]),
    "ostrel_measure_trace_columns": (None, [_SWEEP, _f64p, _f64p, _f64p, _f64p]),
    "ostrel_measure_free": (None, [c_void_p]),
}

_library: Optional[ctypes.CDLL] = None


def library() -> ctypes.CDLL:
    """The measurement layer, declared; loaded on first use."""
    global _library
    if _library is None:
        loaded, path = _native.measure_library()
        try:
            version_of = loaded.ostrel_measure_api_version
        except AttributeError:
            raise ImportError(f"ostrel: {path} loads but is not Ostrel's measurement layer (it has "
                              "no ostrel_measure_api_version). Set OSTREL_MEASURE_LIBRARY to "
                              "libostrelmeasure.so, or see docs/python.md.") from None
        version_of.restype, version_of.argtypes = c_int32, []
        version = version_of()
        if version != API_VERSION:
            raise ImportError(f"ostrel: the measurement layer at {path} has interface version "
                              f"{version}; this package needs {API_VERSION}")
        for name, (restype, argtypes) in PROTOTYPES.items():
            try:
                function = getattr(loaded, name)
            except AttributeError:
                raise ImportError(f"ostrel: the measurement layer at {path} lacks {name}; it is "
                                  "not the one this package was made with") from None
            function.restype = restype
            function.argtypes = argtypes
        _library = loaded
    return _library


class LayerError(OstrelError, ValueError):
    """The measurement layer refused: a plan or settings it cannot measure,
    a calibration that does not fit, or a file the sweep cannot have (a
    Touchstone file under a name of another path, of falling frequencies
    or of an incomplete sweep; markers of an incomplete sweep; an unknown
    standard). The message is the layer's own; `call` names the function
    of its C interface that refused."""

    def __init__(self, reason: str, call: str = "the measurement layer") -> None:
        ValueError.__init__(self, reason)
        self.code = -1
        self.name = "REFUSED"
        self.call = call
        self.detail = reason
        self.result = None


def _why() -> ctypes.Array:
    return ctypes.create_string_buffer(512)


def _take_text(address: Optional[int]) -> str:
    if not address:
        raise MemoryError("the measurement layer ran out of memory")
    try:
        return ctypes.string_at(address).decode()
    finally:
        library().ostrel_measure_free(address)


def _text_or_refusal(address: Optional[int], why: ctypes.Array, call: str) -> str:
    if not address:
        reason = why.value.decode()
        if reason == "out of memory":
            raise MemoryError("the measurement layer ran out of memory")
        raise LayerError(reason, call)
    return _take_text(address)


def _refused(why: ctypes.Array, call: str) -> None:
    reason = why.value.decode()
    if reason == "out of memory":
        raise MemoryError("the measurement layer ran out of memory")
    raise LayerError(reason, call)


def _time_mode(mode: str) -> int:
    if mode not in TIME_MODES:
        raise ValueError(f"time-domain mode {mode!r} is not lowpass or bandpass")
    return TIME_MODES[mode]


def standard_warnings(calibration_text: str, reflection: bool) -> List[str]:
    """The warnings about the standards of a calibration file's text that
    matter to a sweep of that path, one a string."""
    why = _why()
    address = library().ostrel_measure_standard_warnings(calibration_text.encode(),
                                                         1 if reflection else 0, why, len(why))
    return _text_or_refusal(address, why, "ostrel_measure_standard_warnings").splitlines()


def write_file(path: str, text: str) -> None:
    """Writes a file as the sweep tool does: a plain file through a new one
    beside it, renamed into place with the old file's mode; a link's target
    so; a stream (a FIFO, /dev/stdout) in place. OSError when it cannot be
    written."""
    why = _why()
    if library().ostrel_measure_write_file(os.fsencode(path), text.encode(), why, len(why)) != 0:
        raise OSError(why.value.decode())


def read_file(path: str) -> str:
    """The text of an input file (a frequency list, a calibration file),
    read as the sweep tool reads it: bounded in size, and refused when it is
    not text. OSError when it cannot be read."""
    why = _why()
    address = library().ostrel_measure_read_file(os.fsencode(path), why, len(why))
    if not address:
        reason = why.value.decode(errors="replace")
        if not os.path.exists(path):
            raise FileNotFoundError(errno.ENOENT, reason, path)
        raise OSError(reason)
    try:
        return ctypes.string_at(address).decode("utf-8", errors="replace")
    finally:
        library().ostrel_measure_free(address)


def default_settings() -> Settings:
    settings = Settings()
    library().ostrel_measure_default_settings(ctypes.byref(settings))
    return settings


def convert(settings: Settings, magnitude_uv: int, magnitude_range: int, phase_uv: int,
            phase_range: int) -> tuple:
    db, degrees = c_double(), c_double()
    library().ostrel_measure_convert(ctypes.byref(settings), magnitude_uv, magnitude_range,
                                     phase_uv, phase_range, ctypes.byref(db),
                                     ctypes.byref(degrees))
    return db.value, degrees.value


def parse_frequency_list(text: str, reference_clock_hz: int) -> List[int]:
    lib = library()
    values, count, why = _u32p(), c_uint32(), _why()
    if lib.ostrel_measure_parse_frequency_list(text.encode(), reference_clock_hz,
                                               ctypes.byref(values), ctypes.byref(count),
                                               why, len(why)) != 0:
        raise LayerError(why.value.decode(), "ostrel_measure_parse_frequency_list")
    try:
        return values[:count.value]
    finally:
        lib.ostrel_measure_free(values)


def _network_arrays(network: Network, call: str) -> tuple:
    """The frequencies and the values (complex, one row a frequency) of a
    network the layer filled, its memory given back."""
    import numpy as np

    lib = library()
    try:
        n, per_point = network.count, network.ports * network.ports
        hertz = np.ctypeslib.as_array(network.frequencyHz, shape=(n,)).copy() if n else np.empty(0)
        pairs = (np.ctypeslib.as_array(network.values, shape=(n * per_point * 2,)).copy()
                 if n else np.empty(0))
        values = (pairs[0::2] + 1j * pairs[1::2]).reshape(n, per_point)
        return hertz, values
    finally:
        lib.ostrel_measure_free_network(ctypes.byref(network))


def read_touchstone(text: bytes, ports: int) -> tuple:
    """(frequencies, values, the file's reference resistance) of a
    Touchstone file's text; values one row a frequency: S11 [S21 S12 S22]."""
    network, why = Network(), _why()
    if library().ostrel_measure_read_touchstone(text, len(text), ports, ctypes.byref(network), why,
                                                len(why)) != 0:
        raise LayerError(why.value.decode(), "ostrel_measure_read_touchstone")
    ohms = network.fileReferenceOhms
    hertz, values = _network_arrays(network, "ostrel_measure_read_touchstone")
    return hertz, values, ohms


def read_reference(file_name: str, text: bytes, reflection: bool) -> tuple:
    """(frequencies, values) of a reference file's text (.s1p, .s2p, .csv)."""
    network, why = Network(), _why()
    if library().ostrel_measure_read_reference(file_name.encode(), text, len(text), int(reflection),
                                               ctypes.byref(network), why, len(why)) != 0:
        raise LayerError(why.value.decode(), "ostrel_measure_read_reference")
    hertz, values = _network_arrays(network, "ostrel_measure_read_reference")
    return hertz, values[:, 0]


class Sweep:
    """One sweep object of the layer: plan, settings, calibration, points."""

    def __init__(self, settings: Settings, spacing: str, start_hz: int, stop_hz: int,
                 points: int, frequencies: Optional[Sequence[int]] = None) -> None:
        self._lib = library()
        self._pointer: Optional[int] = None
        why = _why()
        listed = (c_uint32 * len(frequencies))(*frequencies) if frequencies is not None else None
        pointer = self._lib.ostrel_measure_create(
            ctypes.byref(settings), SPACING[spacing], start_hz, stop_hz, points,
            listed, len(frequencies) if frequencies is not None else 0, why, len(why))
        if not pointer:
            raise LayerError(why.value.decode(), "ostrel_measure_create")
        self._pointer = pointer
        self.settings = settings

    def __del__(self) -> None:
        pointer, self._pointer = getattr(self, "_pointer", None), None
        if pointer:
            self._lib.ostrel_measure_destroy(pointer)

    @property
    def point_count(self) -> int:
        return self._lib.ostrel_measure_point_count(self._pointer)

    @property
    def measured_count(self) -> int:
        return self._lib.ostrel_measure_measured_count(self._pointer)

    def set_calibration(self, text: str) -> None:
        why = _why()
        if self._lib.ostrel_measure_set_calibration(self._pointer, text.encode(), why,
                                                    len(why)) != 0:
            raise LayerError(why.value.decode(), "ostrel_measure_set_calibration")

    def set_kit(self, text: str) -> None:
        why = _why()
        if self._lib.ostrel_measure_set_kit(self._pointer, text.encode(), why, len(why)) != 0:
            raise LayerError(why.value.decode(), "ostrel_measure_set_kit")

    def set_reference_plane(self, electrical_delay_ns: float, port_extension_ns: float,
                            port_extension_loss_db: float, reference_ohm: float) -> None:
        why = _why()
        if self._lib.ostrel_measure_set_reference_plane(
                self._pointer, float(electrical_delay_ns), float(port_extension_ns),
                float(port_extension_loss_db), float(reference_ohm), why, len(why)) != 0:
            raise LayerError(why.value.decode(), "ostrel_measure_set_reference_plane")

    @property
    def calibration_state(self) -> str:
        return _take_text(self._lib.ostrel_measure_calibration_state(self._pointer))

    @property
    def interpolated_from(self) -> int:
        return self._lib.ostrel_measure_interpolated_from(self._pointer)

    def set_reference(self, name: str, reflection: bool, hertz, values) -> None:
        import numpy as np

        hertz = np.ascontiguousarray(hertz, dtype=np.float64)
        values = np.asarray(values, dtype=np.complex128)
        real = np.ascontiguousarray(values.real)
        imag = np.ascontiguousarray(values.imag)
        why = _why()
        pointer = POINTER(c_double)
        if self._lib.ostrel_measure_set_reference(
                self._pointer, name.encode(), int(reflection), len(hertz),
                hertz.ctypes.data_as(pointer), real.ctypes.data_as(pointer),
                imag.ctypes.data_as(pointer), why, len(why)) != 0:
            raise LayerError(why.value.decode(), "ostrel_measure_set_reference")

    def set_math(self, math: Optional[str]) -> None:
        why = _why()
        if self._lib.ostrel_measure_set_math(self._pointer, MATHS[math], why, len(why)) != 0:
            raise LayerError(why.value.decode(), "ostrel_measure_set_math")

    def set_smoothing(self, percent: float) -> None:
        why = _why()
        if self._lib.ostrel_measure_set_smoothing(self._pointer, float(percent), why, len(why)) != 0:
            raise LayerError(why.value.decode(), "ostrel_measure_set_smoothing")

    def trace_columns(self) -> tuple:
        """(reference, maths) at each measured point, complex, NaN where none."""
        import numpy as np

        n = self.measured_count
        parts = [np.empty(n) for _ in range(4)]
        pointer = POINTER(c_double)
        self._lib.ostrel_measure_trace_columns(self._pointer,
                                               *(part.ctypes.data_as(pointer) for part in parts))
        return parts[0] + 1j * parts[1], parts[2] + 1j * parts[3]

    def run(self, handle, on_point, stop_request: "ctypes.c_int") -> tuple:
        """Runs the loop. After each point `on_point(index)` is called; it
        must not raise, and False from it stops the sweep. A non-zero
        `stop_request` stops it before the next point or reading. Returns
        (how it stopped, the Failure record)."""
        callback = PointCallback(lambda _context, index: 1 if on_point(index) else 0)
        failure = Failure()
        status = self._lib.ostrel_measure_run(self._pointer, handle, callback, None,
                                              ctypes.byref(stop_request), ctypes.byref(failure))
        return status, failure

    def columns(self) -> Dict[str, "object"]:
        import numpy as np

        n = self.measured_count
        arrays, record = {}, Columns()
        numpy_types = {c_uint32: np.uint32, c_int32: np.int32, c_double: np.float64}
        for field, element, name in COLUMNS:
            array = np.empty(n, dtype=numpy_types[element])
            arrays[name] = array
            setattr(record, field, array.ctypes.data_as(POINTER(element)))
        self._lib.ostrel_measure_columns(self._pointer, ctypes.byref(record))
        return arrays

    @property
    def calibrated(self) -> bool:
        return bool(self._lib.ostrel_measure_is_calibrated(self._pointer))

    def markers(self) -> Markers:
        markers = Markers()
        self._lib.ostrel_measure_markers(self._pointer, ctypes.byref(markers))
        return markers

    def reflection_markers(self) -> ReflectionMarkers:
        markers = ReflectionMarkers()
        self._lib.ostrel_measure_reflection_markers(self._pointer, ctypes.byref(markers))
        return markers

    @property
    def complete(self) -> bool:
        return bool(self._lib.ostrel_measure_is_complete(self._pointer))

    def markers_text(self) -> str:
        why = _why()
        return _text_or_refusal(self._lib.ostrel_measure_markers_text(self._pointer, why, len(why)),
                                why, "ostrel_measure_markers_text")

    def marker_readouts(self, at_hz: Sequence[float], delta_to: int, levels_db: Sequence[float],
                        as_json: bool) -> str:
        """The markers' text with what the request adds, or (as_json) the
        request's readouts as JSON; LayerError when refused."""
        at = (ctypes.c_double * max(len(at_hz), 1))(*at_hz)
        levels = (ctypes.c_double * max(len(levels_db), 1))(*levels_db)
        why = _why()
        address = self._lib.ostrel_measure_marker_readouts(
            self._pointer, at, len(at_hz), delta_to, levels, len(levels_db), 1 if as_json else 0,
            why, len(why))
        return _text_or_refusal(address, why, "ostrel_measure_marker_readouts")

    def csv_text(self) -> str:
        return _take_text(self._lib.ostrel_measure_csv_text(self._pointer))

    @property
    def unambiguous_delay_ns(self) -> float:
        return self._lib.ostrel_measure_unambiguous_delay_ns(self._pointer)

    def warnings(self) -> List[str]:
        return _take_text(self._lib.ostrel_measure_warnings_text(self._pointer)).splitlines()

    def failure_text(self) -> str:
        return _take_text(self._lib.ostrel_measure_failure_text(self._pointer))

    def touchstone_text(self, file_name: Optional[str], format: int, date: Optional[str]) -> str:
        why = _why()
        address = self._lib.ostrel_measure_touchstone_text(
            self._pointer, file_name.encode() if file_name else None, format,
            date.encode() if date else None, why, len(why))
        return _text_or_refusal(address, why, "ostrel_measure_touchstone_text")

    def time_domain(self, mode: str, window: str, velocity_factor: float) -> Dict[str, "object"]:
        """The time-domain rows (time_ns, distance_m, impulse, step,
        step_ohm as NumPy arrays) and the resolution_ns and range_ns."""
        import numpy as np

        why = _why()
        code, encoded = _time_mode(mode), window.encode()
        rows = self._lib.ostrel_measure_time_domain(self._pointer, code, encoded, velocity_factor, None, None,
                                                    None, None, None, 0, None, None, why, len(why))
        if rows < 0:
            _refused(why, "ostrel_measure_time_domain")
        names = ("time_ns", "distance_m", "impulse", "step", "step_ohm")
        arrays = {name: np.empty(rows, dtype=np.float64) for name in names}
        resolution, alias_free = c_double(), c_double()
        pointers = [arrays[name].ctypes.data_as(_f64p) for name in names]
        rows = self._lib.ostrel_measure_time_domain(self._pointer, code, encoded, velocity_factor, *pointers,
                                                    len(arrays["time_ns"]), ctypes.byref(resolution),
                                                    ctypes.byref(alias_free), why, len(why))
        if rows < 0:
            _refused(why, "ostrel_measure_time_domain")
        arrays["resolution_ns"] = resolution.value
        arrays["range_ns"] = alias_free.value
        return arrays

    def time_domain_csv(self, mode: str, window: str, velocity_factor: float, date: Optional[str]) -> str:
        why = _why()
        address = self._lib.ostrel_measure_time_domain_csv(self._pointer, _time_mode(mode), window.encode(),
                                                           velocity_factor, date.encode() if date else None,
                                                           why, len(why))
        return _text_or_refusal(address, why, "ostrel_measure_time_domain_csv")

    def gated_response(self, gate: str, gate_window: str, mode: str, window: str,
                       velocity_factor: float) -> "object":
        import numpy as np

        why = _why()
        n = self.measured_count
        real, imag = np.empty(n, dtype=np.float64), np.empty(n, dtype=np.float64)
        if self._lib.ostrel_measure_gated_response(
                self._pointer, _time_mode(mode), window.encode(), velocity_factor, gate.encode(),
                gate_window.encode(), real.ctypes.data_as(_f64p), imag.ctypes.data_as(_f64p), why,
                len(why)) != 0:
            _refused(why, "ostrel_measure_gated_response")
        return real + 1j * imag

    def calibration_warnings(self) -> List[str]:
        return _take_text(self._lib.ostrel_measure_calibration_warnings(self._pointer)).splitlines()

    def calibration_text(self, name: str, existing: Optional[str], date: Optional[str]) -> str:
        why = _why()
        address = self._lib.ostrel_measure_calibration_text(
            self._pointer, name.encode(), existing.encode() if existing is not None else None,
            date.encode() if date else None, why, len(why))
        return _text_or_refusal(address, why, "ostrel_measure_calibration_text")
