# The 32-bit Windows build with the MinGW-w64 cross compiler: Ostrel.dll,
# the stand-in VNADLL.dll, the unit suite and the test of the DLL across its
# real boundary, all run under wine in a wine prefix of the build's own.
set -euo pipefail
# ostrel-live's server for Windows: cpp-httplib's header-only form, from
# Debian's source package.
scripts/fetch-httplib-source.sh build/deps
cmake -S . -B build/windows -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DOSTREL_BUILD_TESTS=ON -DOSTREL_HTTPLIB_SOURCE="$PWD/build/deps/cpp-httplib"
cmake --build build/windows -j "$OSTREL_JOBS"

export WINEPREFIX="$PWD/build/windows/wine"
export WINEDEBUG=-all
# No .NET or HTML engine is wanted, so wine offers to install neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
# The first start creates the prefix (some seconds); done here, once, so that
# no test's run pays for it.
wineboot --init
ctest --test-dir build/windows --output-on-failure -j "$OSTREL_JOBS"
# The wine server of this prefix ends a few seconds after its last program.
wineserver --wait
