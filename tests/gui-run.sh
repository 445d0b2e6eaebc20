#!/usr/bin/env bash
# Runs one display test in a private X server, session bus and home, so that
# windows, application names, settings and downloads never leak between tests.
# CORVALA_XVFB_SCREEN picks the X server's screen (WIDTHxHEIGHTxDEPTH).
set -euo pipefail
screen=${CORVALA_XVFB_SCREEN:-1920x1200x24}
home=$(mktemp -d "${TMPDIR:-/tmp}/corvala-gui.XXXXXX")
xvfb_pid=
cleanup() {
  # Waited for, so that the server has let go of its display's socket and
  # lock before the next test may pick the same number.
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  # WebKit's helper processes may still be writing their caches for a moment
  # after the test has ended; a leftover folder must not fail the test.
  rm -rf "$home" 2>/dev/null || { sleep 0.5; rm -rf "$home" 2>/dev/null; } || true
}
trap cleanup EXIT
mkdir -p "$home"/{config,data,cache,runtime,Downloads}
chmod 700 "$home/runtime"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime"
printf 'XDG_DOWNLOAD_DIR="%s/Downloads"\n' "$home" > "$home/config/user-dirs.dirs"
# Without animations a switch or a window reaches its new state at once, so a
# test under load never acts on a half-finished transition.
mkdir -p "$home/config/gtk-3.0"
printf '[Settings]\ngtk-enable-animations=false\n' > "$home/config/gtk-3.0/settings.ini"
export GDK_BACKEND=x11 NO_AT_BRIDGE=1 GTK_A11Y=none GSETTINGS_BACKEND=memory
# Corvala's own texts stay English whatever the machine's language, so that
# tests compare them as written; a test that wants German asks for it itself.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset LANGUAGE LC_MESSAGES
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

# The server picks a free display itself and tells it on a pipe, so tests
# started in parallel never race for one.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 "$screen" -nolisten tcp -noreset >"$home/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 20 -u "$display_fd" number || { echo "Xvfb did not start" >&2; cat "$home/xvfb.log" >&2; exit 1; }
export DISPLAY=":$number"
dbus-run-session -- "$@"
