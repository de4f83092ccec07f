"""The measurement layer's C interface as the package declares it, against
its header."""

import re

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
