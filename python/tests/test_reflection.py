"""Reflection sweeps: S11 through the simulator's bridge, corrected by an
open, short and load calibration made from Python."""

import numpy as np
import pytest

import ostrel

BAND = {"start": 5e6, "stop": 25e6, "points": 41, "reflection": True}


@pytest.fixture
def reflection_path(simulator):
    simulator(PATH="reflection", NOISE=0)
    return simulator


def sweep(**arguments):
    with ostrel.Instrument() as vna:
        return vna.sweep(**arguments)


def test_open_short_load_calibration_gives_the_device_s11(reflection_path, tmp_path):
    calibration = tmp_path / "reflection.cal"
    for standard in ("open", "short", "load"):
        reflection_path(DUT=standard)
        measured = sweep(**BAND)
        assert not measured.calibrated
        assert measured.save_calibration(calibration, standard=standard) == []

    # 100 ohm against 50 ohm reflects 1/3 at every frequency.
    reflection_path(DUT="resistor", DUT_R=100)
    raw = sweep(**BAND)
    corrected = sweep(**BAND, calibration=calibration)
    assert list(corrected.keys()) == list(ostrel.REFLECTION_COLUMN_NAMES)
    assert corrected.calibrated and corrected.reflection
    assert corrected.calibration_warnings == [] and raw.calibration_warnings == []
    np.testing.assert_allclose(corrected.s11, 1 / 3, atol=2e-3)
    np.testing.assert_allclose(corrected.z_re_ohm, 100, atol=1)
    np.testing.assert_allclose(corrected.vswr, 2, atol=0.02)
    # The bridge's error box is what the calibration took out.
    assert np.max(np.abs(raw.s11 - 1 / 3)) > 0.05

    text = corrected.touchstone_text()
    assert "# HZ S DB R 50" in text and len(text.splitlines()[-1].split()) == 3  # one-port
    assert corrected.csv_text().startswith("frequency_hz,planned_hz,tuning_word,s11_db,")
    assert isinstance(corrected.markers(), ostrel.ReflectionMarkers)


def test_a_load_that_cannot_be_right_is_kept_with_a_warning(reflection_path, tmp_path):
    calibration = tmp_path / "odd.cal"
    for standard, settings in (("open", {"DUT": "open"}), ("short", {"DUT": "short"})):
        reflection_path(**settings)
        assert sweep(**BAND).save_calibration(calibration, standard=standard) == []
    # A 10 ohm resistor stored as the load: kept, and warned about.
    reflection_path(DUT="resistor", DUT_R=10)
    with pytest.warns(ostrel.CalibrationWarning, match="the load does not lie 10 dB below") as caught:
        found = sweep(**BAND).save_calibration(calibration, standard="load")
    assert len(found) == len(caught) == 2
    assert all("at 5 MHz to 25 MHz (41 points)" in warning for warning in found)
    assert f"# warning: {found[0]}\n" in calibration.read_text()

    reflection_path(DUT="resistor", DUT_R=50)
    corrected = sweep(**BAND, calibration=calibration)
    assert corrected.calibrated and corrected.calibration_warnings == found
    assert f"! calibration warning: {found[0]}" in corrected.touchstone_text()


def test_a_transmission_standard_is_not_a_reflection_one(reflection_path, tmp_path):
    reflection_path(DUT="open")
    with pytest.raises(ostrel.LayerError, match="open, short or load"):
        sweep(**BAND).save_calibration(tmp_path / "x.cal", standard="thru")
    with pytest.raises(ostrel.LayerError, match="a reflection sweep writes a one-port file, named .s1p"):
        sweep(**BAND).to_touchstone(tmp_path / "x.s2p")
    assert not (tmp_path / "x.s2p").exists()
    reflection_path(DUT="short")
    sweep(**BAND).save_calibration(tmp_path / "x.cal", standard="short")
    with pytest.raises(ostrel.LayerError, match="the open"):
        sweep(**BAND, calibration=tmp_path / "x.cal")
