#!/usr/bin/env python3
"""1,001-point sweeps through the package on the simulated instrument, each
timed against the time the instrument itself needs.

    python3 python/benchmarks/sweep_throughput.py [--tool PATH] [SPEED:SETTLE:SPEEDUP ...]

Each argument is one sweep (speed code, settle delay in microseconds,
speed-up of simulated time, as OSTREL_SIM_TIME takes it); without arguments
the sweep tool's defaults in real time and the same with a 900 us settle
delay. The instrument's own time for a point is the settle time its start
frame carries plus the conversion time of the speed code, as the simulator
models them; the sweep's time is its wall time times the speed-up, both in
the instrument's simulated time. The target is a ratio of at least 0.99.

With --tool, the sweep tool (ostrel-sweep) runs the same sweep beside it,
timed the same way from the outside (its process start included).

Also shown: the package's own cost a point, from the same sweep in instant
time (no waiting at all): the library, the measuring loop, the measurement
layer and the Python around it. A missed target is shown, not failed.
"""

import argparse
import os
import subprocess
import sys
import time

POINTS = 1001
START_HZ, STOP_HZ = 1e6, 30e6
TARGET = 0.99


def conversion_us(speed_code: int) -> int:
    """160 ms at code 0, halving with every code up to 9 (the simulator's table)."""
    return 160_000 >> min(speed_code & 0x1F, 9)


def carried_settle_us(delay: int) -> int:
    """The settle time a start frame carries: 10 us steps to 1 ms, whole ms above."""
    return delay // 10 * 10 if delay <= 1000 else min(delay // 1000, 255) * 1000


def timed_sweep(speed_code: int, settle_us: int, time_setting: str) -> float:
    os.environ["OSTREL_SIM_TIME"] = time_setting
    import ostrel

    with ostrel.Instrument() as vna:
        vna.set_speed(speed_code)
        began = time.perf_counter()
        result = vna.sweep(START_HZ, STOP_HZ, POINTS, settle_us=settle_us)
        elapsed = time.perf_counter() - began
    if not result.complete:
        raise RuntimeError("the sweep did not complete")
    return elapsed


def timed_tool(tool: str, speed_code: int, settle_us: int, time_setting: str) -> float:
    environment = dict(os.environ, OSTREL_SIM_TIME=time_setting)
    command = [tool, "--start", str(int(START_HZ)), "--stop", str(int(STOP_HZ)),
               "--points", str(POINTS), "--speed", str(speed_code), "--settle", str(settle_us)]
    began = time.perf_counter()
    subprocess.run(command, env=environment, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - began


def verdict(ratio: float) -> str:
    return f"**{ratio:.4f}**" if ratio >= TARGET else f"{ratio:.4f} (target {TARGET})"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", help="the sweep tool, timed beside the package")
    parser.add_argument("sweeps", nargs="*", metavar="SPEED:SETTLE:SPEEDUP")
    arguments = parser.parse_args()
    sweeps = [tuple(float(v) for v in a.split(":")) for a in arguments.sweeps]
    tool_header = " tool ms | tool ratio |" if arguments.tool else ""
    print("| speed code (conversion) | settle | speed-up | instrument ms | package ms "
          f"| package ratio |{tool_header} package us a point |")
    print("|---|---:|---:|---:|---:|---:|" + ("---:|---:|" if arguments.tool else "") + "---:|")
    for speed, settle, speedup in sweeps or [(4, 1000, 1), (4, 900, 1)]:
        speed, settle = int(speed), int(settle)
        instrument_ms = POINTS * (carried_settle_us(settle) + conversion_us(speed)) / 1000
        sweep_ms = timed_sweep(speed, settle, repr(speedup)) * 1000 * speedup
        tool_cells = ""
        if arguments.tool:
            tool_ms = timed_tool(arguments.tool, speed, settle, repr(speedup)) * 1000 * speedup
            tool_cells = f" {tool_ms:.1f} | {verdict(instrument_ms / tool_ms)} |"
        package_us = timed_sweep(speed, settle, "instant") * 1e6 / POINTS
        print(f"| {speed} ({conversion_us(speed) / 1000:g} ms) | {settle} us | {speedup:g} "
              f"| {instrument_ms:.1f} | {sweep_ms:.1f} | {verdict(instrument_ms / sweep_ms)} |"
              f"{tool_cells} {package_us:.1f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
