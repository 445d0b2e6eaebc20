#!/usr/bin/env bash
# The launcher, started as root, says why it cannot run and exits non-zero
# without touching a database.
set -uo pipefail
resources=$1
if [ "$(id -u)" -ne 0 ]; then
  echo "not root: nothing to check"
  exit 77
fi
data=$(mktemp -d "${TMPDIR:-/tmp}/corvala-root-test.XXXXXX")
trap 'rm -rf "$data"' EXIT
mkdir -p "$data/logs"
output=$(cd "$resources/app" && "$resources/php/php" "$resources/app/bin/desktop.php" --data "$data" --postgres "$resources/postgres/bin" --timezone UTC 2>>"$data/logs/desktop-errors.log")
status=$?
echo "status $status, output: $output"
[ "$status" -ne 0 ] || { echo "FAIL: exited with 0"; exit 1; }
[ "$(printf '%s\n' "$output" | wc -l)" -eq 1 ] || { echo "FAIL: expected exactly one message"; exit 1; }
printf '%s' "$output" | grep -q '^{"error":"Corvala cannot run its database as the administrator (root)\.' || { echo "FAIL: no root error"; exit 1; }
[ ! -e "$data/postgres" ] || { echo "FAIL: a database folder was made"; exit 1; }
echo PASS
