"""The calibration's corrections through the package, as the sweep tool makes
them: a kit of non-ideal standards, the isolation taken out of transmission,
the reference plane moved and S11 referred to another impedance. Each gives
the tool's own numbers for the same sweep (noise off)."""

import numpy as np
import pytest

from test_against_tool import python_sweep, without_stamps, tool  # noqa: F401 (a fixture)

WIDE = {"start": 1e6, "stop": 60e6, "points": 60}
WIDE_OPTIONS = ["--start", "1M", "--stop", "60M", "--points", 60]

KIT = "ostrel-kit 1\nname sim-kit\n" + "".join(
    f"{standard}_offset_delay_ps 200\n" for standard in ("open", "short", "load")) + \
    "open_c0_ff 1000\nshort_l0_ph 2000\n"


def test_a_kit_corrects_the_standards_as_they_are(tool, simulator, tmp_path):
    simulator(NOISE=0, PATH="reflection", DUT_OFFSET_PS=200, DUT_C0_FF=1000, DUT_L0_PH=2000)
    kit = tmp_path / "sim.kit"
    kit.write_text(KIT)
    made = tmp_path / "osl.cal"
    for name in ("open", "short", "load"):
        simulator(DUT=name)
        python_sweep(**WIDE, reflection=True, kit=kit).save_calibration(made, name)
    assert "kit name sim-kit" in made.read_text()

    simulator(DUT="resistor", DUT_R=200)
    truth = (200 - 50) / (200 + 50)
    corrected = python_sweep(**WIDE, reflection=True, calibration=made)
    assert "standards of kit sim-kit" in corrected.calibration_state
    assert np.max(np.abs(corrected.s11 - truth)) < 2e-3
    ideal = tmp_path / "ideal.kit"
    ideal.write_text("ostrel-kit 1\nname ideal-kit\n")
    with_ideal = python_sweep(**WIDE, reflection=True, calibration=made, kit=ideal)
    assert np.max(np.abs(with_ideal.s11 - truth)) > 0.01
    assert without_stamps(with_ideal.csv_text()) == without_stamps(
        tool(*WIDE_OPTIONS, "--reflection", "--calibration", made, "--kit", ideal))
    assert without_stamps(corrected.csv_text()) == without_stamps(
        tool(*WIDE_OPTIONS, "--reflection", "--calibration", made))

    broken = tmp_path / "broken.kit"
    broken.write_text("ostrel-kit 1\nopen_c0_ff plenty\n")
    with pytest.raises(Exception, match="line 2: plenty is not a number"):
        python_sweep(**WIDE, reflection=True, calibration=made, kit=broken)


def test_the_isolation_takes_the_leakage_out(tool, simulator, tmp_path):
    simulator(NOISE=0, ISOLATION_DB=-45, DUT_STAGES=3)
    made = tmp_path / "thru.cal"
    simulator(DUT="thru", DUT_GAIN_DB=0)
    python_sweep(**WIDE).save_calibration(made, "thru")
    leaking = tmp_path / "leaking.cal"
    leaking.write_text(made.read_text())
    simulator(DUT="isolation")
    python_sweep(**WIDE).save_calibration(made, "isolation")

    simulator(DUT="bandpass", DUT_GAIN_DB=-1)
    f = python_sweep(**WIDE).frequency_hz
    truth = (1 / (1 + 5j * (f / 10e6 - 10e6 / f))) ** 3 * 10 ** (-1 / 20)
    isolated = python_sweep(**WIDE, calibration=made)
    assert "and the isolation of" in isolated.calibration_state
    assert np.max(np.abs(isolated.s21_db - 20 * np.log10(np.abs(truth)))) < 0.05
    assert np.max(np.abs(python_sweep(**WIDE, calibration=leaking).s21_db - 20 * np.log10(np.abs(truth)))) > 3
    assert without_stamps(isolated.csv_text()) == without_stamps(tool(*WIDE_OPTIONS, "--calibration", made))


def test_the_reference_plane_and_impedance_move(tool, simulator, tmp_path):
    simulator(NOISE=0, PATH="reflection")
    made = tmp_path / "osl.cal"
    for name in ("open", "short", "load"):
        simulator(DUT=name)
        python_sweep(**WIDE, reflection=True).save_calibration(made, name)
    simulator(DUT="resistor", DUT_R=75)
    at75 = python_sweep(**WIDE, reflection=True, calibration=made, z0=75)
    assert np.all(at75.s11_db < -40)
    assert np.allclose(at75.z_re_ohm, 75, atol=0.1)
    assert "# HZ S DB R 75\n" in at75.touchstone_text()
    assert without_stamps(at75.csv_text()) == without_stamps(
        tool(*WIDE_OPTIONS, "--reflection", "--calibration", made, "--z0", 75))

    simulator(PATH="transmission", DUT="delayline")
    delayed = python_sweep(**WIDE, electrical_delay_ns=12.5)
    assert np.max(np.abs(delayed.s21_deg)) < 0.1
    assert without_stamps(delayed.csv_text()) == without_stamps(
        tool(*WIDE_OPTIONS, "--electrical-delay-ns", 12.5))
    with pytest.raises(Exception, match="stays at 50 ohm"):
        python_sweep(**WIDE, z0=75)
