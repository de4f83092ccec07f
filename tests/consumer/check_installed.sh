#!/usr/bin/env bash
# Installs a build of Ostrel into a fresh prefix, moves the prefix elsewhere
# (nothing installed may name the place it was installed to), and builds and
# runs the consumer program in project/ against it: through the CMake package
# and through pkg-config; and runs the installed sweep tool when the build
# has it (HAVE_SWEEP 1).
#   check_installed.sh BUILD_DIR WORK_DIR HAVE_SWEEP C_COMPILER CXX_COMPILER
set -euo pipefail
build=$1 work=$2 have_sweep=$3 cc=$4 cxx=$5
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/installed" >/dev/null
mv "$work/installed" "$work/prefix"
prefix=$work/prefix

echo "-- find_package(Ostrel) and Ostrel::ostrel, Ostrel::ostrel_static"
cmake -S "$here/project" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$work/cmake"
"$work/cmake/consumer"
"$work/cmake/consumer_static"

echo "-- pkg-config --cflags --libs ostrel"
export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name ostrel.pc)")
# shellcheck disable=SC2046  # the flags are words
"$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror "$here/project/consumer.c" \
      $(pkg-config --cflags --libs ostrel) -o "$work/consumer_pkgconfig"
LD_LIBRARY_PATH=$(pkg-config --variable=libdir ostrel) "$work/consumer_pkgconfig"

if [ "$have_sweep" = 1 ]; then
  echo "-- ostrel-sweep from the installed tree"
  points=$("$prefix/bin/ostrel-sweep" --start 9M --stop 11M --points 3 2>/dev/null | grep -v "^#" | tail -n +2 | wc -l)
  [ "$points" -eq 3 ] || { echo "ostrel-sweep: $points points of 3" >&2; exit 1; }
fi
