"""Sweeps in RF terms, as NumPy arrays.

The measuring loop, the plans, the detector model, calibration, group delay,
markers and the file formats are the measurement layer's, through its C
interface, so a sweep here gives the numbers the sweep tool gives.
"""

from __future__ import annotations

import contextlib
import json
import ctypes
import os
import signal
import threading
import warnings
from dataclasses import dataclass, field
from typing import Any, Callable, Dict, Iterator, List, Optional, Sequence, Union

import numpy as np

from . import _measure
from .errors import CalibrationWarning, SweepInterrupted, error_for

PathLike = Union[str, "os.PathLike[str]"]

_RAW_COLUMNS = ("adc1_word", "adc1_counts", "adc1_uv", "adc1_range", "adc2_word",
                "adc2_counts", "adc2_uv", "adc2_range", "dds_us", "start_us", "done_us",
                "attempts")

#: The columns of a result, by their names in the sweep tool's CSV (the
#: adc1 columns are the magnitude detector's, adc2 the phase detector's;
#: `s21` is the complex ratio, `attempts` how often a point was measured).
COLUMN_NAMES = ("frequency_hz", "planned_hz", "tuning_word", "s21", "s21_db", "s21_deg",
                "group_delay_ns") + _RAW_COLUMNS

#: The columns of a reflection sweep's result: S11 (complex, corrected when
#: calibrated) and its readouts in place of the S21 columns.
REFLECTION_COLUMN_NAMES = ("frequency_hz", "planned_hz", "tuning_word", "s11", "s11_db",
                           "s11_deg", "return_loss_db", "vswr", "z_re_ohm",
                           "z_im_ohm") + _RAW_COLUMNS


@dataclass(frozen=True)
class Marker:
    """A marker: found, or not (then `frequency_hz` and `db` are NaN)."""

    found: bool
    frequency_hz: float
    db: float


@dataclass(frozen=True)
class Markers:
    """The markers of a magnitude response, as the sweep tool prints them
    (`text`). Without both -3 dB points, the band values are NaN."""

    peak: Marker
    lower_3db: Marker
    upper_3db: Marker
    bandwidth_hz: float
    centre_hz: float
    loaded_q: float
    minimum: Marker
    text: str
    # What markers(at=, delta_to=, levels=) asked for, as the layer reads
    # it: "placed" (one dict a marker), "deltas", "filter" (None without
    # levels) and "notch" (marker_readouts).
    readouts: Dict[str, Any] = field(default_factory=dict)

    def __str__(self) -> str:
        return self.text


@dataclass(frozen=True)
class ReflectionMarkers:
    """The markers of a reflection sweep, as the sweep tool prints them
    (`text`): the least |S11| and the span around it where the VSWR stays
    below 2; an open edge is where the sweep (or the measured part of it)
    ends, so the span may go on beyond it. NaN where not found."""

    minimum_hz: float
    minimum_db: float
    return_loss_db: float
    vswr: float
    span_low_hz: float
    span_high_hz: float
    low_edge_open: bool
    high_edge_open: bool
    text: str
    # "placed", "deltas", "series_resonance" and "parallel_resonance".
    readouts: Dict[str, Any] = field(default_factory=dict)

    def __str__(self) -> str:
        return self.text


def _marker(record: _measure.Marker) -> Marker:
    if not record.found:
        return Marker(False, np.nan, np.nan)
    return Marker(True, record.frequencyHz, record.db)


