# The whole unit suite again, built with Clang under AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer: any finding ends the run.
# The sanitizers are given the usual way, in the compiler and linker flags,
# as packagers and fuzzing services build (the fuzz stage names them with
# OSTREL_SANITIZE instead), so both ways stay working.
set -euo pipefail
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
sanitizers=-fsanitize=address,undefined
flags="$sanitizers -fno-omit-frame-pointer -fno-sanitize-recover=all"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DOSTREL_BUILD_TESTS=ON \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers"
cmake --build build/asan -j "$OSTREL_JOBS"
ctest --test-dir build/asan --output-on-failure -j "$OSTREL_JOBS"
