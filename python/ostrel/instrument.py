"""The instrument as a Python object."""

from __future__ import annotations

import ctypes
import os
import threading
from dataclasses import dataclass
from typing import Any, Callable, Optional, Sequence, Union

from . import _measure
from . import lowlevel as ll
from .errors import BadHandleError, check, error_for
from .sweep import SweepResult, run_sweep

#: The synthesisers' reference clock of the instrument (and of the simulator).
DEFAULT_REFERENCE_CLOCK_HZ = 180_000_000


@dataclass(frozen=True)
class AdcReading:
    """One ADC's reading: the raw word, and its decoding. Out of range
    (`range` -1 below, +1 above), `counts` and `microvolts` are 0 and the
    RF value of the reading is NaN, never a number that looks valid."""

    word: int
    counts: int
    microvolts: int
    range: int


@dataclass(frozen=True)
class Reading:
    """A reading of both detectors at the frequency last set, with |S21| in
    dB (the attenuator taken back off) and its phase in degrees by the
    detector model; NaN for a detector out of its range."""

    frequency_hz: int
    magnitude: AdcReading
    phase: AdcReading
    s21_db: float
    s21_deg: float


@dataclass(frozen=True)
class DetectorModel:
    """What the detectors' microvolts mean: |S21| dB = (uV - at 0 dB) / per dB
    + attenuation step * attenuation code; degrees = (uV - at 0 degrees) /
    per degree. A value left at None is the measurement layer's default,
    the sweep tool's (the simulated instrument's detectors: -20000 uV per
    dB and -5000 uV per degree, both through 0, 10 dB an attenuator step)."""

    magnitude_uv_per_db: Optional[float] = None
    magnitude_uv_at_0_db: Optional[float] = None
    phase_uv_per_degree: Optional[float] = None
    phase_uv_at_0_degrees: Optional[float] = None
    attenuation_step_db: Optional[float] = None


def _decode(word: int) -> AdcReading:
    flag = ctypes.c_int32()
    counts = ll.OstrelADCResultToCounts(word, 0, ctypes.byref(flag))
    microvolts = ll.OstrelADCResultTouVolts(word, 0, ctypes.byref(flag))
    return AdcReading(word, counts, microvolts, flag.value)