class SweepResult:
    """A measured sweep (or the part measured before it stopped).

    The columns are NumPy arrays of one element a measured point, by the
    sweep tool's column names: ``result.s21_db``, ``result["s21_db"]``
    (COLUMN_NAMES; REFLECTION_COLUMN_NAMES for a reflection sweep). A
    value that could not be measured (a detector out of its range) is NaN,
    and the range flags say why. ``complete`` is False for a sweep that
    stopped early.
    """

    def __init__(self, sweep: "_measure.Sweep") -> None:
        self._sweep = sweep
        self.reflection = bool(sweep.settings.reflection)
        arrays = sweep.columns()
        arrays["s21"] = arrays.pop("s21_real") + 1j * arrays.pop("s21_imag")
        arrays["s11"] = arrays.pop("s11_real") + 1j * arrays.pop("s11_imag")
        self._names = REFLECTION_COLUMN_NAMES if self.reflection else COLUMN_NAMES
        self._columns: Dict[str, np.ndarray] = {name: arrays[name] for name in self._names}
        for array in self._columns.values():
            array.flags.writeable = False
        self.planned_points = sweep.point_count
        self.calibrated = sweep.calibrated
        # The calibration in words, as the files' heads say it, and how many
        # calibration points it was interpolated from (0: its own plan).
        self.calibration_state = sweep.calibration_state
        self.interpolated_from = sweep.interpolated_from
        #: What the applied calibration's standards show that such standards
        #: cannot, one warning a string (empty when nothing, or uncalibrated).
        self.calibration_warnings: List[str] = sweep.calibration_warnings()
        self.selector = sweep.settings.selector
        self.math: Optional[str] = getattr(sweep, "math", None)
        self.smoothing: float = getattr(sweep, "smoothing", 0.0)
        self._reference_name: Optional[str] = getattr(sweep, "reference_name", None)
        self.group_delay_aperture = sweep.settings.groupDelayAperture
        #: The group delay the plan's steps leave unambiguous: +/- this many
        #: nanoseconds, 1 / (2 x the largest step); 0 for a single point.
        self.unambiguous_delay_ns = sweep.unambiguous_delay_ns
        #: The layer's warnings about the measured points, as the sweep tool
        #: gives them (a group delay that may be folded back, naming where).
        self.warnings: List[str] = sweep.warnings()

    # The columns, as attributes for the type checker's sake (a reflection
    # sweep has s11 and its readouts in place of the S21 columns).
    frequency_hz: np.ndarray
    planned_hz: np.ndarray
    tuning_word: np.ndarray
    s21: np.ndarray
    s21_db: np.ndarray
    s21_deg: np.ndarray
    group_delay_ns: np.ndarray
    adc1_word: np.ndarray
    adc1_counts: np.ndarray
    adc1_uv: np.ndarray
    adc1_range: np.ndarray
    adc2_word: np.ndarray
    adc2_counts: np.ndarray
    adc2_uv: np.ndarray
    adc2_range: np.ndarray
    dds_us: np.ndarray
    start_us: np.ndarray
    done_us: np.ndarray
    attempts: np.ndarray
    s11: np.ndarray
    s11_db: np.ndarray
    s11_deg: np.ndarray
    return_loss_db: np.ndarray
    vswr: np.ndarray
    z_re_ohm: np.ndarray
    z_im_ohm: np.ndarray

    def __getattr__(self, name: str) -> np.ndarray:
        columns = self.__dict__.get("_columns", {})
        if name in columns:
            return columns[name]
        raise AttributeError(name)

    def __getitem__(self, name: str) -> np.ndarray:
        return self._columns[name]

    def __len__(self) -> int:
        return len(self._columns["frequency_hz"])

    def __iter__(self) -> Iterator[str]:
        return iter(self._names)

    def keys(self):
        return self._names

    @property
    def complete(self) -> bool:
        return self._sweep.complete

    @property
    def retried_points(self) -> int:
        """How many points needed more than one attempt."""
        return int(np.count_nonzero(self._columns["attempts"] > 1))

    def __repr__(self) -> str:
        state = "calibrated" if self.calibrated else "uncalibrated"
        kind = "reflection" if self.reflection else "transmission"
        return (f"<ostrel.SweepResult {kind}, {len(self)} of {self.planned_points} points, "
                f"{state}>")

    # ---- readouts and files ---------------------------------------------------

    def markers(self, at: Optional[Sequence[float]] = None, delta_to: Optional[int] = None,
                levels: Optional[Sequence[float]] = None) -> Union[Markers, ReflectionMarkers]:
        """The peak, the -3 dB points, bandwidth, centre, loaded Q and the
        minimum of |S21|, as the sweep tool finds them; for a reflection
        sweep the ReflectionMarkers of S11. A sweep that is not complete has
        none (LayerError).

        As the sweep tool's --marker, --delta-to and --bandwidth-level:
        `at` places up to 8 markers (Hz), each read between the points
        around it; `delta_to` reads every one relative to marker number
        `delta_to` (numbered from 1, as the text names them); `levels` (dB
        below the peak, e.g. [-3, -6, -20, -60]) reads a transmission
        filter's edges, bandwidth and centre at each, with its insertion
        loss, ripple and shape factor. `readouts` holds them (and the notch,
        or the resonances of a reflection sweep) as numbers, None where a
        value is not known; `text` has their lines after the fixed ones.
        LayerError for a request the layer refuses (9 markers, a level at or
        above 0 dB, a delta to a marker not placed)."""
        at_hz = [float(hz) for hz in (at if at is not None else [])]
        levels_db = [float(db) for db in (levels if levels is not None else [])]
        if delta_to is not None and (isinstance(delta_to, bool) or not isinstance(delta_to, int)):
            raise TypeError("delta_to is a marker's number, from 1")
        delta = int(delta_to) if delta_to is not None else 0
        if delta_to is not None and delta < 1:
            raise _measure.LayerError("delta_to: the markers are numbered from 1",
                                      "ostrel_measure_marker_readouts")
        if not -2**31 <= delta < 2**31:
            raise _measure.LayerError(f"delta_to: there is no marker {delta}",
                                      "ostrel_measure_marker_readouts")
        text = self._sweep.marker_readouts(at_hz, delta, levels_db, False)
        readouts = json.loads(self._sweep.marker_readouts(at_hz, delta, levels_db, True))
        if self.reflection:
            found = self._sweep.reflection_markers()
            nan = np.nan
            low = found.spanLowHz if found.spanFound else nan
            high = found.spanHighHz if found.spanFound else nan
            minimum = found.minimumFound
            return ReflectionMarkers(
                minimum_hz=found.minimumHz if minimum else nan,
                minimum_db=found.minimumDb if minimum else nan,
                return_loss_db=found.returnLossDb if minimum else nan,
                vswr=found.vswr if minimum else nan, span_low_hz=low, span_high_hz=high,
                low_edge_open=bool(found.lowEdgeOpen), high_edge_open=bool(found.highEdgeOpen),
                text=text, readouts=readouts)
        record = self._sweep.markers()
        band = bool(record.bandFound)
        return Markers(
            peak=_marker(record.peak), lower_3db=_marker(record.lower3Db),
            upper_3db=_marker(record.upper3Db),
            bandwidth_hz=record.bandwidthHz if band else np.nan,
            centre_hz=record.centreHz if band else np.nan,
            loaded_q=record.loadedQ if band else np.nan,
            minimum=_marker(record.minimum), text=text, readouts=readouts)

    def csv_text(self) -> str:
        return self._sweep.csv_text()

    # ---- references, maths and scikit-rf --------------------------------------

    @property
    def reference(self) -> Optional[np.ndarray]:
        """The reference at each measured point (complex, NaN where it has
        no value), or None when the sweep has none."""
        if self._reference_name is None:
            return None
        return self._sweep.trace_columns()[0]

    @property
    def math_values(self) -> Optional[np.ndarray]:
        """The maths against the reference at each point (complex: the
        ratio for "data/reference", the difference for "data-reference"),
        or None without maths."""
        if self.math is None:
            return None
        return self._sweep.trace_columns()[1]

    def against(self, reference: Any, math: str = "data/reference") -> np.ndarray:
        """The maths of this sweep against `reference` (a ReferenceTrace,
        Touchstone, scikit-rf Network or a file's path), interpolated onto
        the plan by the layer: complex, one value a measured point. The
        reference and the maths stay with the result, as the sweep tool's
        --reference and --math: csv_text() carries their columns."""
        if math not in ("data/reference", "data-reference"):
            raise ValueError(f"math {math!r} is not data/reference or data-reference")
        from .traces import as_reference

        trace = as_reference(reference, self.reflection)
        self._sweep.set_reference(trace.name, trace.reflection, trace.frequency_hz, trace.values)
        self._sweep.set_math(math)
        self._reference_name, self.math = trace.name, math
        return self._sweep.trace_columns()[1]

    def to_skrf(self, name: Optional[str] = None) -> Any:
        """This sweep as a scikit-rf Network (ImportError naming the package
        where scikit-rf is not installed); see ostrel.traces.to_skrf."""
        from .traces import to_skrf

        return to_skrf(self, name)

    def touchstone_text(self, format: str = "db", date: Optional[str] = None) -> str:
        """The Touchstone 1.1 text (`format` db, ma or ri) of a complete sweep
        whose frequencies rise (LayerError otherwise)."""
        return self._sweep.touchstone_text(None, _touchstone_format(format), date)

    def to_csv(self, path: PathLike) -> None:
        """Writes the sweep tool's CSV (atomically: the old file or the new)."""
        _measure.write_file(os.fspath(path), self.csv_text())

    def to_touchstone(self, path: PathLike, format: str = "db",
                      date: Optional[str] = None) -> None:
        """Writes a Touchstone 1.1 file (`format` db, ma or ri), atomically:
        two-port (.s2p) for a transmission sweep, one-port (.s1p) for a
        reflection sweep; a name of the other kind, falling frequencies or
        a sweep that is not complete are refused (LayerError), and the file
        is left as it was. `date` (UTC, "2026-12-18T17:40:00Z") goes into
        its head; default now."""
        target = os.fspath(path)
        text = self._sweep.touchstone_text(target, _touchstone_format(format), date)
        _measure.write_file(target, text)

    def save_calibration(self, path: PathLike, standard: str = "thru",
                         date: Optional[str] = None) -> List[str]:
        """Stores this (uncalibrated, whole) sweep as the calibration
        standard `standard` ("thru" or "isolation"; "open", "short" or "load" for a
        reflection sweep) in the sweep tool's calibration file at `path`,
        created or updated atomically. A file made with other settings is
        refused (LayerError naming the first difference) and left as it is,
        as are a standard this path does not measure and a sweep that is not
        complete.

        Returns the warnings about the file's standards for this path (also
        kept in the file's comments), each issued as a CalibrationWarning
        too; an empty list when the standards look as they must."""
        existing = None
        try:
            existing = _measure.read_file(os.fspath(path))
        except FileNotFoundError:
            pass
        text = self._sweep.calibration_text(standard, existing, date)
        _measure.write_file(os.fspath(path), text)
        found = _measure.standard_warnings(text, self.reflection)
        for warning in found:
            warnings.warn(f"{os.fspath(path)}: {warning}", CalibrationWarning, stacklevel=2)
        return found


    # ---- time domain ----------------------------------------------------------

    def time_domain(self, mode: str = "lowpass", window: str = "kaiser:6",
                    velocity_factor: float = 0.66) -> Dict[str, object]:
        """The time-domain view of a complete sweep (S11 for reflection, S21
        for transmission), as the sweep tool's --time-domain file: a dict of
        NumPy arrays time_ns, distance_m (one way along the cable), impulse,
        step and step_ohm (NaN where the mode has none), and the floats
        resolution_ns and range_ns (alias-free). `mode` "lowpass" (a
        harmonic plan: ``spacing="harmonic"``) or "bandpass" (any lin plan);
        `window` rect, hann, hamming, kaiser or kaiser:BETA. A plan the mode
        cannot use, a point without a value or a sweep that is not complete
        raise LayerError saying what to change."""
        return self._sweep.time_domain(mode, window, float(velocity_factor))

    def impulse(self, mode: str = "lowpass", window: str = "kaiser:6",
                velocity_factor: float = 0.66) -> np.ndarray:
        """The impulse response (time_domain()["impulse"]): real in low-pass
        mode, a magnitude in band-pass mode."""
        return self.time_domain(mode, window, velocity_factor)["impulse"]

    def step(self, window: str = "kaiser:6", velocity_factor: float = 0.66) -> np.ndarray:
        """The low-pass step response (time_domain()["step"])."""
        return self.time_domain("lowpass", window, velocity_factor)["step"]

    def gate(self, gate: str, gate_window: str = "hann", mode: str = "lowpass",
             window: str = "kaiser:6", velocity_factor: float = 0.66) -> np.ndarray:
        """The response gated to `gate` ("START:STOP" in ns, or metres as
        "1.5m:3m" through `velocity_factor`), as a complex array of one
        element a point (S11 or S21); the result itself is left as it is."""
        return self._sweep.gated_response(gate, gate_window, mode, window, float(velocity_factor))

    def to_time_domain_csv(self, path: PathLike, mode: str = "lowpass", window: str = "kaiser:6",
                           velocity_factor: float = 0.66, date: Optional[str] = None) -> None:
        """Writes the sweep tool's --time-domain CSV, atomically."""
        _measure.write_file(os.fspath(path),
                            self._sweep.time_domain_csv(mode, window, float(velocity_factor), date))


