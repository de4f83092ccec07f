# The whole unit suite again, built with Clang under AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer: any finding ends the run.
set -euo pipefail
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DOSTREL_SANITIZE=address,undefined
cmake --build build/asan -j "$OSTREL_JOBS"
ctest --test-dir build/asan --output-on-failure -j "$OSTREL_JOBS"
