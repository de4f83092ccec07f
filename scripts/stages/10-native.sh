# The native build with GCC, warnings as errors, and its unit tests.
set -euo pipefail
cmake -S . -B build/gcc -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc -DOSTREL_BUILD_TESTS=ON
cmake --build build/gcc -j "$OSTREL_JOBS"
ctest --test-dir build/gcc --output-on-failure -j "$OSTREL_JOBS"
