"""Where the package looks for the library, and what it says when the
library is missing or of another major version."""

import os
import shutil
import subprocess
import sys
import textwrap

import pytest

from conftest import SOURCE_ROOT
from ostrel import lowlevel as ll

PACKAGE = SOURCE_ROOT / "python" / "ostrel"


def import_ostrel(tmp_path, package_dir, environment):
    """Runs `import ostrel` in a fresh interpreter with only `environment`'s
    library settings; returns (exit code, output)."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("OSTREL_LIBRARY", "OSTREL_MEASURE_LIBRARY", "LD_LIBRARY_PATH")}
    env.update(environment)
    env["PYTHONPATH"] = str(package_dir)
    script = "import ostrel; print('loaded', ostrel.lowlevel.LIBRARY_PATH)"
    done = subprocess.run([sys.executable, "-c", script], env=env, cwd=tmp_path,
                          capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


def measure_library_path():
    from ostrel import _measure
    return _measure._native.measure_library()[1]


def copy_of_package(tmp_path, with_library=False, with_measure_library=None):
    """A copy of the package without native libraries; with_library puts
    libostrel into its folder, and the measurement layer beside it too
    unless with_measure_library says otherwise."""
    target = tmp_path / "site"
    shutil.copytree(PACKAGE, target / "ostrel", ignore=shutil.ignore_patterns("*.so*"))
    if with_measure_library is None:
        with_measure_library = with_library
    if with_library:
        (target / "ostrel" / "libostrel.so.3").symlink_to(os.path.realpath(ll.LIBRARY_PATH))
    if with_measure_library:
        (target / "ostrel" / "libostrelmeasure.so").symlink_to(
            os.path.realpath(measure_library_path()))
    return target


def small_library(tmp_path, source_text, name="libostrel.so.3"):
    compiler = shutil.which("cc") or shutil.which("gcc")
    if compiler is None:
        pytest.skip("no C compiler to build a stand-in library")
    source = tmp_path / "stand_in.c"
    source.write_text(source_text)
    library = tmp_path / name
    subprocess.run([compiler, "-shared", "-fPIC", str(source), "-o", str(library)], check=True)
    return library


def other_major_library(tmp_path):
    return small_library(tmp_path, "int OstrelVersion(void) { return 401; }\n")


def test_the_package_folder_is_searched(tmp_path):
    code, output = import_ostrel(tmp_path, copy_of_package(tmp_path, with_library=True), {})
    assert code == 0, output
    assert f"loaded {tmp_path}/site/ostrel/libostrel.so.3" in output


def test_a_missing_library_says_where_it_looked(tmp_path):
    site = copy_of_package(tmp_path)
    code, output = import_ostrel(tmp_path, site, {})
    assert code != 0 and "ImportError" in output
    assert f"{site}/ostrel/libostrel.so.3" in output
    assert "the system's loader" in output
    assert "OSTREL_LIBRARY" in output

    # A library named by the variable is the only one tried.
    code, output = import_ostrel(tmp_path, copy_of_package(tmp_path / "b", with_library=True),
                                 {"OSTREL_LIBRARY": "/nowhere/libostrel.so.3"})
    assert code != 0 and "ImportError" in output
    assert "OSTREL_LIBRARY=/nowhere/libostrel.so.3: no /nowhere/libostrel.so.3" in output
    assert "system's loader" not in output


def test_another_major_version_is_refused(tmp_path):
    library = other_major_library(tmp_path)
    code, output = import_ostrel(tmp_path, copy_of_package(tmp_path),
                                 {"OSTREL_LIBRARY": str(tmp_path)})
    assert code != 0 and "ImportError" in output
    assert f"{library} answers version 401 (major 4); this package needs major 3" in output


@pytest.mark.parametrize("variable,name,lacking", [
    ("OSTREL_LIBRARY", "libostrel.so.3", "OstrelVersion"),
    ("OSTREL_MEASURE_LIBRARY", "libostrelmeasure.so", "ostrel_measure_api_version"),
])
def test_a_library_that_is_not_ostrels_is_an_import_error(tmp_path, variable, name, lacking):
    stand_in = small_library(tmp_path, "int something_else(void) { return 1; }\n", name)
    environment = {variable: str(stand_in)}
    if variable == "OSTREL_MEASURE_LIBRARY":
        environment["OSTREL_LIBRARY"] = os.path.realpath(ll.LIBRARY_PATH)
    code, output = import_ostrel(tmp_path, copy_of_package(tmp_path), environment)
    assert code != 0 and "ImportError" in output, output
    assert "AttributeError" not in output
    assert f"{stand_in} loads but is not Ostrel's" in output and lacking in output


def test_one_variable_is_enough_in_a_build_folder(tmp_path):
    # A build folder's layout: the library in src/, the layer in measure/c_api/.
    build = tmp_path / "build"
    (build / "src").mkdir(parents=True)
    (build / "measure" / "c_api").mkdir(parents=True)
    (build / "src" / "libostrel.so.3").symlink_to(os.path.realpath(ll.LIBRARY_PATH))
    (build / "measure" / "c_api" / "libostrelmeasure.so").symlink_to(
        os.path.realpath(measure_library_path()))
    code, output = import_ostrel(tmp_path, copy_of_package(tmp_path),
                                 {"OSTREL_LIBRARY": str(build / "src" / "libostrel.so.3")})
    assert code == 0, output


def test_a_missing_measurement_layer_is_reported_at_import(tmp_path):
    site = copy_of_package(tmp_path, with_library=True, with_measure_library=False)
    code, output = import_ostrel(tmp_path, site, {})
    assert code != 0 and "ImportError" in output, output
    assert "libostrelmeasure.so could not be loaded" in output
