#!/usr/bin/env python3
"""Sweeps the instrument (on Linux: the simulated band-pass filter), prints
the markers and saves |S21| and its phase as a matplotlib figure.

    OSTREL_SIM_TIME=fast ~/ostrel-env/bin/python python/examples/sweep_and_plot.py --output sweep.png

(with the environment the README makes from Debian's /usr/bin/python3).
"""

import argparse
import sys

try:
    import matplotlib
except ImportError:
    sys.exit(f"sweep_and_plot.py: {sys.executable} has no matplotlib; on Debian: "
             "apt-get install python3-matplotlib, and run this with an environment made by "
             "/usr/bin/python3 -m venv --system-site-packages")

matplotlib.use("Agg")  # draws into files; no display needed

import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import ostrel  # noqa: E402


def parse_arguments() -> argparse.Namespace:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--start", type=float, default=1e6, help="first frequency in Hz")
    parser.add_argument("--stop", type=float, default=30e6, help="last frequency in Hz")
    parser.add_argument("--points", type=int, default=401)
    parser.add_argument("--spacing", choices=("lin", "log"), default="lin")
    parser.add_argument("--calibration", help="a calibration file of the sweep tool to apply")
    parser.add_argument("--output", default="sweep.png", help="the figure (.png, .svg, .pdf)")
    return parser.parse_args()


def show_progress(done: int, total: int) -> None:
    if sys.stderr.isatty():
        print(f"\r{done}/{total} points", end="" if done < total else "\n", file=sys.stderr)


def draw(result: ostrel.SweepResult, markers: ostrel.Markers, path: str, log_axis: bool) -> None:
    megahertz = result.planned_hz / 1e6
    figure, (magnitude, phase) = plt.subplots(2, 1, sharex=True, figsize=(8, 6))
    # Points out of the detectors' range are NaN, so they are gaps, not lines.
    magnitude.plot(megahertz, result.s21_db, color="tab:blue")
    magnitude.set_ylabel("|S21| (dB)")
    found = [m for m in (markers.peak, markers.lower_3db, markers.upper_3db) if m.found]
    magnitude.plot([m.frequency_hz / 1e6 for m in found], [m.db for m in found], "v",
                   color="tab:red", label="peak and -3 dB points")
    magnitude.text(0.99, 0.96, markers.text.strip(), transform=magnitude.transAxes,
                   ha="right", va="top", multialignment="left", fontsize=7, family="monospace",
                   bbox={"facecolor": "white", "alpha": 0.8, "edgecolor": "0.8"})
    magnitude.legend(loc="upper left", fontsize=8)
    phase.plot(megahertz, result.s21_deg, color="tab:green")
    phase.set_ylabel("phase (degrees)")
    phase.set_ylim(-180, 180)
    phase.set_yticks(np.arange(-180, 181, 90))
    phase.set_xlabel("frequency (MHz)")
    for axes in (magnitude, phase):
        axes.grid(True, alpha=0.3)
        if log_axis:
            axes.set_xscale("log")
    state = "calibrated" if result.calibrated else "uncalibrated"
    span = f"{result.planned_hz[0] / 1e6:g} to {result.planned_hz[-1] / 1e6:g} MHz"
    magnitude.set_title(f"S21, {span}, {len(result)} points, {state}")
    figure.tight_layout()
    figure.savefig(path, dpi=100)
    plt.close(figure)


def main() -> int:
    arguments = parse_arguments()
    try:
        with ostrel.Instrument() as vna:
            result = vna.sweep(arguments.start, arguments.stop, arguments.points,
                               spacing=arguments.spacing, calibration=arguments.calibration,
                               progress=show_progress)
    except ostrel.SweepInterrupted as interrupted:
        print(f"interrupted after {len(interrupted.result)} points", file=sys.stderr)
        return 130
    except (ostrel.OstrelError, ostrel.LayerError, OSError) as error:
        print(f"sweep_and_plot: {error}", file=sys.stderr)
        return 1
    markers = result.markers()
    print(markers)
    draw(result, markers, arguments.output, arguments.spacing == "log")
    print(f"figure: {arguments.output}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
