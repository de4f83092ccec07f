#!/usr/bin/env bash
# ostrel-live.exe under wine on the simulated instrument: it prints its
# address, serves the page and the status, refuses a change without the
# token and a path outside its list, and ends with exit code 0 on SIGINT.
#   windows_serve_test.sh PATH/ostrel-live.exe
set -euo pipefail
exe=$1
out=$(mktemp) err=$(mktemp)
OSTREL_SIM_TIME=10 OSTREL_SIM_NOISE=0 wine "$exe" --port 0 --points 11 >"$out" 2>"$err" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -f "$out" "$err"' EXIT
for _ in $(seq 300); do
  grep -q 'token=' "$out" && break
  sleep 0.1
done
address=$(grep -o 'http://127\.0\.0\.1:[0-9]*/?token=[0-9a-f]\{32\}' "$out")
port=${address#http://127.0.0.1:}
port=${port%%/*}

# The status code of one request, by bash's own TCP connection.
status_of() {
  exec 3<>"/dev/tcp/127.0.0.1/$port"
  printf '%s %s HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nContent-Length: 0\r\nConnection: close\r\n\r\n' \
    "$1" "$2" "$port" >&3
  local line
  IFS= read -r line <&3
  exec 3<&-
  echo "$line" | cut -d' ' -f2
}

failed=0
expect() {
  local got
  got=$(status_of "$1" "$2")
  if [ "$got" != "$3" ]; then
    echo "$1 $2: $got, not $3"
    failed=1
  fi
}
expect GET / 200
expect GET /api/status 200
expect POST /api/hold 403
expect GET /etc/passwd 404

kill -INT "$pid"
code=0
wait "$pid" || code=$?
cat "$err"
[ "$code" -eq 0 ] || { echo "exit code $code"; failed=1; }
grep -q 'stopped after' "$err" || failed=1
exit "$failed"
