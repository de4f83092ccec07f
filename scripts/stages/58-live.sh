# The live view: ostrel-live's tests in the native build, the page in the
# system's Chromium among them (which must be there, so that the browser
# test is never skipped here), the screenshot kept in out/, and the
# benchmark's figures against the sweep tool's loop (shown, not failed).
set -euo pipefail
for program in node npm chromium; do
  command -v "$program" >/dev/null || { echo "no $program: scripts/install-deps.sh installs it"; exit 1; }
done
cmake -S . -B build/gcc -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc -DOSTREL_BUILD_TESTS=ON >/dev/null
cmake --build build/gcc -j "$OSTREL_JOBS" --target ostrel-live live_tests live_program_tests \
  live_hostile_tests ostrel_live_bench ostrel-sweep
ctest --test-dir build/gcc --output-on-failure --no-tests=error -R '^live_' | tee build/gcc/live-ctest.log
if grep -q 'Skipped\|Not Run' build/gcc/live-ctest.log; then
  echo "a live test was skipped"
  exit 1
fi
mkdir -p out
cp build/gcc/tests/live/live-view.png build/gcc/tests/live/live-view-reflection.png \
  build/gcc/tests/live/live-view-workbench.png out/
build/gcc/tests/live/ostrel_live_bench
