"""The time-domain view from Python: the simulated faulty cable's fault
found, the step's impedance, gating, and the plans each mode refuses."""

import numpy as np
import pytest

import ostrel

CABLE = {"PATH": "reflection", "DUT": "cable", "BRIDGE": 0, "DUT_LENGTH_M": 10, "DUT_VF": 0.66,
         "DUT_R": 100, "DUT_FAULT_M": 6, "DUT_FAULT_R": 200}


def sweep(**arguments):
    with ostrel.Instrument() as vna:
        return vna.sweep(reflection=True, **arguments)


def test_the_fault_and_the_gated_load(simulator, tmp_path):
    simulator(**CABLE)
    result = sweep(stop=80e6, points=200, spacing="harmonic")
    view = result.time_domain()
    assert view["resolution_ns"] == pytest.approx(6.25)
    assert view["range_ns"] == pytest.approx(2500)
    distance, impulse = view["distance_m"], result.impulse()
    near = (distance > 1) & (distance < 8)
    assert distance[near][np.argmax(np.abs(impulse[near]))] == pytest.approx(6, abs=0.62)
    # The step before the fault reads the 50 ohm line; at the end the
    # fault's 200 ohm across the 100 ohm load (DC sees straight through).
    step_ohm = view["step_ohm"]
    assert np.mean(step_ohm[(distance > 2) & (distance < 5)]) == pytest.approx(50, abs=2)
    assert np.mean(step_ohm[(distance > 15) & (distance < 30)]) == pytest.approx(200 / 3, abs=2)
    np.testing.assert_allclose(result.step(), view["step"])

    gated = result.gate("8.5m:11.5m")
    assert gated.shape == result.s11.shape
    # The load's 1/3 through the fault there and back, (400/450)^2.
    np.testing.assert_allclose(np.abs(gated[10:-10]), (400 / 450) ** 2 / 3, atol=0.02)
    assert not np.allclose(result.s11, gated)  # the result itself is left as it was

    path = tmp_path / "tdr.csv"
    result.to_time_domain_csv(path)
    lines = path.read_text().splitlines()
    assert "time_ns,distance_m,impulse,step,step_ohm" in lines
    assert any(line.startswith("# low-pass, kaiser:6 window") for line in lines)


def test_each_mode_refuses_a_plan_it_cannot_use(simulator):
    simulator(**CABLE)
    result = sweep(start=1e6, stop=80e6, points=50)
    with pytest.raises(ostrel.LayerError, match="--spacing harmonic"):
        result.impulse()
    assert np.all(np.isnan(result.time_domain(mode="bandpass")["step"]))
    with pytest.raises(ostrel.LayerError, match="beta"):
        result.impulse(mode="bandpass", window="kaiser:99")
    with pytest.raises(ValueError):
        sweep(start=1e6, stop=80e6, points=50, spacing="harmonic")
