#!/usr/bin/env bash
# Installs the 32-bit Windows build as its release folder and uses it as a
# Windows user would: checks what the folder holds and that both import
# libraries carry exactly the DLL's exported names, then builds the consumer
# with MinGW against libOstrel.dll.a and a caller of the Microsoft ABI
# against Ostrel.lib, drops Ostrel.dll beside each (as a measuring program
# has it) and runs them, and the sweep tool, under wine with simulator\ on
# the DLL search path, as the folder's README says.
#   check_release_folder.sh BUILD_DIR WORK_DIR HAVE_SWEEP MINGW_CC MINGW_NM CLANGXX LLD_LINK READOBJ HAVE_LIVE
# HAVE_SWEEP (HAVE_LIVE) is 1 when the build has the sweep tool (the live view).
set -euo pipefail
build=$1 work=$2 have_sweep=$3 mingw_cc=$4 mingw_nm=$5 clangxx=$6 lld_link=$7 readobj=$8 have_live=${9:-0}
here=$(cd "$(dirname "$0")" && pwd)
release=$work/release
fail() { echo "$*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/run"
cmake --install "$build" --prefix "$release" >/dev/null

echo "-- the folder holds what its README lists"
expected="LICENSE.txt
README.txt
bin/Ostrel.dll
$([ "$have_live" = 1 ] && echo bin/ostrel-live.exe)
$([ "$have_sweep" = 1 ] && echo bin/ostrel-sweep.exe)
include/VNADevice.h
include/ostrel.h
lib/Ostrel.lib
lib/libOstrel.dll.a
simulator/VNADLL.dll"
expected=$(grep . <<<"$expected")
found=$(cd "$release" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$found" = "$expected" ] || { diff <(echo "$expected") <(echo "$found") || true; fail "other files"; }

echo "-- both import libraries name exactly the exports of Ostrel.dll"
same_names() {  # same_names WHAT NAMES: NAMES, one a line, must be the exports
  [ "$2" = "$exports" ] || { diff <(echo "$exports") <(echo "$2") || true; fail "$1"; }
}
exports=$("$readobj" --coff-exports "$release/bin/Ostrel.dll" | sed -n 's/^ *Name: //p' | LC_ALL=C sort)
[ "$(wc -l <<<"$exports")" -eq 41 ] || fail "Ostrel.dll exports $(wc -l <<<"$exports") names"

mingw_symbols=$("$mingw_nm" --defined-only "$release/lib/libOstrel.dll.a")
same_names "libOstrel.dll.a: thunks" \
  "$(awk '$2 == "T" { print $3 }' <<<"$mingw_symbols" | LC_ALL=C sort)"
same_names "libOstrel.dll.a: __imp_ pointers" \
  "$(awk '$2 == "I" && $3 ~ /^__imp_/ { print substr($3, 7) }' <<<"$mingw_symbols" | LC_ALL=C sort)"

# Ostrel.lib holds one short import member a name; "Name type: name" means
# the loader is asked for the symbol's name exactly as it stands.
msvc_members=$("$readobj" "$release/lib/Ostrel.lib")
[ "$(grep -c '^Name type: name$' <<<"$msvc_members")" -eq 41 ] \
  || fail "Ostrel.lib: not 41 members imported by their names as they stand"
msvc_symbols=$(sed -n 's/^Symbol: //p' <<<"$msvc_members")
same_names "Ostrel.lib: thunks" "$(grep -v '^__imp_' <<<"$msvc_symbols" | LC_ALL=C sort)"
same_names "Ostrel.lib: __imp_ pointers" \
  "$(sed -n 's/^__imp_//p' <<<"$msvc_symbols" | LC_ALL=C sort)"

echo "-- programs linked through each import library run on the simulated instrument"
"$mingw_cc" -std=c99 -Wall -Wextra -Wpedantic -Werror -I "$release/include" \
  "$here/project/consumer.c" -L "$release/lib" -lOstrel -o "$work/run/consumer_mingw.exe"
"$clangxx" --target=i686-pc-windows-msvc -ffreestanding -fno-exceptions -fno-rtti -std=c++17 \
  -Wall -Wextra -Wpedantic -Werror -I "$release/include" \
  -c "$here/no_crt_consumer.cpp" -o "$work/no_crt_consumer.obj"
"$lld_link" /nologo /machine:x86 /subsystem:console /nodefaultlib /entry:consumer_entry \
  /out:"$work/run/consumer_msvc.exe" "$work/no_crt_consumer.obj" "$release/lib/Ostrel.lib"
cp "$release/bin/Ostrel.dll" "$work/run/"
export WINEDEBUG=-all WINEPATH="Z:${release//\//\\}\\simulator"
wine "$work/run/consumer_mingw.exe"
wine "$work/run/consumer_msvc.exe" || fail "consumer_msvc.exe: failed checks (bits) $?"
if [ "$have_sweep" = 1 ]; then
  points=$(wine "$release/bin/ostrel-sweep.exe" --start 9M --stop 11M --points 3 2>/dev/null | grep -v "^#" |
    tail -n +2 | wc -l)
  [ "$points" -eq 3 ] || fail "ostrel-sweep.exe: $points points of 3"
fi
if [ "$have_live" = 1 ]; then
  OSTREL_SIM_TIME=instant wine "$release/bin/ostrel-live.exe" --port 0 --sweeps 1 --points 3 >/dev/null 2>&1 ||
    fail "ostrel-live.exe: one sweep failed"
fi
