#!/usr/bin/env bash
# Runs a test program as an unprivileged user when started as root, because
# PostgreSQL refuses to run as root. The user is made on first use. When the
# build tree is out of that user's reach, the program and the package are
# copied to a folder it can read.
set -euo pipefail
user=corvala-test
# Listing the tests, as the build does, starts no database.
if [ "$(id -u)" -ne 0 ] || [[ " $* " == *" --gtest_list_tests "* ]]; then
  exec "$@"
fi
if ! id -u "$user" >/dev/null 2>&1; then
  # Tests start in parallel; only one of them makes the user.
  exec 9>"${TMPDIR:-/tmp}/corvala-test-user.lock"
  flock 9
  id -u "$user" >/dev/null 2>&1 || useradd --system --user-group --create-home --shell /usr/sbin/nologin "$user"
  exec 9>&-
fi
program=$1
shift
resources=${CORVALA_DEMO_RESOURCES:-}
# The source tree holds the server deployment's scripts (deploy/, tests/deploy/).
export CORVALA_DEPLOY_SOURCE=${CORVALA_DEPLOY_SOURCE:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
reachable() {
  runuser -u "$user" -- test -x "$program" -a -r "$resources/app/bin/desktop.php" &&
    { [ -z "${CORVALA_DEPLOY_SOURCE:-}" ] || runuser -u "$user" -- test -r "$CORVALA_DEPLOY_SOURCE/deploy/configure"; }
}
if [ -z "$resources" ] || ! reachable; then
  copy=$(mktemp -d "${TMPDIR:-/tmp}/corvala-demo-test.XXXXXX")
  trap 'rm -rf "$copy"' EXIT
  chmod 755 "$copy"
  cp "$program" "$copy/"
  if [ -n "$resources" ]; then
    cp -a "$resources" "$copy/resources"
    chmod -R a+rX "$copy/resources"
    export CORVALA_DEMO_RESOURCES="$copy/resources"
  fi
  # The server deployment's scripts, for the tests that deploy.
  source=${CORVALA_DEPLOY_SOURCE:-}
  if [ -n "$source" ]; then
    mkdir -p "$copy/source/tests"
    cp -a "$source/deploy" "$copy/source/"
    cp -a "$source/tests/deploy" "$copy/source/tests/"
    chmod -R a+rX "$copy/source"
    export CORVALA_DEPLOY_SOURCE="$copy/source"
  fi
  program="$copy/$(basename "$program")"
  runuser -u "$user" -- "$program" "$@"
  exit $?
fi
exec runuser -u "$user" -- "$program" "$@"
