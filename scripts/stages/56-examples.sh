# The README's Examples, block by block as a newcomer pastes them, in a copy
# of the source tree (so that their files land there, not here): every
# command must exit 0. The live view, which sweeps until stopped, is given
# --sweeps 1 so that it ends by itself.
set -euo pipefail
copy=build/examples/project
rm -rf build/examples
mkdir -p "$copy"
git ls-files -z | xargs -0 cp --parents -t "$copy"
awk '/^## Examples/ { inside = 1; next }
     /^## /         { inside = 0 }
     inside && /^```sh$/ { block = 1; print "echo \"==== README block " ++n "\""; next }
     inside && /^```$/   { block = 0; next }
     inside && block     { print }' README.md |
  sed 's|^\(OSTREL_SIM_TIME=[a-z]* build/dev/tools/live/ostrel-live .*\)$|\1 --sweeps 1|' \
  > build/examples/examples.sh
grep -q -- '--sweeps 1$' build/examples/examples.sh
(cd "$copy" && HOME="$PWD/../home" bash -euxo pipefail ../examples.sh)
