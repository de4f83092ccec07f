# The fuzz targets (fuzz/), under AddressSanitizer and
# UndefinedBehaviorSanitizer, for a bounded time each: random call sequences
# against the library (OSTREL_FUZZ_SECONDS, default 60), then every reader
# of outside input (fuzz/readers/: OSTREL_FUZZ_READER_SECONDS each, default
# 8), on one worker process per processor (OSTREL_FUZZ_WORKERS, default
# OSTREL_JOBS), each starting from its seed corpus (fuzz/corpus for the call
# sequences, fuzz/corpus-NAME for reader NAME). A longer run is the same
# script:
#   OSTREL_FUZZ_SECONDS=3600 OSTREL_FUZZ_READER_SECONDS=600 bash scripts/stages/50-fuzz.sh
# Inputs that add coverage collect in build/fuzz/corpus(-NAME) and are kept
# for the next run; an input that breaks an invariant, crashes or hangs
# (10 s) is written to build/fuzz/, named here, and fails the stage. The
# stage prints how many inputs each target ran: at least 1,000,000 call
# sequences in 60 s on a 16-processor machine (docs/reliability.md).
set -euo pipefail
seconds=${OSTREL_FUZZ_SECONDS:-60}
reader_seconds=${OSTREL_FUZZ_READER_SECONDS:-8}
workers=${OSTREL_FUZZ_WORKERS:-${OSTREL_JOBS:-$(nproc)}}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DOSTREL_FUZZ=ON -DOSTREL_BUILD_TESTS=ON -DOSTREL_SANITIZE=address,undefined
cmake --build build/fuzz -j "${OSTREL_JOBS:-$(nproc)}" --target ostrel_fuzz ostrel_fuzz_readers

# run_target NAME PROGRAM SECONDS SEED_CORPUS
run_target() {
  local name=$1 program=$2 time=$3 seeds=$4
  local corpus=build/fuzz/corpus${name:+-$name} log=build/fuzz/last-run${name:+-$name}.log
  local started=build/fuzz/last-run.started
  mkdir -p "$corpus"
  touch "$started"
  local status=0
  "$program" -fork="$workers" -max_total_time="$time" -timeout=10 \
    -artifact_prefix=build/fuzz/ "$corpus" "$seeds" > "$log" 2>&1 || status=$?
  # The parent's progress lines count every worker's inputs: "#1234567: cov: ...".
  local runs
  runs=$(sed -n 's/^#\([0-9]*\):.*/\1/p' "$log" | tail -n 1)
  runs=${runs:-0}
  # With -fork, the parent's exit status does not tell every finding: a
  # worker that hangs or runs out of memory is counted, or not even that,
  # and the run goes on to end with status 0. Whatever a worker wrote to
  # build/fuzz/ during this run is a finding.
  local found
  found=$(find build/fuzz -maxdepth 1 -type f -newer "$started" \
            \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | sort)
  if [ "$status" != 0 ] || [ -n "$found" ]; then
    tail -n 60 "$log"
    echo "fuzz ${name:-call sequences}: FAILED after $runs executions (exit status $status); full log in $log"
    sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | { cat; printf '%s\n' $found; } |
      sed '/^$/d' | sort -u | sed 's/^/fuzz: input that failed written to /'
    exit 1
  fi
  echo "fuzz ${name:-call sequences}: $runs executions in $time s on $workers workers, no finding; corpus in $corpus"
}

run_target "" build/fuzz/fuzz/ostrel_fuzz "$seconds" fuzz/corpus
for program in build/fuzz/fuzz/ostrel_fuzz_*; do
  [ -x "$program" ] || continue
  name=${program##*/ostrel_fuzz_}
  run_target "$name" "$program" "$reader_seconds" "fuzz/corpus-$name"
done
