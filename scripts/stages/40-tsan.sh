# The concurrency tests built with Clang under ThreadSanitizer: the clock and
# the pure functions from many threads, and different handles opened, used
# and closed on different threads at once. Any data race ends the run.
set -euo pipefail
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DOSTREL_SANITIZE=thread -DOSTREL_BUILD_TESTS=ON
cmake --build build/tsan -j "$OSTREL_JOBS" --target concurrency_tests
ctest --test-dir build/tsan --output-on-failure -L concurrency
