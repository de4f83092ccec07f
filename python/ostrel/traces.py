"""Touchstone files read back, reference traces and scikit-rf objects.

Files are parsed by the measurement layer's own readers (the ones the sweep
tool's --reference and --merge use): Touchstone versions 1.x and 2.0, S, Y
or Z in DB, MA or RI, read to S at 50 ohms; and the CSV the layer writes.
scikit-rf is optional: ``to_skrf`` and ``from_skrf`` need it, and say so
when it is not installed.
"""

from __future__ import annotations

import os
from dataclasses import dataclass
from typing import Any, Optional, Union

import numpy as np

from . import _measure

PathLike = Union[str, "os.PathLike[str]"]

#: The largest file the readers take, as the layer's limit.
MAX_FILE_BYTES = 64 * 1024 * 1024


@dataclass(frozen=True)
class ReferenceTrace:
    """A trace to compare a sweep with: S21 (or S11 when `reflection`) at
    rising frequencies, NaN where its source had no value."""

    frequency_hz: np.ndarray
    values: np.ndarray
    reflection: bool = False
    name: str = ""

    @property
    def db(self) -> np.ndarray:
        with np.errstate(divide="ignore"):
            return 20 * np.log10(np.abs(self.values))

    @property
    def deg(self) -> np.ndarray:
        return np.degrees(np.angle(self.values))


@dataclass(frozen=True)
class Touchstone:
    """A Touchstone file as the layer reads it: `s` is one matrix a
    frequency (ports x ports, S at 50 ohms whatever the file's
    `reference_ohms`)."""

    frequency_hz: np.ndarray
    s: np.ndarray
    ports: int
    name: str
    reference_ohms: float

    @property
    def s11(self) -> np.ndarray:
        return self.s[:, 0, 0]

    @property
    def s21(self) -> np.ndarray:
        if self.ports < 2:
            raise ValueError(f"{self.name} is a one-port file: it holds S11 only")
        return self.s[:, 1, 0]

    def reference(self, reflection: Optional[bool] = None) -> ReferenceTrace:
        """The reference trace of this file: S11 (`reflection`), else S21;
        by default S11 of a one-port file, S21 of a two-port one."""
        if reflection is None:
            reflection = self.ports == 1
        values = self.s11 if reflection else self.s21
        return ReferenceTrace(self.frequency_hz, values, bool(reflection), self.name)


def _read_bounded(path: PathLike) -> bytes:
    with open(path, "rb") as stream:
        data = stream.read(MAX_FILE_BYTES + 1)
    if len(data) > MAX_FILE_BYTES:
        raise _measure.LayerError(f"{os.fspath(path)} is larger than {MAX_FILE_BYTES} bytes")
    return data


def read_touchstone(path: PathLike) -> Touchstone:
    """Reads a .s1p or .s2p file (LayerError naming the line otherwise)."""
    name = os.path.basename(os.fspath(path))
    lower = name.lower()
    ports = 1 if lower.endswith(".s1p") else 2 if lower.endswith(".s2p") else 0
    if ports == 0:
        raise ValueError(f"{name}: a Touchstone file is read as .s1p or .s2p")
    try:
        hertz, values, ohms = _measure.read_touchstone(_read_bounded(path), ports)
    except _measure.LayerError as error:
        raise _measure.LayerError(f"{name}: {error}", error.call) from None
    s = values.reshape(len(hertz), ports, ports)
    if ports == 2:
        # The layer hands the pairs over as 11, 21, 12, 22: rows of a
        # column-major matrix.
        s = s.transpose(0, 2, 1)
    return Touchstone(hertz, s, ports, os.path.splitext(name)[0], ohms)


def read_reference(path: PathLike, reflection: bool = False) -> ReferenceTrace:
    """A reference from a .s1p, .s2p or a CSV the layer wrote, for a sweep
    of S11 (`reflection`) or S21, as the sweep tool's --reference reads it."""
    name = os.path.basename(os.fspath(path))
    hertz, values = _measure.read_reference(name, _read_bounded(path), reflection)
    return ReferenceTrace(hertz, values, bool(reflection), name)


def as_reference(reference: Any, reflection: bool) -> ReferenceTrace:
    """A ReferenceTrace from what a caller may give: one, a Touchstone, a
    scikit-rf Network, or a file's path."""
    if isinstance(reference, ReferenceTrace):
        return reference
    if isinstance(reference, Touchstone):
        return reference.reference(reflection)
    if isinstance(reference, (str, os.PathLike)):
        return read_reference(reference, reflection)
    if hasattr(reference, "s") and hasattr(reference, "f"):
        return from_skrf(reference, reflection)
    raise TypeError("a reference is a ReferenceTrace, a Touchstone, a scikit-rf Network or a path")


def _skrf():
    try:
        import skrf  # type: ignore[import-not-found]
    except ImportError as error:
        raise ImportError("this needs scikit-rf (the Python package skrf): pip install scikit-rf, "
                          "or on Debian apt-get install python3-scikit-rf") from error
    return skrf


def from_skrf(network: Any, reflection: Optional[bool] = None) -> ReferenceTrace:
    """A reference trace from a scikit-rf Network: S11 (`reflection`), else
    S21; by default S11 of a one-port network, S21 otherwise. A network in
    another reference impedance is renormalised to 50 ohms first."""
    _skrf()
    ports = network.s.shape[1]
    if reflection is None:
        reflection = ports == 1
    if not reflection and ports < 2:
        raise ValueError("a one-port network holds S11 only; a transmission sweep compares S21")
    s = np.array(network.s, dtype=complex)
    z0 = np.asarray(network.z0, dtype=complex)
    if not np.allclose(z0, 50.0):
        s = _renormalised(s, z0)
    values = s[:, 0, 0] if reflection else s[:, 1, 0]
    return ReferenceTrace(np.asarray(network.f, dtype=float), values, bool(reflection),
                          network.name or "")


def _renormalised(s: np.ndarray, z0: np.ndarray) -> np.ndarray:
    """S in one real reference resistance on every port, at 50 ohms:
    (S - G)(1 - G S)^-1, G what a 50 ohm load reflects in that reference
    (the layer's reader does the same for files)."""
    if np.any(np.abs(z0.imag) > 0) or not np.allclose(z0, z0.flat[0]):
        raise ValueError("a network whose ports have different or complex references is not read")
    ohms = z0.real.flat[0]
    g = (50.0 - ohms) / (50.0 + ohms)
    identity = np.eye(s.shape[1])
    return np.array([(m - g * identity) @ np.linalg.inv(identity - g * m) for m in s])


def to_skrf(result: Any, name: Optional[str] = None) -> Any:
    """A scikit-rf Network of a sweep result: one-port (S11) for a
    reflection sweep, two-port for transmission (S21 measured; S11, S12
    and S22 zero, as in the sweep's Touchstone file). Points without a value
    are left out, as the file leaves them out."""
    skrf = _skrf()
    values = result.s11 if result.reflection else result.s21
    hertz = np.asarray(result.frequency_hz, dtype=float)
    kept = np.isfinite(values)
    if np.any(np.diff(hertz[kept]) <= 0):
        raise ValueError("a network needs rising frequencies")
    ports = 1 if result.reflection else 2
    s = np.zeros((int(kept.sum()), ports, ports), dtype=complex)
    if result.reflection:
        s[:, 0, 0] = values[kept]
    else:
        s[:, 1, 0] = values[kept]
    frequency = skrf.Frequency.from_f(hertz[kept], unit="hz")
    return skrf.Network(frequency=frequency, s=s, z0=50.0,
                        name=name if name is not None else ("s11" if result.reflection else "s21"))
