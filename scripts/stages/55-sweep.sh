# The README's first command, scripts/sweep.sh, end to end: it builds the
# sweep tool, sweeps the simulated instrument and draws the plot (in the
# simulator's instant time, so the run takes no longer than the build).
# Then the results are kept: --help leaves out/ alone, and a run with a bad
# option fails and leaves the first run's files as they were.
set -euo pipefail
rm -f out/sweep.csv out/sweep.png
OSTREL_SIM_TIME=instant scripts/sweep.sh
test "$(grep -vc '^#' out/sweep.csv)" -eq 202  # the header and 201 rows, after the comment
head -c 4 out/sweep.png | od -An -c | grep -q 'P   N   G'

kept=$(cat out/sweep.csv out/sweep.png | cksum)
scripts/sweep.sh --help | grep -- '--retries' >/dev/null  # all of it read: no broken pipe for the tool
if OSTREL_SIM_TIME=instant scripts/sweep.sh --stop 100M 2>out/sweep-failed.txt; then
  echo "scripts/sweep.sh --stop 100M succeeded" >&2
  exit 1
fi
grep -q 'out/sweep.csv and out/sweep.png are unchanged' out/sweep-failed.txt
rm -f out/sweep-failed.txt
test "$(cat out/sweep.csv out/sweep.png | cksum)" = "$kept"
test -z "$(find out -name '.sweep-new*')"
