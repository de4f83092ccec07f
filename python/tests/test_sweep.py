"""Sweeps through the package: the result's arrays, plans, retries, failures
and interruption."""

import os
import signal

import numpy as np
import pytest

import ostrel
from conftest import is_live


@pytest.fixture
def vna(simulator):
    simulator(NOISE=0)
    with ostrel.Instrument() as instrument:
        yield instrument


def test_the_result_carries_the_tool_columns(vna):
    result = vna.sweep(5e6, 15e6, 101)
    assert len(result) == 101 and result.complete and not result.calibrated
    assert list(result.keys()) == list(ostrel.COLUMN_NAMES)
    assert result.planned_hz[0] == 5_000_000 and result.planned_hz[-1] == 15_000_000
    # The frequency reported is the one the synthesisers' word produces,
    # exactly, within half a word step of the plan.
    produced = [int(w) * 180_000_000 / 2**32 for w in result.tuning_word]
    np.testing.assert_allclose(result.frequency_hz, produced, rtol=0, atol=1e-6)
    assert np.all(np.abs(result.frequency_hz - result.planned_hz) <= 180_000_000 / 2**32 / 2)
    assert result.s21.dtype == np.complex128
    np.testing.assert_allclose(20 * np.log10(np.abs(result.s21)), result.s21_db, atol=1e-9)
    assert result["adc1_uv"] is result.adc1_uv
    with pytest.raises(ValueError):
        result.s21_db[0] = 0.0  # the arrays are the measurement, read-only
    markers = result.markers()
    assert markers.peak.found and abs(markers.peak.frequency_hz - 10e6) <= 100e3
    assert markers.loaded_q == pytest.approx(markers.centre_hz / markers.bandwidth_hz)
    assert "peak:" in str(markers)


@pytest.mark.parametrize("reflection", [False, True])
def test_the_columns_are_named_as_the_layer_names_its_csv_columns(simulator, reflection):
    simulator(NOISE=0, PATH="reflection" if reflection else "transmission")
    with ostrel.Instrument() as instrument:
        result = instrument.sweep(5e6, 15e6, 3, reflection=reflection)
    lines = result.csv_text().splitlines()
    header = lines[1 if lines[0].startswith("#") else 0].split(",")
    # The package's own: the complex ratio and the attempts; the CSV's own: calibrated.
    named = [name for name in result.keys() if name not in ("s21", "s11", "attempts")]
    assert named == [name for name in header if name != "calibrated"]


def test_plans(vna, tmp_path):
    listed = vna.sweep(frequencies=[7e6, 5e6, 12.5e6])
    assert list(listed.planned_hz) == [7_000_000, 5_000_000, 12_500_000]
    # A Touchstone file lists its frequencies rising: this order has no file.
    with pytest.raises(ValueError, match="rising"):
        listed.to_touchstone(tmp_path / "falling.s2p")
    assert not (tmp_path / "falling.s2p").exists()

    spacing = tmp_path / "plan.txt"
    spacing.write_text("# three points\n1M\n2.5M  # in between\n4M\n")
    assert list(vna.sweep(frequencies=spacing).planned_hz) == [1_000_000, 2_500_000, 4_000_000]

    logarithmic = vna.sweep(1e6, 81e6, 3, spacing="log")
    assert list(logarithmic.planned_hz) == [1_000_000, 9_000_000, 81_000_000]

    spacing.write_text("1M\n\nfast\n")
    with pytest.raises(ostrel.LayerError, match="line 3"):
        vna.sweep(frequencies=spacing)


@pytest.mark.parametrize("arguments, error", [
    ({"start": 15e6, "stop": 5e6, "points": 11}, ostrel.LayerError),
    ({"start": 5e6, "stop": 15e6, "points": 0}, ValueError),
    ({"start": 5e6, "stop": 15e6, "points": 11, "spacing": "cubic"}, ValueError),
    ({"start": 5e6, "stop": 15e6}, ValueError),
    ({"start": 5e6, "stop": 15e6, "points": 11, "averages": 0}, ValueError),
    ({"start": 5e6, "stop": 15e6, "points": 11, "calibration": "/nowhere.cal"},
     FileNotFoundError),
])
def test_bad_sweeps_are_refused_before_measuring(vna, arguments, error):
    with pytest.raises(error):
        vna.sweep(**arguments)
    assert len(vna.sweep(5e6, 15e6, 3)) == 3


