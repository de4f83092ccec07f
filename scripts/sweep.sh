#!/usr/bin/env bash
# Builds Ostrel and its sweep tool, then sweeps the simulated instrument's
# device under test (a band-pass filter at 10 MHz unless OSTREL_SIM_DUT and
# friends say otherwise, see docs/simulator.md): a CSV excerpt here, the
# whole CSV in out/sweep.csv and the plot in out/sweep.png. Arguments go to
# ostrel-sweep after these defaults and override them (ostrel-sweep --help);
# --help and --version only ask the tool. out/ is changed only by a sweep
# that succeeded, plot included: a failed one leaves the earlier results.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh native
# The build's own output goes to build/sweep/build.log, shown only if it
# fails; here one line says how far it is (a first build takes some 30 s).
mkdir -p build/sweep
log=build/sweep/build.log
echo "==== building the sweep tool in build/sweep (the build's output in $log)"
build_status=0
{
  cmake -S . -B build/sweep -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_BUILD_TESTS=OFF &&
    cmake --build build/sweep -j "$(nproc)" --target ostrel-sweep
} >"$log" 2>&1 &
builder=$!
if [ -t 1 ]; then
  while kill -0 "$builder" 2>/dev/null; do
    done_percent=$(sed -n 's/^\[ *\([0-9]*\)%\].*/\1/p' "$log" | tail -n 1)
    printf '\r==== building: %s%%' "${done_percent:-0}"
    sleep 1
  done
  printf '\r==== building: done\n'
fi
wait "$builder" || build_status=$?
if [ "$build_status" -ne 0 ]; then
  tail -n 40 "$log" >&2
  echo "==== the build failed (exit $build_status): the whole output is in $log" >&2
  exit "$build_status"
fi
tool=build/sweep/tools/ostrel-sweep
for argument in "$@"; do
  case "$argument" in
    -h | --help | --version) exec "$tool" "$@" ;;
  esac
done

# The tool writes each file beside its name and renames it when whole; the
# two new files then replace the old ones together.
mkdir -p out
new_csv=out/.sweep-new.csv new_plot=out/.sweep-new.png
rm -f "$new_csv" "$new_plot"
echo "==== sweeping the simulated instrument"
status=0
"$tool" --start 5M --stop 15M --points 201 --averages 2 --markers "$@" \
  --output "$new_csv" --plot "$new_plot" || status=$?
if [ "$status" -ne 0 ] || [ ! -f "$new_csv" ] || [ ! -f "$new_plot" ]; then
  rm -f "$new_csv" "$new_plot" "$new_csv".partial-*
  echo "==== the sweep failed (exit $status): out/sweep.csv and out/sweep.png are unchanged" >&2
  exit $((status == 0 ? 1 : status))
fi
mv -f "$new_csv" out/sweep.csv
mv -f "$new_plot" out/sweep.png
head -n 5 out/sweep.csv
echo "..."
echo "==== $(($(grep -vc '^#' out/sweep.csv) - 1)) points in out/sweep.csv, the plot in out/sweep.png"
