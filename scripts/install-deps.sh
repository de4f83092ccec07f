#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test Ostrel.
#   scripts/install-deps.sh          everything (native, sanitizers, fuzzing,
#                                    benchmarks, the Windows build and wine,
#                                    the Python package's build and tests)
#   scripts/install-deps.sh native   only what the native build needs: the
#                                    sweep tool and the live view (the
#                                    README's Examples and scripts/sweep.sh)
# The live view's server library and browser test need libcpp-httplib-dev,
# chromium and Node with npm (Debian's nodejs and npm, unless an npm is on
# PATH already: another Node's package would conflict with them); its
# Windows build unpacks cpp-httplib's source package with dpkg-dev.
set -euo pipefail

native=(cmake make g++ pkg-config googletest libgtest-dev libcli11-dev gnuplot-nox libcpp-httplib-dev)
full=("${native[@]}" clang libclang-rt-14-dev llvm libbenchmark-dev
      g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32 lld
      python3-pip python3-venv python3-setuptools python3-wheel python3-numpy
      python3-pytest python3-matplotlib python3-scikit-rf
      chromium dpkg-dev)

want=("${full[@]}")
[ "${1:-}" = native ] && want=("${native[@]}")
if [ "${1:-}" != native ] && ! command -v npm >/dev/null; then
  want+=(nodejs npm)
fi

missing=()
for package in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
if printf '%s\n' "${missing[@]}" | grep -qx wine32; then
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
