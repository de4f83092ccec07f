# The Python package: built libraries in build/python, the package installed
# offline into a virtual environment there (it sees Debian's NumPy, pytest
# and matplotlib through --system-site-packages), and its tests run against
# the installed copy on the simulated instrument.
set -euo pipefail
build=build/python
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$OSTREL_JOBS"

rm -rf "$build/venv" "$build/package"
/usr/bin/python3 -m venv --system-site-packages "$build/venv"
# pip builds in the source folder it is given; a copy keeps python/ clean.
cp -r python "$build/package"
"$build/venv/bin/pip" install -q --no-index --no-build-isolation "$build/package"

export OSTREL_LIBRARY=$PWD/$build/src/libostrel.so.3
cd "$build"
venv/bin/python -m pytest -q -p no:cacheprovider ../../python/tests