# Integers beyond the C interface's 32 bits would otherwise keep only their
# low bits: 2**32 + 5 points would measure 5.
@pytest.mark.parametrize("arguments, name", [
    ({"start": 5e6, "stop": 15e6, "points": 2**32 + 5}, "points"),
    ({"start": 5e6, "stop": 15e6, "points": 3, "averages": 2**32 + 1}, "averages"),
    ({"start": 5e6, "stop": 15e6, "points": 3, "retries": 2**32}, "retries"),
    ({"start": 5e6, "stop": 15e6, "points": 3, "settle_us": -1}, "settle_us"),
    ({"start": 5e6, "stop": 15e6, "points": 3, "timeout_ms": 4294968}, "timeout_ms"),
])
def test_integers_outside_their_c_type_are_refused_by_name(vna, arguments, name):
    with pytest.raises(ValueError, match=name):
        vna.sweep(**arguments)


def test_a_reading_time_out_beyond_the_microsecond_counter_is_refused(vna):
    # 4294968 ms is 4294968000 us, which would wrap to a 704 us wait.
    with pytest.raises(ValueError, match="timeout_ms must be a whole number from 1 to 4294967"):
        vna.read(timeout_ms=4294968)


def test_input_files_are_read_bounded_and_refused_when_not_text(vna, tmp_path):
    with pytest.raises(OSError, match="/dev/zero is not a text file"):
        vna.sweep(frequencies="/dev/zero")
    with pytest.raises(OSError, match="/dev/zero is not a text file"):
        vna.sweep(5e6, 15e6, 3, calibration="/dev/zero")


def test_files_keep_their_mode_and_links(vna, tmp_path):
    whole = vna.sweep(5e6, 15e6, 3)
    shared = tmp_path / "shared.csv"
    shared.write_text("old\n")
    shared.chmod(0o664)
    whole.to_csv(shared)
    assert shared.stat().st_mode & 0o7777 == 0o664
    assert shared.read_text() == whole.csv_text()
    (tmp_path / "current.cal").symlink_to("dated.cal")
    whole.save_calibration(tmp_path / "current.cal")
    assert (tmp_path / "current.cal").is_symlink()
    assert (tmp_path / "dated.cal").read_text().startswith("ostrel-calibration")
    assert sorted(path.name for path in tmp_path.iterdir()) == ["current.cal", "dated.cal", "shared.csv"]


def test_a_failed_point_is_retried_or_raises_with_the_points_so_far(simulator):
    simulator(NOISE=0, FAIL_READ_AT=20)
    with ostrel.Instrument() as vna:
        full = vna.sweep(5e6, 15e6, 21)
    assert full.complete and full.retried_points == 1

    handles = []
    with pytest.raises(ostrel.DeviceError) as raised:
        with ostrel.Instrument() as vna:
            handles.append(vna.handle)
            vna.sweep(5e6, 15e6, 21, retries=0)
    assert raised.value.call == "OstrelGetADCResult"
    # Where, in the sweep tool's words (the layer's).
    assert "the sweep stopped at point" in str(raised.value) and "of 21 (" in str(raised.value)
    partial = raised.value.result
    assert 0 < len(partial) < 21 and not partial.complete
    np.testing.assert_array_equal(partial.s21_db, full.s21_db[:len(partial)])
    assert not is_live(handles[0])


def interrupt_by_exception(at):
    def progress(done, _total):
        if done == at:
            raise KeyboardInterrupt
    return progress


def interrupt_by_signal(at):
    def progress(done, _total):
        if done == at:
            os.kill(os.getpid(), signal.SIGINT)
    return progress


@pytest.mark.parametrize("interrupt", [interrupt_by_exception, interrupt_by_signal])
def test_an_interrupted_sweep_keeps_its_points_and_the_instrument(vna, interrupt):
    full = vna.sweep(5e6, 15e6, 41)
    with pytest.raises(ostrel.SweepInterrupted) as raised:
        vna.sweep(5e6, 15e6, 41, progress=interrupt(at=17))
    assert isinstance(raised.value, KeyboardInterrupt)
    partial = raised.value.result
    # A signal is seen by the loop before the next point at the latest.
    assert 17 <= len(partial) <= 18
    for name in ("frequency_hz", "s21_db", "s21_deg", "adc1_word", "adc2_word"):
        np.testing.assert_array_equal(partial[name], full[name][:len(partial)])
    assert signal.getsignal(signal.SIGINT) is signal.default_int_handler
    # Still open and usable: the same sweep gives the same numbers again.
    assert vna.is_open
    np.testing.assert_array_equal(vna.sweep(5e6, 15e6, 41).s21_db, full.s21_db)