# The largest kit file read, as the layer's reader allows.
_KIT_FILE_LIMIT = 16 * 1024


def _touchstone_format(name: str) -> int:
    if name not in _measure.TOUCHSTONE_FORMATS:
        raise ValueError(f"Touchstone format {name!r} is not one of db, ma, ri")
    return _measure.TOUCHSTONE_FORMATS[name]


def run_sweep(handle, settings: "_measure.Settings", spacing: str,
              start_hz: int, stop_hz: int, points: int,
              frequencies: Optional[Sequence[int]],
              calibration: Optional[PathLike],
              progress: Optional[Callable[[int, int], object]],
              reference: Any = None, math: Optional[str] = None,
              smooth: Optional[float] = None,
              kit: Optional[PathLike] = None,
              plane: Sequence[float] = (0.0, 0.0, 0.0, 50.0)) -> SweepResult:
    """Runs one sweep on an open instrument's handle; see Instrument.sweep.
    `plane` is the electrical delay (ns), port extension (ns, dB) and
    reference impedance (ohm)."""
    sweep = _measure.Sweep(settings, spacing, start_hz, stop_hz, points, frequencies)
    if kit is not None:
        with open(kit, encoding="utf-8") as stream:
            kit_text = stream.read(_KIT_FILE_LIMIT + 1)
        try:
            if len(kit_text) > _KIT_FILE_LIMIT:
                raise _measure.LayerError(f"a kit file is at most {_KIT_FILE_LIMIT} bytes",
                                          "ostrel_measure_set_kit")
            sweep.set_kit(kit_text)
        except _measure.LayerError as error:
            raise _measure.LayerError(f"kit {os.fspath(kit)}: {error}", error.call) from None
    sweep.set_reference_plane(*plane)
    if math is not None and math not in ("data/reference", "data-reference"):
        raise ValueError(f"math {math!r} is not data/reference or data-reference")
    if math is not None and reference is None:
        raise ValueError("math needs a reference")
    if reference is not None:
        from .traces import as_reference

        trace = as_reference(reference, bool(settings.reflection))
        sweep.set_reference(trace.name, trace.reflection, trace.frequency_hz, trace.values)
        sweep.reference_name = trace.name
        sweep.set_math(math)
        sweep.math = math
    if smooth is not None:
        sweep.set_smoothing(smooth)
        sweep.smoothing = float(smooth)
    if calibration is not None:
        text = _measure.read_file(os.fspath(calibration))
        try:
            sweep.set_calibration(text)
        except _measure.LayerError as error:
            raise _measure.LayerError(f"calibration {os.fspath(calibration)}: {error}",
                                      error.call) from None
    total = sweep.point_count
    raised: list = []
    stop_request = ctypes.c_int(0)

    def on_point(index: int) -> bool:
        try:
            if progress is not None:
                progress(index + 1, total)
            return True
        except BaseException as error:
            raised.append(error)
            return False

    with _interrupt_stops(stop_request) as interrupted:
        try:
            status, failure = sweep.run(handle, on_point, stop_request)
        except KeyboardInterrupt as interrupt:
            # Came in after the loop returned, under another SIGINT handler.
            raise SweepInterrupted(SweepResult(sweep)) from interrupt
    result = SweepResult(sweep)
    cause = raised[0] if raised else None
    if interrupted or status == _measure.REQUESTED or isinstance(cause, KeyboardInterrupt):
        raise SweepInterrupted(result) from cause
    if status == _measure.FAILED:
        error = error_for(failure.code, failure.call.decode() or "ostrel_measure_run",
                          sweep.failure_text())
        error.result = result
        raise error
    if cause is not None:  # the progress callback raised
        cause.result = result  # type: ignore[attr-defined]
        raise cause
    return result


@contextlib.contextmanager
def _interrupt_stops(stop_request: "ctypes.c_int"):
    """While a sweep runs, Ctrl-C sets the loop's stop request instead of
    raising wherever Python happens to be (inside the point callback, where
    an exception would be lost), and is recorded in the list yielded. Only
    the main thread receives SIGINT, and a handler of the program's own is
    left in place."""
    interrupted: list = []
    previous = None
    if (threading.current_thread() is threading.main_thread()
            and signal.getsignal(signal.SIGINT) is signal.default_int_handler):
        def on_interrupt(signum, _frame):
            stop_request.value = 1
            interrupted.append(signum)

        previous = signal.signal(signal.SIGINT, on_interrupt)
    try:
        yield interrupted
    finally:
        if previous is not None:
            signal.signal(signal.SIGINT, previous)
