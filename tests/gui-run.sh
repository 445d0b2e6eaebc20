#!/usr/bin/env bash
# Runs one display test in a private X server, session bus and home, so that
# windows, application names, settings and downloads never leak between tests.
set -euo pipefail
home=$(mktemp -d "${TMPDIR:-/tmp}/corvala-gui.XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -p "$home"/{config,data,cache,runtime,Downloads}
chmod 700 "$home/runtime"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime"
export XDG_DOWNLOAD_DIR="$home/Downloads"
printf 'XDG_DOWNLOAD_DIR="%s/Downloads"\n' "$home" > "$home/config/user-dirs.dirs"
export GDK_BACKEND=x11 NO_AT_BRIDGE=1 GTK_A11Y=none
export GSETTINGS_BACKEND=memory
exec xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp" dbus-run-session -- "$@"