def test_the_layer_refuses_the_files_a_sweep_cannot_have(vna, tmp_path):
    whole = vna.sweep(5e6, 15e6, 11)
    with pytest.raises(ostrel.LayerError, match=r"a \.s1p file holds a one-port \(reflection\) sweep") as raised:
        whole.to_touchstone(tmp_path / "filter.s1p")
    assert isinstance(raised.value, ostrel.OstrelError)
    assert raised.value.call == "ostrel_measure_touchstone_text"
    with pytest.raises(ostrel.LayerError, match="'bogus' is not a standard of this sweep"):
        whole.save_calibration(tmp_path / "bogus.cal", "bogus")
    # An interrupted sweep exports what the sweep tool exports of one: its rows.
    with pytest.raises(ostrel.SweepInterrupted) as interrupted:
        vna.sweep(5e6, 15e6, 11, progress=interrupt_by_exception(at=4))
    partial = interrupted.value.result
    for export in (lambda: partial.to_touchstone(tmp_path / "partial.s2p"), partial.markers,
                   lambda: partial.save_calibration(tmp_path / "partial.cal")):
        with pytest.raises(ostrel.LayerError, match="4 of 11 points were measured"):
            export()
    partial.to_csv(tmp_path / "partial.csv")
    assert len((tmp_path / "partial.csv").read_text().splitlines()) == 1 + 1 + 4  # comment, header, rows
    assert sorted(path.name for path in tmp_path.iterdir()) == ["partial.csv"]


def test_points_on_one_tuning_word_are_measured_only_when_allowed(vna):
    with pytest.raises(ostrel.LayerError, match="round to the same tuning word"):
        vna.sweep(1000, 1001, 100)
    assert len(vna.sweep(1000, 1001, 100, allow_repeats=True)) == 100


def test_an_exception_from_progress_stops_the_sweep(vna):
    def progress(done, _total):
        if done == 3:
            raise RuntimeError("enough")
    with pytest.raises(RuntimeError, match="enough") as raised:
        vna.sweep(5e6, 15e6, 11, progress=progress)
    assert len(raised.value.result) == 3
    assert len(vna.sweep(5e6, 15e6, 11)) == 11


@pytest.mark.parametrize("call", [lambda vna: vna.close(), lambda vna: vna.read()])
def test_the_instrument_refuses_calls_from_inside_its_sweep(vna, call):
    def progress(done, _total):
        if done == 2:
            call(vna)
    with pytest.raises(RuntimeError, match="sweeping") as raised:
        vna.sweep(5e6, 15e6, 5, progress=progress)
    assert len(raised.value.result) == 2
    assert vna.is_open and len(vna.sweep(5e6, 15e6, 5)) == 5


def test_a_calibration_file_of_other_settings_is_left_as_it_is(vna, tmp_path):
    calibration = tmp_path / "thru.cal"
    # The band-pass stored as the thru: kept, with a warning about its skirts.
    with pytest.warns(ostrel.CalibrationWarning, match="5 MHz to 7 MHz"):
        vna.sweep(5e6, 15e6, 11).save_calibration(calibration)
    before = calibration.read_bytes()
    with pytest.raises(ostrel.LayerError, match="points"):
        vna.sweep(5e6, 15e6, 21).save_calibration(calibration)
    assert calibration.read_bytes() == before
    with pytest.raises(ostrel.LayerError, match="without a calibration"):
        vna.sweep(5e6, 15e6, 11, calibration=calibration).save_calibration(calibration)
    assert vna.sweep(5e6, 15e6, 11, calibration=calibration).calibrated


def test_read_speaks_rf(vna):
    vna.reset()
    vna.set_attenuation(2)
    vna.set_frequency(10e6)
    reading = vna.read()
    # -1 dB of the filter; the attenuator's 20 dB are taken back off.
    assert reading.s21_db == pytest.approx(-1.0, abs=0.01)
    assert reading.s21_deg == pytest.approx(0.0, abs=0.05)


def test_group_delay_range_warnings_and_aperture(simulator):
    # A 1,200 ns line on 500 kHz steps turns 216 degrees a step: folded.
    simulator(NOISE=0, DUT="delayline", DUT_DELAY_NS=1200)
    with ostrel.Instrument() as vna:
        coarse = vna.sweep(5e6, 15e6, 21)
        assert coarse.unambiguous_delay_ns == 1000.0
        assert len(coarse.warnings) == 1
        assert "from 5 MHz to 5.5 MHz (144 degrees) and at 19 more steps" in coarse.warnings[0]
        assert "unambiguous group delay: +/-1000 ns" in coarse.markers().text
        fine = vna.sweep(5e6, 5.5e6, 101, group_delay_aperture=5)
        assert fine.warnings == [] and fine.group_delay_aperture == 5
        np.testing.assert_allclose(fine.group_delay_ns, 1200.0, atol=1.0)
        assert fine.csv_text().startswith("# group_delay_ns: over 5 points in frequency order")
        with pytest.raises(ostrel.LayerError, match="odd number of points from 3"):
            vna.sweep(5e6, 15e6, 21, group_delay_aperture=4)
