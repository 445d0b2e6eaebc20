#!/usr/bin/env bash
# Runs the built Corvala, with its demonstration package, on the test's X
# display with a home of its own. PostgreSQL refuses root, so under root it
# runs as the unprivileged user corvala-test (made on first use), with a copy
# of the display's cookie and its own session bus.
#
#   DemoRunCorvala.sh STAGE HOME
#
# STAGE holds bin/corvala and share/corvala; HOME is made the user's.
#
# The environment is cleared, but a sanitized Corvala gets its sanitizers'
# settings (ASAN_OPTIONS, UBSAN_OPTIONS, LSAN_OPTIONS), so that it reports and
# stops as the rest of the suite does.
set -euo pipefail
stage=$1
home=$2
user=corvala-test

mkdir -p "$home"/{config,data,cache,runtime,Downloads}
chmod 700 "$home/runtime"
printf 'XDG_DOWNLOAD_DIR="%s/Downloads"\n' "$home" > "$home/config/user-dirs.dirs"
environment=(HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
  XDG_RUNTIME_DIR="$home/runtime" DISPLAY="$DISPLAY" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8
  GDK_BACKEND=x11 NO_AT_BRIDGE=1 GTK_A11Y=none GSETTINGS_BACKEND=memory)
for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
  [ -z "${!name:-}" ] || environment+=("$name=${!name}")
done

if [ "$(id -u)" -ne 0 ]; then
  [ -z "${XAUTHORITY:-}" ] || environment+=(XAUTHORITY="$XAUTHORITY")
  exec env -i "${environment[@]}" dbus-run-session -- "$stage/bin/corvala"
fi

if ! id -u "$user" >/dev/null 2>&1; then
  exec 9>"${TMPDIR:-/tmp}/corvala-test-user.lock"
  flock 9
  id -u "$user" >/dev/null 2>&1 || useradd --system --user-group --create-home --shell /usr/sbin/nologin "$user"
  exec 9>&-
fi
# The folders above the home must let the user through.
folder=$(dirname "$home")
while [ "$folder" != / ]; do
  runuser -u "$user" -- test -x "$folder" || chmod o+x "$folder"
  folder=$(dirname "$folder")
done
if ! runuser -u "$user" -- test -x "$stage/bin/corvala" -a -r "$stage/share/corvala/app/bin/desktop.php"; then
  mkdir -p "$home/stage/bin"
  cp -a "$stage/bin/corvala" "$home/stage/bin/"
  cp -a "$stage/share" "$home/stage/"
  stage=$home/stage
fi
# A suppressions file that the sanitizers' settings name must be readable by
# the user, or the sanitizer stops the program at its start.
for index in "${!environment[@]}"; do
  entry=${environment[$index]}
  [[ $entry == *_OPTIONS=*suppressions=* ]] || continue
  file=${entry#*suppressions=}
  file=${file%%:*}
  if [ -r "$file" ] && ! runuser -u "$user" -- test -r "$file"; then
    cp "$file" "$home/$(basename "$file")"
    environment[$index]=${entry/suppressions=$file/suppressions=$home/$(basename "$file")}
  fi
done
cookie=$(xauth -f "${XAUTHORITY:-/nonexistent}" nlist "$DISPLAY" 2>/dev/null || true)
if [ -n "$cookie" ]; then
  printf '%s\n' "$cookie" | xauth -q -f "$home/.Xauthority" nmerge -
  environment+=(XAUTHORITY="$home/.Xauthority")
fi
chown -R "$user:" "$home"
exec runuser -u "$user" -- env -i "${environment[@]}" dbus-run-session -- "$stage/bin/corvala"
