#!/usr/bin/env bash
# Builds Ostrel and its sweep tool, then sweeps the simulated instrument's
# device under test (a band-pass filter at 10 MHz unless OSTREL_SIM_DUT and
# friends say otherwise, see docs/simulator.md): a CSV excerpt here, the whole CSV
# in out/sweep.csv and the plot in out/sweep.png. Arguments go to
# ostrel-sweep after these defaults and override them (ostrel-sweep --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh native
cmake -S . -B build/sweep -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_BUILD_TESTS=OFF >/dev/null
cmake --build build/sweep -j "$(nproc)" --target ostrel-sweep >/dev/null
mkdir -p out
echo "==== sweeping the simulated instrument"
build/sweep/tools/ostrel-sweep --start 5M --stop 15M --points 201 --averages 2 \
  --plot out/sweep.png "$@" >out/sweep.csv
head -n 5 out/sweep.csv
echo "..."
echo "==== $(($(wc -l <out/sweep.csv) - 1)) points in out/sweep.csv, the plot in out/sweep.png"
