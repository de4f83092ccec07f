"""The package and the sweep tool give the same numbers for the same sweep:
CSV, Touchstone, markers, and calibrations made by either applied by the
other. Both run the same measuring loop on a simulated instrument with the
same seed, so even the noise is the same."""

import os
import subprocess
from pathlib import Path

import pytest

import ostrel

STAMPS = ("dds_us", "start_us", "done_us")
DATE_EPOCH = "1798128000"  # fixed dates in the files' heads


def sweep_tool() -> Path:
    named = os.environ.get("OSTREL_SWEEP_TOOL")
    if named:
        return Path(named)
    # Beside the library in a build tree: build/x/src/libostrel.so.3 and
    # build/x/tools/ostrel-sweep.
    return Path(ostrel.lowlevel.LIBRARY_PATH).resolve().parents[1] / "tools" / "ostrel-sweep"


@pytest.fixture
def tool(simulator, monkeypatch):
    path = sweep_tool()
    if not path.exists():
        pytest.skip(f"no sweep tool at {path} (set OSTREL_SWEEP_TOOL)")
    monkeypatch.setenv("SOURCE_DATE_EPOCH", DATE_EPOCH)

    def run(*arguments):
        done = subprocess.run([str(path), *map(str, arguments)], capture_output=True, text=True)
        assert done.returncode == 0, done.stderr
        return done.stdout

    return run


def without_stamps(csv_text):
    """The CSV's '#' comment lines, then its rows as lists of fields, the
    clock readings left out."""
    comments = [line for line in csv_text.splitlines() if line.startswith("#")]
    lines = [line for line in csv_text.splitlines() if line and not line.startswith("#")]
    header = lines[0].split(",")
    keep = [i for i, name in enumerate(header) if name not in STAMPS]
    return comments + [[row.split(",")[i] for i in keep] for row in lines]


def python_sweep(setup=None, **arguments):
    with ostrel.Instrument() as vna:
        if setup:
            setup(vna)
        return vna.sweep(**arguments)


@pytest.mark.parametrize("tool_arguments, python_arguments, setup", [
    (["--start", "5M", "--stop", "15M", "--points", 101],
     {"start": 5e6, "stop": 15e6, "points": 101}, None),
    (["--start", "1M", "--stop", "80M", "--points", 41, "--spacing", "log"],
     {"start": 1e6, "stop": 80e6, "points": 41, "spacing": "log"}, None),
    (["--start", "5M", "--stop", "15M", "--points", 51, "--group-delay-aperture", 7],
     {"start": 5e6, "stop": 15e6, "points": 51, "group_delay_aperture": 7}, None),
    (["--start", "8M", "--stop", "12M", "--points", 21, "--averages", 3, "--atten", 2,
      "--speed", 6],
     {"start": 8e6, "stop": 12e6, "points": 21, "averages": 3},
     lambda vna: (vna.set_attenuation(2), vna.set_speed(6))),
    (["--points", 21, "--atten", 1, "--mag-scale", -19000, "--phase-intercept", 250,
      "--atten-step-db", 9.5],
     {"start": 5e6, "stop": 15e6, "points": 21},
     lambda vna: (vna.set_attenuation(1), setattr(vna, "detector", ostrel.DetectorModel(
         magnitude_uv_per_db=-19000, phase_uv_at_0_degrees=250, attenuation_step_db=9.5)))),
])
def test_the_same_sweep_gives_the_same_csv(tool, tmp_path, tool_arguments, python_arguments,
                                           setup):
    from_tool = tool(*tool_arguments)
    result = python_sweep(setup, **python_arguments)
    assert without_stamps(result.csv_text()) == without_stamps(from_tool)
    result.to_csv(tmp_path / "python.csv")
    assert without_stamps((tmp_path / "python.csv").read_text()) == without_stamps(from_tool)


def test_a_frequency_list_gives_the_same_csv(tool, tmp_path):
    plan = tmp_path / "plan.txt"
    plan.write_text("# spot frequencies\n9.5M\n10M\n10.5M\n2M\n")
    from_tool = tool("--frequencies", plan)
    assert without_stamps(python_sweep(frequencies=plan).csv_text()) == without_stamps(from_tool)


