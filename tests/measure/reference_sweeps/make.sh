#!/usr/bin/env bash
# Writes the reference files of measured_sweep_test.cpp with an ostrel-sweep
# ($1) into a folder ($2): the simulated instrument in instant time, a fixed
# date, 21 points from 1 to 60 MHz without retries; a thru of the simulated
# cables and an open, short and load of its bridge into calibration files,
# then each path uncalibrated and calibrated, whole and stopped by a read
# that fails (the 40th). The files here were first written by the sweep tool
# as it was before it measured with measure::MeasuredSweep, and written again
# when every sweep of the simulator came to draw noise of its own and the
# markers took the -3 dB points from a fitted reference level.
set -euo pipefail
tool=$(realpath "$1"); mkdir -p "$2"; cd "$2"
rm -f thru.cal bridge.cal
export OSTREL_SIM_TIME=instant SOURCE_DATE_EPOCH=1798043531
plan=(--start 1M --stop 60M --points 21 --retries 0)
run() {  # name, variables..., --, options...
  local name=$1 variables=(); shift
  while [ "$1" != -- ]; do variables+=("$1"); shift; done; shift
  env "${variables[@]}" "$tool" "${plan[@]}" --output "$name.csv" "$@" 2>/dev/null || true
  for kept in "$name.csv".partial-*; do if [ -f "$kept" ]; then mv "$kept" "$name.csv"; fi; done
}
cables=(OSTREL_SIM_FIXTURE_LOSS_DB=2 OSTREL_SIM_FIXTURE_DELAY_NS=5)
run thru-standard "${cables[@]}" OSTREL_SIM_DUT=thru OSTREL_SIM_DUT_GAIN_DB=0 -- --standard thru --calibration thru.cal
for s in open short load; do
  run $s-standard OSTREL_SIM_PATH=reflection OSTREL_SIM_DUT=$s -- --standard $s --calibration bridge.cal
done
rm -f ./*-standard.csv
rlc=(OSTREL_SIM_PATH=reflection OSTREL_SIM_DUT=series-rlc OSTREL_SIM_DUT_R=30 OSTREL_SIM_DUT_L=1u OSTREL_SIM_DUT_C=100p)
for path in transmission reflection; do
  for calibration in uncalibrated calibrated; do
    variables=("${cables[@]}") options=() extension=s2p
    if [ $path = reflection ]; then variables=("${rlc[@]}") options=(--reflection) extension=s1p; fi
    name=$path-uncalibrated
    if [ $calibration = calibrated ]; then
      if [ $path = reflection ]; then name=$path-osl; options+=(--calibration bridge.cal)
      else name=$path-thru; options+=(--calibration thru.cal); fi
    fi
    run $name-whole "${variables[@]}" -- "${options[@]}" --touchstone $name-whole.$extension \
      --markers-file $name-whole.markers
    run $name-device "${variables[@]}" OSTREL_SIM_FAIL_READ_AT=40 -- "${options[@]}"
  done
done
