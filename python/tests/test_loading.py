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


def copy_of_package(tmp_path, with_library=False):
    target = tmp_path / "site"
    shutil.copytree(PACKAGE, target / "ostrel", ignore=shutil.ignore_patterns("*.so*"))
    if with_library:
        (target / "ostrel" / "libostrel.so.3").symlink_to(os.path.realpath(ll.LIBRARY_PATH))
    return target


def other_major_library(tmp_path):
    compiler = shutil.which("cc") or shutil.which("gcc")
    if compiler is None:
        pytest.skip("no C compiler to build a library of another version")
    source = tmp_path / "other.c"
    source.write_text("int OstrelVersion(void) { return 401; }\n")
    library = tmp_path / "libostrel.so.3"
    subprocess.run([compiler, "-shared", "-fPIC", str(source), "-o", str(library)], check=True)
    return library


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