@pytest.mark.parametrize("format", ["db", "ma", "ri"])
def test_touchstone_and_markers_are_the_tool_files(tool, tmp_path, format):
    touchstone, markers = tmp_path / "tool.s2p", tmp_path / "markers.txt"
    tool("--start", "5M", "--stop", "15M", "--points", 51, "--touchstone", touchstone,
         "--touchstone-format", format, "--markers-file", markers)
    result = python_sweep(start=5e6, stop=15e6, points=51)
    result.to_touchstone(tmp_path / "python.s2p", format=format)
    assert (tmp_path / "python.s2p").read_text() == touchstone.read_text()
    assert result.markers().text == markers.read_text()


def test_calibrations_made_by_either_are_applied_by_the_other(tool, simulator, tmp_path):
    band = {"start": 5e6, "stop": 15e6, "points": 51}
    band_options = ["--start", "5M", "--stop", "15M", "--points", 51]
    made_by_tool, made_by_python = tmp_path / "tool.cal", tmp_path / "python.cal"

    # The thru, measured through a fixture of the simulator's: the same
    # device on both sides, so both calibrations hold the same values.
    simulator(DUT="thru", DUT_DELAY_NS=12.5, DUT_GAIN_DB=-2)
    tool(*band_options, "--standard", "thru", "--calibration", made_by_tool)
    python_sweep(**band).save_calibration(made_by_python)
    assert made_by_python.read_text() == made_by_tool.read_text()

    simulator(DUT="bandpass", DUT_DELAY_NS=0, DUT_GAIN_DB=-1)
    tool_on_tool = without_stamps(tool(*band_options, "--calibration", made_by_tool))
    tool_on_python = without_stamps(tool(*band_options, "--calibration", made_by_python))
    python_on_tool = python_sweep(**band, calibration=made_by_tool)
    assert python_on_tool.calibrated
    assert without_stamps(python_on_tool.csv_text()) == tool_on_tool == tool_on_python

    # Made for another plan: interpolated inside its span, as by the tool;
    # refused beyond it, naming the first frequency outside.
    finer = python_sweep(start=6e6, stop=14e6, points=41, calibration=made_by_tool)
    assert finer.interpolated_from == 51 and "interpolated from 51" in finer.calibration_state
    assert without_stamps(finer.csv_text()) == without_stamps(
        tool("--start", "6M", "--stop", "14M", "--points", 41, "--calibration", made_by_tool))
    with pytest.raises(ostrel.LayerError, match="lies outside the calibration's span"):
        python_sweep(start=4e6, stop=15e6, points=41, calibration=made_by_tool)


def test_reflection_sweeps_and_their_calibrations_are_the_tool_ones(tool, simulator, tmp_path):
    if "--reflection" not in tool("--help"):
        pytest.skip("the sweep tool does not measure reflection")
    band = {"start": 5e6, "stop": 25e6, "points": 41}
    band_options = ["--start", "5M", "--stop", "25M", "--points", 41]
    made_by_tool, made_by_python = tmp_path / "tool.cal", tmp_path / "python.cal"
    for standard in ("open", "short", "load"):
        simulator(PATH="reflection", DUT=standard)
        tool(*band_options, "--standard", standard, "--calibration", made_by_tool)
        python_sweep(**band, reflection=True).save_calibration(made_by_python, standard)
    assert made_by_python.read_text() == made_by_tool.read_text()

    simulator(PATH="reflection", DUT="series-rlc")
    touchstone, markers = tmp_path / "tool.s1p", tmp_path / "markers.txt"
    from_tool = tool(*band_options, "--reflection", "--calibration", made_by_python,
                     "--touchstone", touchstone, "--markers-file", markers)
    result = python_sweep(**band, reflection=True, calibration=made_by_tool)
    assert without_stamps(result.csv_text()) == without_stamps(from_tool)
    assert result.touchstone_text() == touchstone.read_text()
    assert result.markers().text == markers.read_text()
