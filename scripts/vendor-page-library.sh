#!/usr/bin/env bash
# Fetches the live view's plotting library by tools/live/web/package-lock.json
# (npm checks the package against the lock's integrity) and puts the files
# the page uses, with the library's licence, into tools/live/web/vendor/uplot/,
# with the record tools/live/web/vendor/uplot.lock of what they are: the
# version, the package's integrity and each file's SHA-256. The build uses
# the vendored files and needs no npm; the test live_page_library_locked
# checks them against the record. Run it after changing the version in
# package.json (and `npm install --package-lock-only` there).
set -euo pipefail
web="$(cd "$(dirname "$0")/../tools/live/web" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$web/package.json" "$web/package-lock.json" "$work/"
(cd "$work" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
from="$work/node_modules/uplot"
mkdir -p "$web/vendor/uplot"
cp "$from/dist/uPlot.iife.min.js" "$from/dist/uPlot.min.css" "$from/LICENSE" "$web/vendor/uplot/"
version="$(node -p 'require(process.argv[1]).version' "$from/package.json")"
integrity="$(node -p 'require(process.argv[1]).packages["node_modules/uplot"].integrity' "$web/package-lock.json")"
{
  echo "# The plotting library vendored beside it, as scripts/vendor-page-library.sh fetched it."
  echo "package uplot $version"
  echo "integrity $integrity"
  for file in uPlot.iife.min.js uPlot.min.css LICENSE; do
    echo "sha256 $(sha256sum "$web/vendor/uplot/$file" | cut -d' ' -f1) $file"
  done
} > "$web/vendor/uplot.lock"
echo "vendored uplot $version into $web/vendor/uplot"
