#!/usr/bin/env python3
"""1,001-point sweeps through the package on the simulated instrument, each
timed against the time the instrument itself needs.

    python3 python/benchmarks/sweep_throughput.py [SPEED:SETTLE:SPEEDUP ...]

Each argument is one sweep (speed code, settle delay in microseconds,
speed-up of simulated time, as OSTREL_SIM_TIME takes it); without arguments
the sweep tool's defaults in real time and the same with a 900 us settle
delay. The instrument's own time for a point is the settle time its start
frame carries plus the conversion time of the speed code, as the simulator
models them; the sweep's time is its wall time times the speed-up, both in
the instrument's simulated time. The target is a ratio of at least 0.99.

Also shown: the package's own cost a point, from the same sweep in instant
time (no waiting at all): the library, the measuring loop, the measurement
layer and the Python around it. A missed target is shown, not failed.
"""

import os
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


def main(arguments):
    sweeps = [tuple(float(v) for v in a.split(":")) for a in arguments] or [(4, 1000, 1),
                                                                            (4, 900, 1)]
    print("| speed code (conversion) | settle | speed-up | instrument ms | sweep ms | ratio "
          "| package us a point |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for speed, settle, speedup in sweeps:
        speed, settle = int(speed), int(settle)
        instrument_ms = POINTS * (carried_settle_us(settle) + conversion_us(speed)) / 1000
        sweep_ms = timed_sweep(speed, settle, repr(speedup)) * 1000 * speedup
        package_us = timed_sweep(speed, settle, "instant") * 1e6 / POINTS
        ratio = instrument_ms / sweep_ms
        verdict = f"**{ratio:.4f}**" if ratio >= TARGET else f"{ratio:.4f} (target {TARGET})"
        print(f"| {speed} ({conversion_us(speed) / 1000:g} ms) | {settle} us | {speedup:g} "
              f"| {instrument_ms:.1f} | {sweep_ms:.1f} | {verdict} | {package_us:.1f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
