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

# A display number of its own, picked at random from a wide range: a number
# handed on at once to the next test could lose its socket to the ending
# server that had it, which only the web engine's sandboxed processes (that
# see the socket file alone) would notice. A number taken meanwhile makes the
# server end at once, and another is tried.
number=
for _ in $(seq 50); do
  candidate=$((100 + RANDOM % 30000))
  exec {display_fd}<> <(:)
  Xvfb ":$candidate" -displayfd "$display_fd" -screen 0 "$screen" -nolisten tcp -noreset >"$home/xvfb.log" 2>&1 &
  xvfb_pid=$!
  # The server writes the number and its newline apart, and a read that
  # times out keeps what it read so far, so the line is put together.
  line=
  for _ in $(seq 400); do
    if read -r -t 0.05 -u "$display_fd" part; then
      number=$line$part
      break 2
    fi
    line+=$part
    kill -0 "$xvfb_pid" 2>/dev/null || break
  done
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
  number=
  exec {display_fd}>&-
done
[ -n "$number" ] || { echo "Xvfb did not start" >&2; cat "$home/xvfb.log" >&2; exit 1; }
export DISPLAY=":$number"
dbus-run-session -- "$@"
