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
cmake -S . -B build/sweep -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_BUILD_TESTS=OFF >/dev/null
cmake --build build/sweep -j "$(nproc)" --target ostrel-sweep >/dev/null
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
  rm -f "$new_csv" "$new_plot" "$new_csv.partial"
  echo "==== the sweep failed (exit $status): out/sweep.csv and out/sweep.png are unchanged" >&2
  exit $((status == 0 ? 1 : status))
fi
mv -f "$new_csv" out/sweep.csv
mv -f "$new_plot" out/sweep.png
head -n 5 out/sweep.csv
echo "..."
echo "==== $(($(grep -vc '^#' out/sweep.csv) - 1)) points in out/sweep.csv, the plot in out/sweep.png"
