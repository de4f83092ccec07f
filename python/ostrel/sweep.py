"""Sweeps in RF terms, as NumPy arrays.

The measuring loop, the plans, the detector model, calibration, group delay,
markers and the file formats are the measurement layer's, through its C
interface, so a sweep here gives the numbers the sweep tool gives.
"""

from __future__ import annotations

import contextlib
import ctypes
import os
import signal
import tempfile
import threading
from dataclasses import dataclass
from typing import Callable, Dict, Iterator, Optional, Sequence, Union

import numpy as np

from . import _measure
from .errors import SweepInterrupted, error_for

PathLike = Union[str, "os.PathLike[str]"]

#: The columns of a result, by their names in the sweep tool's CSV (the
#: adc1 columns are the magnitude detector's, adc2 the phase detector's;
#: `s21` is the complex ratio, `attempts` how often a point was measured).
COLUMN_NAMES = ("frequency_hz", "planned_hz", "tuning_word", "s21", "s21_db", "s21_deg",
                "group_delay_ns", "adc1_word", "adc1_counts", "adc1_uv", "adc1_range",
                "adc2_word", "adc2_counts", "adc2_uv", "adc2_range", "dds_us", "start_us",
                "done_us", "attempts")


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

    def __str__(self) -> str:
        return self.text


def _marker(record: _measure.Marker) -> Marker:
    if not record.found:
        return Marker(False, np.nan, np.nan)
    return Marker(True, record.frequencyHz, record.db)


def _write_atomically(path: PathLike, text: str) -> None:
    """Writes `text` to a temporary file beside `path` and renames it into
    place, so the file is either the old one or the whole new one."""
    target = os.fspath(path)
    folder = os.path.dirname(os.path.abspath(target))
    handle, temporary = tempfile.mkstemp(prefix=".", suffix=".tmp", dir=folder)
    try:
        with os.fdopen(handle, "w", newline="") as stream:
            stream.write(text)
            stream.flush()
            os.fsync(stream.fileno())
        os.replace(temporary, target)
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise


class SweepResult:
    """A measured sweep (or the part measured before it stopped).

    The columns are NumPy arrays of one element a measured point, by the
    sweep tool's column names: ``result.s21_db``, ``result["s21_db"]``. A
    value that could not be measured (a detector out of its range) is NaN,
    and the range flags say why. ``complete`` is False for a sweep that
    stopped early.
    """

    def __init__(self, sweep: "_measure.Sweep") -> None:
        self._sweep = sweep
        arrays = sweep.columns()
        real, imag = arrays.pop("s21_real"), arrays.pop("s21_imag")
        arrays["s21"] = real + 1j * imag
        self._columns: Dict[str, np.ndarray] = {name: arrays[name] for name in COLUMN_NAMES}
        for array in self._columns.values():
            array.flags.writeable = False
        self.planned_points = sweep.point_count
        self.calibrated = sweep.calibrated
        self.selector = sweep.settings.selector

    # The columns, as attributes for the type checker's sake.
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
        return iter(COLUMN_NAMES)

    def keys(self):
        return COLUMN_NAMES

    @property
    def complete(self) -> bool:
        return len(self) == self.planned_points

    @property
    def retried_points(self) -> int:
        """How many points needed more than one attempt."""
        return int(np.count_nonzero(self._columns["attempts"] > 1))

    def __repr__(self) -> str:
        state = "calibrated" if self.calibrated else "uncalibrated"
        return f"<ostrel.SweepResult {len(self)} of {self.planned_points} points, {state}>"

    # ---- readouts and files ---------------------------------------------------

    def markers(self) -> Markers:
        """The peak, the -3 dB points, bandwidth, centre, loaded Q and the
        minimum of |S21|, as the sweep tool finds them."""
        record = self._sweep.markers()
        band = bool(record.bandFound)
        return Markers(
            peak=_marker(record.peak), lower_3db=_marker(record.lower3Db),
            upper_3db=_marker(record.upper3Db),
            bandwidth_hz=record.bandwidthHz if band else np.nan,
            centre_hz=record.centreHz if band else np.nan,
            loaded_q=record.loadedQ if band else np.nan,
            minimum=_marker(record.minimum), text=self._sweep.markers_text())

    def csv_text(self) -> str:
        return self._sweep.csv_text()

    def touchstone_text(self, format: str = "db", date: Optional[str] = None) -> str:
        if format not in _measure.TOUCHSTONE_FORMATS:
            raise ValueError(f"Touchstone format {format!r} is not one of db, ma, ri")
        return self._sweep.touchstone_text(format, date)

    def to_csv(self, path: PathLike) -> None:
        """Writes the sweep tool's CSV (atomically: the old file or the new)."""
        _write_atomically(path, self.csv_text())

    def to_touchstone(self, path: PathLike, format: str = "db",
                      date: Optional[str] = None) -> None:
        """Writes a Touchstone 1.1 file (`format` db, ma or ri), atomically.
        `date` (UTC, "2026-12-18T17:40:00Z") goes into its head; default now."""
        _write_atomically(path, self.touchstone_text(format, date))

    def save_calibration(self, path: PathLike, standard: str = "thru",
                         date: Optional[str] = None) -> None:
        """Stores this (uncalibrated, whole) sweep as the calibration
        standard `standard` in the sweep tool's calibration file at `path`:
        updated when it was made with the same settings, otherwise created
        anew; written atomically."""
        existing = None
        try:
            with open(path, encoding="utf-8") as stream:
                existing = stream.read()
        except FileNotFoundError:
            pass
        _write_atomically(path, self._sweep.calibration_text(standard, existing, date))


def run_sweep(handle, settings: "_measure.Settings", spacing: str,
              start_hz: int, stop_hz: int, points: int,
              frequencies: Optional[Sequence[int]],
              calibration: Optional[PathLike],
              progress: Optional[Callable[[int, int], object]]) -> SweepResult:
    """Runs one sweep on an open instrument's handle; see Instrument.sweep."""
    sweep = _measure.Sweep(settings, spacing, start_hz, stop_hz, points, frequencies)
    if calibration is not None:
        with open(calibration, encoding="utf-8") as stream:
            text = stream.read()
        try:
            sweep.set_calibration(text)
        except _measure.LayerError as error:
            raise _measure.LayerError(f"calibration {os.fspath(calibration)}: {error}") from None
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
                          _where(failure, total))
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


def _where(failure: "_measure.Failure", total: int) -> str:
    if failure.beforeFirstPoint:
        return "the sweep stopped before the first point"
    where = f"the sweep stopped at point {failure.index + 1} of {total} ({failure.frequencyHz} Hz)"
    if failure.reading:
        where += f", reading {failure.reading}"
    if failure.attempts > 1:
        where += f", after {failure.attempts} attempts"
    return where
