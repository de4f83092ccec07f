#!/usr/bin/env bash
# Builds and runs the benchmarks, then prints each hot path beside its floor
# and the sweep's share of the instrument's own time.
#   scripts/bench.sh                      all of them
#   scripts/bench.sh --benchmark_filter=adc   Google Benchmark flags are passed on
# Needs libbenchmark-dev (scripts/install-deps.sh installs it). CXX and CC
# choose the compiler; the build goes to build/bench-$CXX. The benchmark is
# pinned to one processor when taskset is there, which steadies the figures.
# Exits 1 when a target is missed or a path allocates.
set -euo pipefail
cd "$(dirname "$0")/.."
cxx=${CXX:-g++}
cc=${CC:-$([ "$cxx" = clang++ ] && echo clang || echo gcc)}
dir=build/bench-$(basename "$cxx")
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_C_COMPILER="$cc" > /dev/null
cmake --build "$dir" -j "$(nproc)" --target ostrel_bench > /dev/null

pin=()
if command -v taskset > /dev/null && [ "$(nproc)" -gt 1 ]; then
  pin=(taskset -c "$(($(nproc) - 1))")
fi
echo "machine:  $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) processors"
echo "compiler: $("$cxx" --version | head -1)"
"${pin[@]}" "$dir/bench/ostrel_bench" "$@"
