# The Python package: built libraries in build/python, the package installed
# offline into a virtual environment there (it sees Debian's NumPy, pytest
# and matplotlib through --system-site-packages), its tests run against the
# installed copy on the simulated instrument (the sweep tool of the same
# build is what they compare with), and the example drawn once.
set -euo pipefail
build=build/python
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$OSTREL_JOBS"

rm -rf "$build/venv" "$build/package"
/usr/bin/python3 -m venv --system-site-packages "$build/venv"
# pip builds in the source folder it is given; a copy keeps python/ clean.
cp -r python "$build/package"
"$build/venv/bin/pip" install -q --no-index --no-build-isolation "$build/package"

# An interpreter without wheel support or NumPy (an environment that does
# not see Debian's packages) is refused in words, not with a setuptools
# traceback or a package that fails at import.
rm -rf "$build/bare-venv"
/usr/bin/python3 -m venv "$build/bare-venv"
if "$build/bare-venv/bin/pip" install -q --no-index --no-build-isolation "$build/package" \
     >"$build/bare-install.log" 2>&1; then
  echo "the package installed into an environment without wheel support or NumPy" >&2
  exit 1
fi
grep -q "lacks setuptools' wheel support and NumPy" "$build/bare-install.log" ||
  { cat "$build/bare-install.log"; exit 1; }
rm -rf "$build/bare-venv" "$build/package/build"

# One variable is enough in a build folder: the measurement layer is found
# where the build puts it.
export OSTREL_LIBRARY=$PWD/$build/src/libostrel.so.3
unset OSTREL_MEASURE_LIBRARY
export OSTREL_SWEEP_TOOL=$PWD/$build/tools/ostrel-sweep
export OSTREL_SIM_TIME=instant
cd "$build"
venv/bin/python -m pytest -q -p no:cacheprovider ../../python/tests
rm -f sweep.png
venv/bin/python ../../python/examples/sweep_and_plot.py --output sweep.png >/dev/null
head -c 4 sweep.png | od -An -c | grep -q 'P   N   G'

# Installed with the libraries: found by the system's loader, the
# measurement layer beside the library.
rm -rf prefix
cmake --install . --prefix prefix >/dev/null
env -u OSTREL_LIBRARY -u OSTREL_MEASURE_LIBRARY LD_LIBRARY_PATH="$PWD/prefix/lib" \
  venv/bin/python -c '
import ostrel
assert ostrel.lowlevel.LIBRARY_PATH == "libostrel.so.3", ostrel.lowlevel.LIBRARY_PATH
with ostrel.Instrument() as vna:
    assert vna.sweep(5e6, 15e6, 11).complete'
