# The README's first command, scripts/sweep.sh, end to end: it builds the
# sweep tool, sweeps the simulated instrument and draws the plot (in the
# simulator's instant time, so the run takes no longer than the build).
set -euo pipefail
rm -f out/sweep.csv out/sweep.png
OSTREL_SIM_TIME=instant scripts/sweep.sh
test "$(wc -l <out/sweep.csv)" -eq 202
head -c 4 out/sweep.png | od -An -c | grep -q 'P   N   G'
