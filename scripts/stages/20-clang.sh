# The same build with Clang, which also proves that the library has no code
# that runs at load or unload (-Wglobal-constructors, -Wexit-time-destructors).
set -euo pipefail
cmake -S . -B build/clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DOSTREL_BUILD_TESTS=ON
cmake --build build/clang -j "$OSTREL_JOBS"
ctest --test-dir build/clang --output-on-failure -j "$OSTREL_JOBS"
