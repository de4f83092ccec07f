"""The ctypes declarations against the export list, the header and the
record's real layout."""

import ctypes
import re

import pytest

from ostrel import lowlevel as ll
from conftest import SOURCE_ROOT, assert_same_layout, c_layout

EXPORTS = SOURCE_ROOT / "exports" / "ostrel.exports"
HEADER = SOURCE_ROOT / "include" / "ostrel.h"


def exported_functions():
    """name -> argument bytes of the 32-bit build, for every exported function."""
    functions = {}
    for line in EXPORTS.read_text().splitlines():
        fields = line.split()
        if not fields or fields[0].startswith("#") or fields[2] in ("ctor", "dtor"):
            continue
        functions[fields[1]] = int(fields[2])
    return functions


C_TYPES = {
    "uint32_t": ctypes.c_uint32,
    "int32_t": ctypes.c_int32,
    "uint32_t*": ctypes.POINTER(ctypes.c_uint32),
    "int32_t*": ctypes.POINTER(ctypes.c_int32),
    "VNADeviceHelper*": ll.HANDLE,
    "void": None,
}


def header_prototypes():
    """name -> (result type, [argument types]) read from the header."""
    text = re.sub(r"/\*.*?\*/", " ", HEADER.read_text(), flags=re.S)
    prototypes = {}
    for result, name, arguments in re.findall(
            r"OSTREL_API\s+([\w\s\*]+?)\s*OSTREL_CALL\s+(\w+)\s*\(([^)]*)\)\s*;", text):
        types = []
        for argument in arguments.split(","):
            argument = " ".join(argument.split())
            if argument in ("void", ""):
                continue
            type_name = re.sub(r"\s*\w+$", "", argument).replace(" *", "*")
            types.append(C_TYPES[type_name])
        prototypes[name] = (C_TYPES[result.replace(" *", "*").strip()], types)
    return prototypes


def test_every_export_is_declared_with_its_argument_size():
    exported = exported_functions()
    assert len(exported) == 39
    assert sorted(ll.PROTOTYPES) == sorted(exported)
    for name, argument_bytes in exported.items():
        # Every argument is 32 bits wide in the 32-bit build.
        assert 4 * len(ll.PROTOTYPES[name][1]) == argument_bytes, name


def test_declarations_have_the_header_types():
    from_header = header_prototypes()
    assert sorted(from_header) == sorted(ll.PROTOTYPES)
    for name, (restype, argtypes) in from_header.items():
        function = getattr(ll, name)
        assert function.restype is restype, name
        assert list(function.argtypes) == argtypes, name


@pytest.mark.parametrize("call", [
    lambda: ll.OstrelFreqToTW(180e6, 10_000_000),             # a float for uint32_t
    lambda: ll.OstrelClose(12345),                            # an integer for the handle
    lambda: ll.OstrelOpen(0, 0, 0, ctypes.byref(ctypes.c_uint32())),  # uint32_t* for int32_t*
    lambda: ll.OstrelSetAtten(None),                          # an argument missing
    lambda: ll.OstrelADCResultToCounts("1", 0, None),         # a string for uint32_t
])
def test_a_wrong_argument_fails_in_python(call):
    with pytest.raises((ctypes.ArgumentError, TypeError)):
        call()


def test_the_all_ones_time_stamp_reaches_the_library(simulator):
    assert ctypes.cast(ll.TIMESTAMP_SPECIAL, ctypes.c_void_p).value == ll.TIMESTAMP_SPECIAL_VALUE
    assert ll.TIMESTAMP_SPECIAL_VALUE == 2 ** (8 * ctypes.sizeof(ctypes.c_void_p)) - 1
    # With it, OstrelSetDDS builds its frame without sending, so the first
    # send, which the simulator fails, is that of OstrelDDSFQ_UD.
    simulator(FAIL_WRITE_AT=1)
    handle = ll.OstrelOpen(0, 0, 0, None)
    try:
        assert ll.OstrelSetDDS(handle, 1000, 0, 0, 1000, 0, 0, ll.BUILD_ONLY) == ll.Result.OK
        assert ll.OstrelDDSFQ_UD(handle, None) == ll.Result.DEVICE_ERROR
    finally:
        assert ll.OstrelClose(handle) == ll.Result.OK


def test_result_codes_are_those_of_the_header():
    text = HEADER.read_text()
    for code in ll.Result:
        value = re.search(rf"#define OSTREL_{code.name} \(?(-?\d+)\)?", text).group(1)
        assert int(value) == code.value, code.name
    assert int(re.search(r"#define OSTREL_VERSION (\d+)", text).group(1)) == ll.VERSION


def test_the_record_has_the_c_layout(tmp_path):
    fields = [name for name, *_ in ll.VNADeviceHelper._fields_]
    layout = c_layout(tmp_path, "ostrel.h", {"VNADeviceHelper": fields})
    assert_same_layout(ll.VNADeviceHelper, layout["VNADeviceHelper"])