class Instrument:
    """An instrument reached through the library.

    Use it as a context manager, which opens it and closes it again::

        with ostrel.Instrument() as vna:
            vna.reset()
            print(vna.read())

    or call `open()` and `close()` yourself; closing twice is harmless. A
    call that the library answers with a result code other than 0 raises
    the matching `OstrelError` subclass. Calls on one instrument are
    serialised, so it may be shared between threads.
    """

    def __init__(self, reference_clock_hz: int = DEFAULT_REFERENCE_CLOCK_HZ,
                 detector: Optional[DetectorModel] = None, open: bool = False) -> None:
        self.reference_clock_hz = _whole(reference_clock_hz, "reference_clock_hz", 1)
        self.detector = detector if detector is not None else DetectorModel()
        self._handle: Optional[ctypes._Pointer] = None  # type: ignore[name-defined]
        self._lock = threading.RLock()
        self._sweeping = False
        self._tuning_word = 0
        self._attenuation = 0
        self._speed = 4
        if open:
            self.open()

    # ---- opening and closing ---------------------------------------------

    @property
    def is_open(self) -> bool:
        return self._handle is not None

    def open(self) -> "Instrument":
        """Opens the instrument (nothing happens if it is open already).
        Raises NotOpenedError when the library cannot open one."""
        with self._lock:
            if self._handle is None:
                error = ctypes.c_int32(-1)
                handle = ll.OstrelOpen(0, 0, 0, ctypes.byref(error))
                if not handle:
                    code = error.value if error.value != 0 else ll.Result.NOT_OPENED
                    raise error_for(code, "OstrelOpen",
                                    "no instrument (is the device library beside the "
                                    "library, the instrument connected and powered?)")
                self._handle = handle
        return self

    def close(self) -> None:
        """Closes the instrument. Closing a closed instrument does nothing."""
        with self._lock:
            if self._sweeping:
                raise RuntimeError("the instrument is sweeping: it cannot be closed from "
                                   "inside the sweep")
            handle, self._handle = self._handle, None
            if handle is not None:
                check(ll.OstrelClose(handle), "OstrelClose")

    def __enter__(self) -> "Instrument":
        return self.open()

    def __exit__(self, *exc_info: object) -> None:
        self.close()

    def __del__(self) -> None:
        # An instrument dropped without close() is closed, so no record
        # outlives the object that owns it.
        try:
            if self._handle is not None:
                ll.OstrelClose(self._handle)
                self._handle = None
        except Exception:
            pass

    def __repr__(self) -> str:
        state = "open" if self.is_open else "closed"
        return f"<ostrel.Instrument {state}, reference clock {self.reference_clock_hz} Hz>"

    @property
    def handle(self) -> "ctypes._Pointer":  # type: ignore[name-defined]
        """The library handle, for calls through `ostrel.lowlevel`.
        Raises BadHandleError when the instrument is closed."""
        if self._sweeping:
            raise RuntimeError("the instrument is sweeping: no call on it from inside the sweep")
        if self._handle is None:
            raise BadHandleError(ll.Result.BAD_HANDLE, "Instrument", "the instrument is closed")
        return self._handle

    # ---- settings -----------------------------------------------------------

    def reset(self) -> None:
        """Resets and synchronises the two synthesisers."""
        with self._lock:
            check(ll.OstrelResetDDS(self.handle), "OstrelResetDDS")

    def tuning_word(self, frequency_hz: float) -> int:
        """The synthesisers' tuning word nearest below `frequency_hz`."""
        return ll.OstrelFreqToTW(self.reference_clock_hz, _hertz(frequency_hz))

    def set_frequency(self, frequency_hz: float) -> int:
        """Loads both synthesisers with the tuning word of `frequency_hz` (the
        second is the phase detector's reference) and returns the frequency
        they really produce, in Hz."""
        word = self.tuning_word(frequency_hz)
        with self._lock:
            check(ll.OstrelSetDDS(self.handle, word, 0, 0, word, 0, 0, None), "OstrelSetDDS")
            self._tuning_word = word
        return ll.OstrelTWToFreq(self.reference_clock_hz, word)

    @property
    def frequency_hz(self) -> int:
        """The frequency the synthesisers were last loaded with."""
        return ll.OstrelTWToFreq(self.reference_clock_hz, self._tuning_word)

    def set_attenuation(self, code: int) -> None:
        """Sets the step attenuator to `code` (0..7)."""
        if not 0 <= int(code) <= 7:
            raise ValueError(f"attenuation code {code} is outside 0..7")
        with self._lock:
            check(ll.OstrelSetAtten(self.handle, int(code)), "OstrelSetAtten")
            self._attenuation = int(code)

    @property
    def attenuation(self) -> int:
        """The attenuation code last set."""
        return self._attenuation

    def set_speed(self, code: int, selector: int = ll.ADC_BOTH) -> None:
        """Sets the ADCs' speed code (0..31; higher is slower and quieter)
        for the ADC `selector` picks (both by default)."""
        if not 0 <= int(code) <= 31:
            raise ValueError(f"speed code {code} is outside 0..31")
        with self._lock:
            check(ll.OstrelSetADCSpeed(self.handle, int(code), int(selector)), "OstrelSetADCSpeed")
            self._speed = int(code)

    # ---- readings -------------------------------------------------------------

    def read_words(self, settle_us: int = 1000, timeout_ms: int = 1000,
                   averages: int = 1) -> list:
        """Starts conversions of both ADCs at the frequency set and returns
        the raw (magnitude, phase) words of `averages` readings."""
        averages = _whole(averages, "averages", 1)
        settle_us = _whole(settle_us, "settle_us", 0)
        timeout_us = _whole(timeout_ms, "timeout_ms", 1, _UINT32_MAX // 1000) * 1000
        first, second = ctypes.c_uint32(), ctypes.c_uint32()
        stamp = ctypes.c_uint32()
        words = []
        with self._lock:
            handle = self.handle
            check(ll.OstrelStartADC(handle, 0, settle_us, 0, None, ll.ADC_BOTH),
                  "OstrelStartADC")
            for reading in range(1, averages + 1):
                # Every reading but the last restarts the next conversion;
                # the last leaves none running.
                restart = ctypes.pointer(stamp) if reading < averages else ll.NO_RESTART
                check(ll.OstrelGetADCResult(handle, timeout_us, ctypes.byref(first), 32, None, 0,
                                            settle_us, restart, ll.ADC_BOTH,
                                            ctypes.byref(second)),
                      "OstrelGetADCResult")
                words.append((first.value, second.value))
        return words

    def read(self, settle_us: int = 1000, timeout_ms: int = 1000) -> Reading:
        """One reading of both detectors at the frequency set: the raw words,
        counts, microvolts and range flags, and |S21| in dB and degrees."""
        (magnitude_word, phase_word), = self.read_words(settle_us, timeout_ms)
        magnitude, phase = _decode(magnitude_word), _decode(phase_word)
        s21_db, s21_deg = _measure.convert(self._layer_settings(), magnitude.microvolts,
                                           magnitude.range, phase.microvolts, phase.range)
        return Reading(self.frequency_hz, magnitude, phase, s21_db, s21_deg)

    # ---- sweeps ---------------------------------------------------------------

    def sweep(self, start: Optional[float] = None, stop: Optional[float] = None,
              points: Optional[int] = None, spacing: str = "lin",
              frequencies: Union[None, Sequence[float], str, "os.PathLike[str]"] = None,
              averages: Optional[int] = None,
              calibration: Optional[Union[str, "os.PathLike[str]"]] = None,
              retries: Optional[int] = None,
              progress: Optional[Callable[[int, int], object]] = None, *,
              settle_us: Optional[int] = None, timeout_ms: Optional[int] = None,
              selector: int = ll.ADC_BOTH, reflection: bool = False,
              allow_repeats: bool = False, reference: Any = None, math: Optional[str] = None,
              smooth: Optional[float] = None,
              group_delay_aperture: Optional[int] = None,
              kit: Optional[Union[str, "os.PathLike[str]"]] = None,
              electrical_delay_ns: float = 0.0, port_extension_ns: float = 0.0,
              port_extension_loss_db: float = 0.0, z0: float = 50.0) -> "SweepResult":
        """Measures S21 over a plan, as the sweep tool does, and returns the
        points as NumPy arrays (see SweepResult).

        The plan: `points` frequencies from `start` to `stop` (Hz) inclusive,
        evenly spaced (`spacing="lin"`) or in a constant ratio ("log"), or
        ("harmonic", no `start`) stop/points, 2 stop/points, ... stop, the
        grid of a low-pass time-domain view (SweepResult.time_domain); or
        the `frequencies` given (a sequence of Hz, or the path of a
        frequency list file in the sweep tool's syntax). Each is rounded to
        the synthesisers' nearest tuning word; `frequency_hz` is what they
        produce (a real number, word x reference clock / 2^32), `planned_hz`
        what was asked for (whole hertz; the Touchstone rows and markers are
        at these).

        `group_delay_aperture` is the odd number of points the group delay
        is taken over, between neighbours in frequency (unset: 3, the
        central difference); `unambiguous_delay_ns` and `warnings` of the
        result tell how far the plan's steps let it be trusted.

        `averages` readings are taken at each point; a point whose call
        fails is measured again up to `retries` more times (each unset: the
        layer's default, as for `settle_us` and `timeout_ms`). A plan whose
        neighbours round to the same tuning word is refused (LayerError)
        unless `allow_repeats`. The speed code
        and attenuation are the instrument's (set_speed, set_attenuation).
        `calibration` is a calibration file of the sweep tool whose thru is
        applied (refused with the first difference if it was made with other
        settings, or when this plan leaves its span; a plan inside the span
        of a calibration made over another plan has it interpolated, and
        the result's `interpolated_from` says from how many points); with
        an `isolation` standard in it, the leakage is taken out too.
        `progress(done, total)` is called after every point.

        `kit` (a kit file's path, as the sweep tool's --kit) gives a
        reflection calibration's open, short and load as they really are;
        it is also recorded by save_calibration. `electrical_delay_ns`,
        `port_extension_ns` and `port_extension_loss_db` move the reference
        plane and `z0` refers S11 to another real impedance, as the sweep
        tool's options of those names.

        A failure raises the OstrelError of the call, with the points
        measured before it in its `result`; Ctrl-C raises SweepInterrupted
        (a KeyboardInterrupt) with them in its `result`. Either way the
        instrument stays open and usable.

        `reference` (a ReferenceTrace, Touchstone, scikit-rf Network or the
        path of a .s1p, .s2p or CSV) is interpolated onto the plan (refused
        with LayerError where it does not cover it) and `math`
        ("data/reference" or "data-reference") worked against it, as the
        sweep tool's --reference and --math: the result's `reference` and
        `math_values`, and the columns of its CSV. `smooth` averages the
        calibrated trace over that percentage of the span, in complex form,
        once the sweep has ended (--smooth).
        """
        settings = self._layer_settings()
        if averages is not None:
            settings.averages = _whole(averages, "averages", 1)
        if retries is not None:
            settings.retries = _whole(retries, "retries", 0)
        if settle_us is not None:
            settings.settleMicroseconds = _whole(settle_us, "settle_us", 0)
        if timeout_ms is not None:
            settings.timeoutMilliseconds = _whole(timeout_ms, "timeout_ms", 1, _UINT32_MAX // 1000)
        settings.selector = _whole(selector, "selector", 0, 0x7FFFFFFF)
        settings.reflection = 1 if reflection else 0
        settings.allowRepeats = 1 if allow_repeats else 0
        if group_delay_aperture is not None:
            settings.groupDelayAperture = _whole(group_delay_aperture, "group_delay_aperture", 3)
        listed = None
        if frequencies is not None:
            if isinstance(frequencies, (str, os.PathLike)):
                listed = _measure.parse_frequency_list(_measure.read_file(os.fspath(frequencies)),
                                                       self.reference_clock_hz)
            else:
                listed = [_hertz(f) for f in frequencies]
            spacing, start_hz, stop_hz, count = "list", 0, 0, len(listed)
        else:
            if spacing not in ("lin", "log", "harmonic"):
                raise ValueError(f"spacing {spacing!r} is not lin, log or harmonic")
            if spacing == "harmonic":
                if start is not None:
                    raise ValueError("a harmonic plan starts at stop / points: leave out start")
                start = 0
            if start is None or stop is None or points is None:
                raise ValueError("a sweep needs start, stop and points, or frequencies")
            start_hz, stop_hz = _hertz(start), _hertz(stop)
            count = _whole(points, "points", 1)
        with self._lock:
            handle = self.handle
            # The progress callback runs inside the measuring loop: a call on
            # this instrument from there would cut into the loop's frames.
            self._sweeping = True
            try:
                return run_sweep(handle, settings, spacing, start_hz, stop_hz, count, listed,
                                 calibration, progress, reference, math, smooth, kit=kit,
                                 plane=(electrical_delay_ns, port_extension_ns, port_extension_loss_db, z0))
            finally:
                self._sweeping = False

    def _layer_settings(self) -> "_measure.Settings":
        settings = _measure.default_settings()
        settings.referenceClockHz = self.reference_clock_hz
        settings.speedCode = self._speed
        settings.attenuation = self._attenuation
        model = self.detector
        for field, value in (("magnitudeMicrovoltsPerDb", model.magnitude_uv_per_db),
                             ("magnitudeMicrovoltsAt0Db", model.magnitude_uv_at_0_db),
                             ("phaseMicrovoltsPerDegree", model.phase_uv_per_degree),
                             ("phaseMicrovoltsAt0Degrees", model.phase_uv_at_0_degrees),
                             ("attenuationStepDb", model.attenuation_step_db)):
            if value is not None:
                setattr(settings, field, float(value))
        return settings


#: The largest value of the C interface's unsigned 32-bit arguments.
_UINT32_MAX = 0xFFFFFFFF


def _whole(value: int, name: str, minimum: int, maximum: int = _UINT32_MAX) -> int:
    """`value` as a whole number from `minimum` to `maximum` (by default the
    range of the 32-bit argument it is passed to, which would otherwise
    keep only its low bits); ValueError naming `name` otherwise."""
    if isinstance(value, bool) or int(value) != value or not minimum <= value <= maximum:
        raise ValueError(f"{name} must be a whole number from {minimum} to {maximum}, not {value}")
    return int(value)


def _hertz(value: float) -> int:
    hertz = int(round(float(value)))
    if not 0 <= hertz <= 0xFFFFFFFF:
        raise ValueError(f"frequency {value} Hz is outside 0..4294967295 Hz")
    return hertz

