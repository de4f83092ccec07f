"""Touchstone files read back, references and maths, smoothing, and
scikit-rf objects (where scikit-rf is installed)."""

import sys

import numpy as np
import pytest

import ostrel

BAND = {"start": 1e6, "stop": 60e6, "points": 60}


@pytest.fixture
def line(simulator):
    """A delay line: every point within the converters' range, no noise."""
    simulator(DUT="delayline", NOISE=0)
    return simulator


def sweep(**arguments):
    with ostrel.Instrument() as vna:
        return vna.sweep(**{**BAND, **arguments})


@pytest.mark.parametrize("form", ["db", "ma", "ri"])
def test_the_files_a_sweep_writes_read_back_equal(line, tmp_path, form):
    result = sweep()
    path = tmp_path / "line.s2p"
    result.to_touchstone(path, format=form)
    read = ostrel.read_touchstone(path)
    assert read.ports == 2 and read.name == "line"
    # Rows at the planned frequencies, values to nine significant digits.
    np.testing.assert_array_equal(read.frequency_hz, result.planned_hz)
    np.testing.assert_allclose(read.s21, result.s21, rtol=1e-8)
    assert np.max(np.abs(read.s[:, 0, :])) < 1e-12  # written as -300 dB or zero


def test_read_touchstone_names_the_line(tmp_path):
    path = tmp_path / "bad.s1p"
    path.write_text("# MHZ S RI R 50\n1 0.5 0\n2 0.5\n")
    with pytest.raises(ostrel.LayerError, match="bad.s1p: line 3: the last record has 2 of its 3"):
        ostrel.read_touchstone(path)
    with pytest.raises(ValueError, match="read as .s1p or .s2p"):
        ostrel.read_touchstone(tmp_path / "file.txt")


def test_a_sweep_against_itself_and_smoothing(line, tmp_path):
    first = sweep()
    first.to_csv(tmp_path / "first.csv")
    # The same sweep again against the first's CSV: 0 dB and 0 degrees.
    again = sweep(reference=tmp_path / "first.csv", math="data/reference")
    ratio = again.math_values
    np.testing.assert_allclose(np.abs(ratio), 1.0, atol=1e-6)
    np.testing.assert_allclose(np.angle(ratio), 0.0, atol=1e-6)
    header = next(line for line in again.csv_text().splitlines() if not line.startswith("#"))
    assert header.endswith(
        "reference_db,reference_deg,data_over_reference_db,data_over_reference_deg")
    # The same maths on a result after the sweep, against its own file.
    first.to_touchstone(tmp_path / "first.s2p")
    difference = first.against(tmp_path / "first.s2p", "data-reference")
    assert np.max(np.abs(difference)) < 1e-4
    with pytest.raises(ostrel.LayerError, match="1 MHz lies outside the reference's span"):
        sweep(reference=ostrel.ReferenceTrace(np.array([2e6, 70e6]), np.array([1, 1j])))

    smoothed = sweep(smooth=10)
    rows = [line for line in smoothed.csv_text().splitlines() if not line.startswith("#")]
    assert rows[1].endswith(",10")
    s21 = first.s21
    window = [np.mean(s21[max(0, i - r):i + r + 1]) for i, r in
              ((i, min(2, i, len(s21) - 1 - i)) for i in range(len(s21)))]
    np.testing.assert_allclose(smoothed.s21, window, rtol=1e-5)
    with pytest.raises(ostrel.LayerError, match="above 0 and at most 100"):
        sweep(smooth=150)


def test_scikit_rf_round_trip(line, tmp_path):
    skrf = pytest.importorskip("skrf")
    result = sweep()
    network = result.to_skrf(name="line")
    assert isinstance(network, skrf.Network) and network.name == "line"
    np.testing.assert_array_equal(network.f, result.frequency_hz)
    np.testing.assert_allclose(network.s[:, 1, 0], result.s21)
    # Files scikit-rf writes from the same data read back the same.
    for form in ("db", "ma", "ri"):
        network.write_touchstone(filename="skrf_" + form, dir=str(tmp_path), form=form)
        read = ostrel.read_touchstone(tmp_path / f"skrf_{form}.s2p")
        np.testing.assert_allclose(read.frequency_hz, result.frequency_hz, rtol=1e-9)
        np.testing.assert_allclose(read.s21, result.s21, rtol=1e-6, atol=1e-9)
    # A network as a reference: the sweep against it is 0 dB.
    reference = ostrel.from_skrf(network)
    assert not reference.reflection and reference.name == "line"
    again = sweep(reference=network, math="data/reference")
    np.testing.assert_allclose(np.abs(again.math_values), 1.0, atol=1e-9)


def test_reflection_to_skrf_is_one_port(simulator):
    skrf = pytest.importorskip("skrf")
    simulator(PATH="reflection", NOISE=0, DUT="series-rlc")
    result = sweep(reflection=True)
    network = result.to_skrf()
    assert network.nports == 1
    np.testing.assert_allclose(network.s[:, 0, 0], result.s11[np.isfinite(result.s11)])
    assert ostrel.from_skrf(network).reflection
    # The same impedances in a 75 ohm reference read back at 50 ohms.
    z = 50 * (1 + network.s[:, 0, 0]) / (1 - network.s[:, 0, 0])
    in75 = skrf.Network(frequency=network.frequency, s=((z - 75) / (z + 75)).reshape(-1, 1, 1), z0=75)
    np.testing.assert_allclose(ostrel.from_skrf(in75).values, network.s[:, 0, 0], atol=1e-12)


def test_without_scikit_rf_the_error_names_the_package(line, monkeypatch):
    result = sweep(points=3)
    monkeypatch.setitem(sys.modules, "skrf", None)
    with pytest.raises(ImportError, match="scikit-rf"):
        result.to_skrf()
