# The fuzz target (fuzz/): random call sequences against the scriptable
# test device under AddressSanitizer and UndefinedBehaviorSanitizer, for a
# bounded time (OSTREL_FUZZ_SECONDS, default 60), starting from the seed
# corpus in fuzz/corpus. A longer run is the same script:
#   OSTREL_FUZZ_SECONDS=3600 bash scripts/stages/50-fuzz.sh
# Inputs that add coverage collect in build/fuzz/corpus; an input that breaks
# an invariant, crashes or hangs (10 s) is written to build/fuzz/ and fails
# the stage.
set -euo pipefail
seconds=${OSTREL_FUZZ_SECONDS:-60}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DOSTREL_FUZZ=ON -DOSTREL_SANITIZE=address,undefined
cmake --build build/fuzz -j "${OSTREL_JOBS:-$(nproc)}" --target ostrel_fuzz
mkdir -p build/fuzz/corpus
build/fuzz/fuzz/ostrel_fuzz -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -artifact_prefix=build/fuzz/ build/fuzz/corpus fuzz/corpus > build/fuzz/last-run.log 2>&1 || {
  tail -n 60 build/fuzz/last-run.log
  exit 1
}
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' build/fuzz/last-run.log)
echo "fuzz: $runs executions in ${seconds} s, no finding"
