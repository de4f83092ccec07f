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


def c_layout(tmp_path, header, structs):
    """Sizes and field offsets of C records, from a probe compiled against
    `header`: {struct: {"size": n, field: offset, ...}}. Skips without a
    C compiler."""
    import shutil
    import subprocess

    compiler = shutil.which("cc") or shutil.which("gcc")
    if compiler is None:
        pytest.skip("no C compiler to build the layout probe")
    lines = ["#include <stddef.h>", "#include <stdio.h>", f'#include "{header}"',
             "int main(void) {"]
    for struct, fields in structs.items():
        lines.append(f'    printf("{struct} size %zu\\n", sizeof({struct}));')
        for field in fields:
            lines.append(f'    printf("{struct} {field} %zu\\n", offsetof({struct}, {field}));')
    lines += ["    return 0;", "}"]
    source = tmp_path / "probe.c"
    source.write_text("\n".join(lines) + "\n")
    includes = [SOURCE_ROOT / "include", SOURCE_ROOT / "device_library",
                SOURCE_ROOT / "measure" / "c_api"]
    command = [compiler, str(source), "-o", str(tmp_path / "probe")]
    for folder in includes:
        command += ["-I", str(folder)]
    subprocess.run(command, check=True)
    output = subprocess.run([str(tmp_path / "probe")], check=True, capture_output=True,
                            text=True).stdout
    layout = {}
    for line in output.splitlines():
        struct, field, value = line.split()
        layout.setdefault(struct, {})[field] = int(value)
    return layout


def assert_same_layout(structure, layout):
    """A ctypes Structure against its C record's layout."""
    import ctypes

    assert layout["size"] == ctypes.sizeof(structure), structure.__name__
    for name, *_ in structure._fields_:
        assert getattr(structure, name).offset == layout[name], f"{structure.__name__}.{name}"
