"""markers(at=, delta_to=, levels=): placed markers, deltas, filter levels,
the notch and the resonances, read by the layer as the sweep tool reads
them, and the requests it refuses."""

import math
import subprocess

import numpy as np
import pytest

import ostrel
from ostrel import LayerError


def sweep(**arguments):
    with ostrel.Instrument() as vna:
        return vna.sweep(**arguments)


def test_placed_markers_and_deltas_read_between_points(simulator):
    simulator(NOISE=0, DUT_STAGES=1)
    result = sweep(start=1e6, stop=40e6, points=391)
    markers = result.markers(at=[10e6, 10.05e6, 50e6], delta_to=1, levels=[-3, -20])
    first, between, outside = markers.readouts["placed"]
    # 10.05 MHz lies half way between two points: the mean of their values.
    i = int(np.argmin(np.abs(result.frequency_hz - 10.0e6)))
    assert first["read"] and between["read"]
    assert between["db"] == pytest.approx((result.s21_db[i] + result.s21_db[i + 1]) / 2, abs=2e-3)
    assert between["group_delay_ns"] == pytest.approx(
        (result.group_delay_ns[i] + result.group_delay_ns[i + 1]) / 2, abs=1e-3)
    assert not outside["read"] and "outside the sweep" in outside["missing"]
    delta = markers.readouts["deltas"][1]
    assert delta["hz"] == pytest.approx(50e3)
    assert delta["db"] == pytest.approx(between["db"] - first["db"], abs=1e-12)
    assert markers.readouts["deltas"][2]["db"] is None
    # One section of Q 5: -20 dB where Q (f/f0 - f0/f) = sqrt(99).
    x = math.sqrt(99) / 5
    high = 10e6 * (x + math.sqrt(x * x + 4)) / 2
    band = markers.readouts["filter"]["levels"][1]
    assert band["level_db"] == -20 and band["high_hz"] == pytest.approx(high, rel=0.01)
    assert markers.readouts["filter"]["insertion_loss_db"] == pytest.approx(1.0, abs=0.02)
    assert "marker 2 - marker 1: +50.000 kHz" in markers.text
    # Without a request the fixed markers and the notch search alone.
    plain = result.markers()
    assert plain.readouts["placed"] == [] and plain.readouts["filter"] is None
    assert not plain.readouts["notch"]["found"]
    assert markers.text.startswith(plain.text.split("notch:")[0])


def test_the_resonances_of_a_parallel_rlc(simulator):
    simulator(PATH="reflection", DUT="parallel-rlc", NOISE=0, BRIDGE=0, DUT_R=500, DUT_C="100p")
    markers = sweep(start=1e6, stop=40e6, points=391, reflection=True).markers(at=[3.3e6])
    resonance = 1 / (2 * math.pi * math.sqrt(1e-6 * 100e-12))
    parallel = markers.readouts["parallel_resonance"]
    assert parallel["found"] and parallel["frequency_hz"] == pytest.approx(resonance, rel=1e-4)
    assert not markers.readouts["series_resonance"]["found"]
    placed = markers.readouts["placed"][0]
    assert placed["inductance_h"] > 0 and placed["capacitance_f"] is None
    assert placed["q"] == pytest.approx(abs(placed["reactance_ohm"]) / placed["resistance_ohm"])
    assert "parallel resonance: 15.91" in markers.text


def test_the_notch_of_the_band_stop(simulator):
    simulator(NOISE=0, DUT="bandstop", DUT_STAGES=1, DUT_GAIN_DB=0)
    notch = sweep(start=1e6, stop=40e6, points=391).markers().readouts["notch"]
    assert notch["found"]
    assert notch["frequency_hz"] == pytest.approx(10e6, rel=0.01)
    assert notch["width_hz"] == pytest.approx(2e6, rel=0.01)


@pytest.mark.parametrize("request_, message", [
    ({"at": [1e6] * 9}, "at most 8"),
    ({"levels": [0]}, "0 dB is not below the peak"),
    ({"levels": [-3, float("nan")]}, "nan dB is not below the peak"),
    ({"at": [1e6, 2e6], "delta_to": 3}, "the markers are numbered 1 to 2"),
    ({"delta_to": 1}, "no marker is placed"),
    ({"at": [1e6], "delta_to": 0}, "numbered from 1"),
    ({"at": [-5.0]}, "is not a frequency"),
])
def test_requests_the_layer_refuses(simulator, request_, message):
    simulator(NOISE=0)
    result = sweep(start=5e6, stop=15e6, points=11)
    with pytest.raises(LayerError, match=message):
        result.markers(**request_)


def test_the_same_text_as_the_sweep_tool(simulator, tmp_path):
    import os
    tool = os.environ.get("OSTREL_SWEEP_TOOL")
    if not tool or not os.path.exists(tool):
        pytest.skip("OSTREL_SWEEP_TOOL is not set")
    simulator(NOISE=0)
    plan = {"start": 5e6, "stop": 15e6, "points": 101}
    text = sweep(**plan).markers(at=[9e6, 11e6], delta_to=2, levels=[-3, -6]).text
    run = subprocess.run([tool, "--start", "5M", "--stop", "15M", "--points", "101", "--marker", "9M",
                          "--marker", "11M", "--delta-to", "2", "--bandwidth-level=-3,-6",
                          "--output", str(tmp_path / "x.csv")],
                         capture_output=True, text=True, check=True)
    assert run.stderr == text


def test_the_c_interface_refuses_counts_and_pointers_it_cannot_read(simulator):
    import ctypes
    simulator(NOISE=0)
    layer = sweep(start=5e6, stop=15e6, points=11)._sweep
    lib, pointer = layer._lib, layer._pointer
    nine = (ctypes.c_double * 9)(*([10e6] * 9))
    why = ctypes.create_string_buffer(200)
    for arguments, message in [
        ((nine, 9, 0, None, 0, 0), b"9 markers were asked for"),
        ((None, 1, 0, None, 0, 0), b"without them"),
        ((None, 0, 0, None, 2, 0), b"without them"),
        ((None, 0, 0, None, 0, 2), b"the format must be 0 (text) or 1 (JSON)"),
        ((None, 0, 0, nine, 9, 1), b"9 bandwidth levels"),
    ]:
        assert not lib.ostrel_measure_marker_readouts(pointer, *arguments, why, len(why))
        assert message in why.value
