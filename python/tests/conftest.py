"""Shared set-up: the simulated instrument in instant time, with every other
simulator setting at its default unless a test sets it."""

import ctypes
import os
from pathlib import Path

import pytest

SOURCE_ROOT = Path(__file__).resolve().parents[2]

os.environ["OSTREL_SIM_TIME"] = "instant"


@pytest.fixture(autouse=True)
def simulator(monkeypatch):
    """Clears the simulator's settings but instant time, and returns a
    function that sets some: sim(FAIL_WRITE_AT=1) sets OSTREL_SIM_FAIL_WRITE_AT."""
    for name in list(os.environ):
        if name.startswith("OSTREL_SIM_") and name != "OSTREL_SIM_TIME":
            monkeypatch.delenv(name)
    monkeypatch.setenv("OSTREL_SIM_TIME", "instant")

    def sim(**settings):
        for key, value in settings.items():
            monkeypatch.setenv(f"OSTREL_SIM_{key}", str(value))

    return sim


def is_live(handle) -> bool:
    """Whether the library still holds `handle` as an open instrument: a
    closed one is refused by OstrelClose without its memory being read."""
    from ostrel import lowlevel as ll

    address = ctypes.cast(handle, ctypes.c_void_p).value
    return ll.OstrelGetDDSSync(ctypes.cast(address, ll.HANDLE), None) == ll.Result.OK
