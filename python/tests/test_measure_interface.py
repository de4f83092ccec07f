"""The measurement layer's C interface as the package declares it, against
its header."""

import re

import pytest

from conftest import SOURCE_ROOT, assert_same_layout, c_layout
from ostrel import _measure

HEADER = SOURCE_ROOT / "measure" / "c_api" / "ostrel_measure.h"


def test_every_function_of_the_header_is_declared_with_its_arity():
    text = re.sub(r"/\*.*?\*/", " ", HEADER.read_text(), flags=re.S)
    found = {name: arguments for name, arguments in
             re.findall(r"OSTREL_MEASURE_API\s+[\w\s\*]+?\b(ostrel_measure_\w+)\s*\(([^)]*)\)",
                        text)}
    assert sorted(found) == sorted(_measure.PROTOTYPES)
    for name, arguments in found.items():
        count = 0 if arguments.strip() == "void" else len(arguments.split(","))
        assert len(_measure.PROTOTYPES[name][1]) == count, name
    version = int(re.search(r"#define OSTREL_MEASURE_API_VERSION (\d+)", text).group(1))
    assert version == _measure.API_VERSION == _measure.library().ostrel_measure_api_version()


def test_records_have_the_c_layout(tmp_path):
    records = {"OstrelMeasureSettings": _measure.Settings,
               "OstrelMeasureColumns": _measure.Columns,
               "OstrelMeasureFailure": _measure.Failure,
               "OstrelMeasureMarker": _measure.Marker,
               "OstrelMeasureMarkers": _measure.Markers,
               "OstrelMeasureReflectionMarkers": _measure.ReflectionMarkers}
    layout = c_layout(tmp_path, "ostrel_measure.h",
                      {name: [field for field, *_ in record._fields_]
                       for name, record in records.items()})
    for name, record in records.items():
        assert_same_layout(record, layout[name])


def test_the_layer_refuses_a_time_out_its_microseconds_cannot_hold():
    # The loop waits in microseconds, counted in 32 bits: 4294968 ms would
    # wrap to a 704 us wait for any caller of the C interface.
    settings = _measure.default_settings()
    settings.timeoutMilliseconds = 4294968
    with pytest.raises(_measure.LayerError, match="the time-out must be at most 4294967 ms"):
        _measure.Sweep(settings, "lin", 1_000_000, 2_000_000, 3)
    settings.timeoutMilliseconds = 4294967
    assert _measure.Sweep(settings, "lin", 1_000_000, 2_000_000, 3).point_count == 3
