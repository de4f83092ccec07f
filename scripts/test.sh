#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Each stage is a script in scripts/stages/, run in name order from the
# project's root; the first failing stage ends the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export OSTREL_JOBS=${OSTREL_JOBS:-$(nproc)}
for stage in scripts/stages/*.sh; do
  echo "==== $(basename "$stage" .sh)"
  SECONDS=0
  bash "$stage"
  echo "==== $(basename "$stage" .sh) passed in ${SECONDS}s"
done
echo "==== all stages passed"
