#!/usr/bin/env bash
# Builds and runs the benchmarks: each hot path beside its floor, then
# 1,001-point sweeps on the simulated instrument against the instrument's
# own time, and the measurement layer's work per point against the
# instrument's time per point (docs/performance.md says what each figure is).
#   scripts/bench.sh                            everything
#   scripts/bench.sh --no-sweep                 the hot paths only
#   scripts/bench.sh --benchmark_filter=adc     Google Benchmark's flags go to the hot paths
# Needs libbenchmark-dev (scripts/install-deps.sh installs it). CXX and CC
# choose the compiler; the build goes to build/bench-$CXX. The benchmarks are
# pinned to one processor when taskset is there, which steadies the figures.
# Missed targets are shown, not failed; the exit status is 1 only when a
# path allocates or a benchmark could not run.
set -euo pipefail
cd "$(dirname "$0")/.."
sweeps=1
if [ "${1:-}" = --no-sweep ]; then
  sweeps=0
  shift
fi
cxx=${CXX:-g++}
cc=${CC:-$([ "$cxx" = clang++ ] && echo clang || echo gcc)}
dir=build/bench-$(basename "$cxx")
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_C_COMPILER="$cc" > /dev/null
cmake --build "$dir" -j "$(nproc)" --target ostrel_bench ostrel_handle_bench ostrel_sweep_bench ostrel_measure_bench > /dev/null

pin=()
if command -v taskset > /dev/null && [ "$(nproc)" -gt 1 ]; then
  pin=(taskset -c "$(($(nproc) - 1))")
fi
echo "machine:  $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) processors"
echo "compiler: $("$cxx" --version | head -1)"
status=0
"${pin[@]}" "$dir/bench/ostrel_bench" "$@" || status=1
"${pin[@]}" "$dir/bench/ostrel_handle_bench" "$@" || status=1
if [ "$sweeps" = 1 ]; then
  "${pin[@]}" "$dir/bench/ostrel_sweep_bench" || status=1
fi
"${pin[@]}" "$dir/bench/ostrel_measure_bench" || status=1
exit $status
