#!/usr/bin/env bash
# One packaging check, named by the first argument:
#   desktop-files  the staged desktop entry, metainfo, icons and man page, as
#                  desktop-file-validate, appstreamcli, ImageMagick and man read them
#   install        `cmake --install` into a scratch root (DESTDIR), and the tree it makes,
#                  translations included
#   deb            `cpack -G DEB`, the package's files and control fields, and lintian on it
#   dbus-activation  `cmake --install` into a scratch prefix, and the session bus
#                  starting that Corvala when the desktop activates it (run under
#                  tests/gui-run.sh, which gives it a display)
set -euo pipefail
check=$1
source_dir=${CORVALA_SOURCE_DIR:?}
build=${CORVALA_BINARY_DIR:?}
with_demo=${CORVALA_WITH_DEMO:-1}
version=${CORVALA_VERSION:?}
id=org.corvala.Corvala
scratch=$(mktemp -d "${TMPDIR:-/tmp}/corvala-packaging.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The desktop files of a tree with the layout <root>/share/...
check_desktop_files() {
  local share=$1
  local entry=$share/applications/$id.desktop metainfo=$share/metainfo/$id.metainfo.xml
  desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
  local key
  for key in Name GenericName Comment Exec Icon Categories Keywords StartupNotify Terminal StartupWMClass; do
    grep -q "^$key=." "$entry" || fail "$entry has no $key"
  done
  grep -qx "Icon=$id" "$entry" || fail "the entry's icon is not $id"
  grep -qx "StartupWMClass=$id" "$entry" || fail "the entry's StartupWMClass is not $id"
  grep -qx "Terminal=false" "$entry" || fail "the entry runs in a terminal"
  grep -qx "Exec=corvala %U" "$entry" || fail "the entry does not run corvala with its addresses"
  # The desktop starts Corvala through the session bus, offers New Window
  # beside it, and lists it among the applications that notify.
  grep -qx "DBusActivatable=true" "$entry" || fail "the entry is not D-Bus activatable"
  grep -qx "X-GNOME-UsesNotifications=true" "$entry" || fail "the entry does not say Corvala notifies"
  grep -qx "Actions=new-window;" "$entry" || fail "the entry has no new-window action"
  grep -qx "\[Desktop Action new-window\]" "$entry" || fail "the entry has no [Desktop Action new-window]"
  grep -qx "Exec=corvala --new-window" "$entry" || fail "the new-window action does not run corvala --new-window"
  grep -qx 'Name\[de\]=Neues Fenster' "$entry" || fail "the new-window action has no German name"
  # The texts the desktop shows come in German too, from po/de.po.
  grep -qx 'GenericName\[de\]=Webanwendung' "$entry" || fail "the entry has no German GenericName"
  grep -q '^Comment\[de\]=.' "$entry" || fail "the entry has no German Comment"

  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
  grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's ID is not $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "the metainfo launches no $id.desktop"
  grep -q "<project_license>MIT</project_license>" "$metainfo" || fail "the metainfo's project licence is not MIT"
  grep -q "<metadata_license>CC0-1.0</metadata_license>" "$metainfo" || fail "the metainfo's own licence is not CC0-1.0"
  grep -q '<summary xml:lang="de">.' "$metainfo" || fail "the metainfo has no German summary"
  grep -q '<p xml:lang="de">.' "$metainfo" || fail "the metainfo's description has no German"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
  # Each screenshot it names is kept in the tree.
  local image
  for image in $(grep -o '<image[^>]*>[^<]*</image>' "$metainfo" | sed 's/<[^>]*>//g'); do
    [ -s "$source_dir/docs/screenshots/${image##*/}" ] || fail "the screenshot ${image##*/} is not in docs/screenshots"
  done
  [ "$(grep -c '<screenshot' "$metainfo")" -ge 3 ] || fail "the metainfo shows fewer than three screenshots"

  local size actual
  for size in 16 24 32 48 64 128 256 512; do
    local png=$share/icons/hicolor/${size}x$size/apps/$id.png
    actual=$(identify -format '%wx%h' "$png" 2>/dev/null || echo missing)
    [ "$actual" = "${size}x$size" ] || fail "$png is $actual"
  done
  for svg in scalable/apps/$id.svg symbolic/apps/$id-symbolic.svg; do
    rsvg-convert --width 64 --height 64 --output "$scratch/rendered.png" "$share/icons/hicolor/$svg" || fail "$svg does not render"
  done

  local page=$share/man/man1/corvala.1.gz warnings
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) || fail "man cannot read $page"
  [ -z "$warnings" ] || fail "the man page has warnings: $warnings"
  local manual
  manual=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)
  grep -q -- '--version' <<<"$manual" || fail "the man page does not name --version"
  local section
  for section in ENVIRONMENT "EXIT STATUS" "SEE ALSO"; do
    grep -qx "$section" <<<"$manual" || fail "the man page has no $section"
  done
  grep -q 'LANGUAGE' <<<"$manual" || fail "the man page's environment does not name LANGUAGE"
  grep -q 'unknown option' <<<"$manual" || fail "the man page's exit status does not say what an unknown option gives"
}

# A Corvala tree under <root><prefix>, as installed or unpacked.
check_tree() {
  local root=$1 prefix=$2
  local top=$root$prefix
  [ -x "$top/bin/corvala" ] || fail "no $prefix/bin/corvala"
  local said
  said=$(env -u DISPLAY -u WAYLAND_DISPLAY "$top/bin/corvala" --version) || fail "$prefix/bin/corvala --version failed"
  [ "$said" = "Corvala $version" ] || fail "--version said '$said'"
  check_desktop_files "$top/share"
  # The German catalogue beside the resources, where Corvala finds it: its
  # command-line help then speaks German.
  local catalogue=$top/share/locale/de/LC_MESSAGES/corvala.mo
  [ -s "$catalogue" ] || fail "no $prefix/share/locale/de/LC_MESSAGES/corvala.mo"
  # Read whole before grep looks, so that an early match cannot end the
  # writer with SIGPIPE and fail the pipeline.
  local texts help
  texts=$(msgunfmt "$catalogue" 2>/dev/null) || fail "msgunfmt cannot read $catalogue"
  grep -qx 'msgstr "Fenster sc_hließen"' <<<"$texts" || fail "the German catalogue has no Close Window"
  help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u LC_MESSAGES LC_ALL=C.UTF-8 LANGUAGE=de "$top/bin/corvala" --help 2>/dev/null) ||
    fail "$prefix/bin/corvala --help failed"
  grep -q 'Name und Version' <<<"$help" || fail "$prefix/bin/corvala --help is not German under LANGUAGE=de"
  if [ "$with_demo" = 1 ]; then
    [ -f "$top/share/corvala/app/bin/desktop.php" ] || fail "no launcher in $prefix/share/corvala/app"
    # The package's programs are the system's, at their system paths; inside
    # /usr the links are relative, as Debian's policy asks.
    local link target
    for link in php/php=/usr/bin/php8.2 php/php-fpm=/usr/sbin/php-fpm8.2 nginx/nginx=/usr/sbin/nginx postgres/bin=/usr/lib/postgresql/15/bin; do
      target=$(readlink "$top/share/corvala/${link%%=*}")
      case $target in /*) ;; *) target=$(realpath -m "$prefix/share/corvala/$(dirname "${link%%=*}")/$target") ;; esac
      [ "$target" = "${link#*=}" ] || fail "${link%%=*} links to $target"
      if [ "$prefix" = /usr ]; then
        case $(readlink "$top/share/corvala/${link%%=*}") in /*) fail "${link%%=*} links absolutely inside /usr" ;; esac
      fi
    done
    /usr/bin/php8.2 -l "$top/share/corvala/app/bin/desktop.php" >/dev/null || fail "the installed launcher does not parse"
  else
    [ ! -e "$top/share/corvala/app" ] || fail "a hosted-mode tree carries app/"
  fi
}

case $check in
desktop-files)
  check_desktop_files "$build/stage/share"
  ;;
install)
  DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr >"$scratch/install.log" || { cat "$scratch/install.log" >&2; fail "cmake --install"; }
  check_tree "$scratch/root" /usr
  # The session bus's service file starts the installed program as a service.
  service=$scratch/root/usr/share/dbus-1/services/$id.service
  grep -qx "Name=$id" "$service" || fail "the D-Bus service file names no $id"
  grep -qx "Exec=/usr/bin/corvala --gapplication-service" "$service" || fail "the D-Bus service file's Exec: $(grep Exec "$service")"
  for doc in copyright changelog.gz; do
    [ -s "$scratch/root/usr/share/doc/corvala/$doc" ] || fail "no /usr/share/doc/corvala/$doc"
  done
  grep -qx "License: Expat" "$scratch/root/usr/share/doc/corvala/copyright" || fail "the copyright file names no Expat licence"
  # Nothing lands outside the prefix.
  [ "$(ls "$scratch/root")" = usr ] || fail "the install wrote $(ls "$scratch/root")"
  ;;
deb)
  (cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
    { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB"; }
  deb=$(ls "$scratch/out"/corvala_"$version"_*.deb 2>/dev/null | head -n1)
  if [ -z "$deb" ]; then
    fail "cpack made no corvala_${version}_*.deb"
  else
    info=$(dpkg-deb -I "$deb")
    echo "$info"
    [ "$(dpkg-deb -f "$deb" Package)" = corvala ] || fail "the package is not called corvala"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "the package's architecture"
    depends=$(dpkg-deb -f "$deb" Depends)
    names=(libwebkit2gtk-4.1-0 libgtk-3-0 libhandy-1-0 liburiparser1 gstreamer1.0-plugins-good)
    [ "$with_demo" = 1 ] && names+=(php8.2-cli php8.2-fpm php8.2-pgsql postgresql-15)
    for name in "${names[@]}"; do
      # A package named in Depends, alone or with a version.
      grep -qE "(^|,) *$name( |,|$)" <<<"$depends" || fail "Depends does not name $name: $depends"
    done
    if [ "$with_demo" = 1 ]; then
      grep -qE "(^|,) *nginx-light \| nginx(,|$)" <<<"$depends" || fail "Depends does not name nginx: $depends"
    fi
    contents=$(dpkg-deb -c "$deb")
    for path in ./usr/bin/corvala ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
      ./usr/share/icons/hicolor/scalable/apps/$id.svg ./usr/share/icons/hicolor/symbolic/apps/$id-symbolic.svg \
      ./usr/share/icons/hicolor/48x48/apps/$id.png ./usr/share/man/man1/corvala.1.gz ./usr/share/locale/de/LC_MESSAGES/corvala.mo; do
      grep -qE " $path( |$)" <<<"$contents" || fail "the package lacks $path"
    done
    if [ "$with_demo" = 1 ]; then
      # Relative inside /usr, as Debian's policy asks.
      grep -qE " \./usr/share/corvala/php/php -> \.\./\.\./\.\./bin/php8\.2$" <<<"$contents" || fail "the package's php/php link"
      grep -qE " \./usr/share/corvala/postgres/bin -> \.\./\.\./\.\./lib/postgresql/15/bin$" <<<"$contents" || fail "the package's postgres/bin link"
      grep -qE " \./usr/share/corvala/php/php-fpm -> \.\./\.\./\.\./sbin/php-fpm8\.2$" <<<"$contents" || fail "the package's php/php-fpm link"
      grep -qE " \./usr/share/corvala/nginx/nginx -> \.\./\.\./\.\./sbin/nginx$" <<<"$contents" || fail "the package's nginx/nginx link"
    fi
    [ "$(dpkg-deb -f "$deb" Maintainer)" = "The Corvala developers <corvala@corvala.example>" ] ||
      fail "the package's Maintainer: $(dpkg-deb -f "$deb" Maintainer)"
    # The long description, in lines Debian's tools show whole.
    dpkg-deb -f "$deb" Description | awk 'length($0) > 80 { bad = 1 } END { exit bad }' || fail "a description line is longer than 80"
    [ "$(dpkg-deb -f "$deb" Description | wc -l)" -ge 6 ] || fail "the description is short"
    # Everything is root's, and nothing outside /usr.
    echo "$contents" | awk '{ print $2 }' | grep -vx 'root/root' && fail "files not owned by root"
    echo "$contents" | awk '{ print $6 }' | grep -vE '^\./(usr/.*)?$' && fail "files outside /usr"
    dpkg-deb -x "$deb" "$scratch/unpacked"
    check_tree "$scratch/unpacked" /usr
    # Read whole before grep looks, as above.
    sections=$(readelf -W -S "$scratch/unpacked/usr/bin/corvala")
    grep -q ' \.comment ' <<<"$sections" && fail "the program keeps its .comment section"
    # Built with Debian's hardening flags: the stack protector and immediate binding.
    dynamic=$(readelf -W -d "$scratch/unpacked/usr/bin/corvala")
    grep -qE 'BIND_NOW|FLAGS.*NOW' <<<"$dynamic" || fail "the program is not linked with -z now"
    symbols=$(readelf -W --dyn-syms "$scratch/unpacked/usr/bin/corvala")
    grep -q '__stack_chk_fail' <<<"$symbols" || fail "the program has no stack protector"
    grep -q '__[a-z]*printf_chk' <<<"$symbols" || fail "the program uses no fortified function"
    # lintian: no error and no warning; an information tag is either mended
    # or overridden, with its reason, in data/lintian-overrides.
    lintian_out=$(lintian --display-info --fail-on error,warning "$deb" 2>&1) || fail "lintian: $lintian_out"
    grep -E '^[EWI]: ' <<<"$lintian_out" && fail "lintian reports tags that are neither mended nor overridden"
    echo "$lintian_out"
  fi
  ;;
dbus-activation)
  # The desktop activates Corvala through the bus with nothing running: the
  # bus starts the installed program from its service file.
  prefix=$scratch/prefix
  cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" || { cat "$scratch/install.log" >&2; fail "cmake --install"; }
  service=$prefix/share/dbus-1/services/$id.service
  grep -qx "Exec=$prefix/bin/corvala --gapplication-service" "$service" || fail "the service file's Exec: $(cat "$service")"
  cat >"$scratch/bus.conf" <<CONF
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$scratch</listen>
  <servicedir>$prefix/share/dbus-1/services</servicedir>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
CONF
  exec {address_fd}<> <(:)
  dbus-daemon --config-file="$scratch/bus.conf" --nofork --print-address="$address_fd" 2>"$scratch/bus.log" &
  bus_pid=$!
  read -r -t 10 -u "$address_fd" address || fail "the bus did not start"
  export DBUS_SESSION_BUS_ADDRESS=$address
  stop_bus() { kill "$bus_pid" 2>/dev/null || true; rm -rf "$scratch"; }
  trap stop_bus EXIT
  call() { gdbus call --session --dest "$id" --object-path /org/corvala/Corvala "$@"; }
  call --method org.freedesktop.Application.Activate '{}' >/dev/null || fail "Activate failed"
  owner=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetConnectionUnixProcessID "$id" 2>/dev/null | sed -n 's/^(uint32 \([0-9]*\),)$/\1/p')
  [ -n "$owner" ] || fail "nothing owns $id after Activate"
  if [ -n "$owner" ]; then
    [ "$(readlink "/proc/$owner/exe")" = "$prefix/bin/corvala" ] || fail "the bus started $(readlink "/proc/$owner/exe")"
    tr '\0' ' ' <"/proc/$owner/cmdline" | grep -q -- '--gapplication-service' || fail "the bus started it without --gapplication-service"
    # The desktop entry's New Window is the application's action of that name.
    actions=$(call --method org.gtk.Actions.List)
    for action in new-window quit about preferences help; do
      grep -q "'$action'" <<<"$actions" || fail "the application has no action $action: $actions"
    done
    call --method org.freedesktop.Application.ActivateAction quit '[]' '{}' >/dev/null || fail "ActivateAction quit failed"
    for _ in $(seq 100); do [ -d "/proc/$owner" ] || break; sleep 0.1; done
    [ ! -d "/proc/$owner" ] || fail "Corvala did not quit"
  fi
  ;;
*)
  echo "unknown check $check" >&2
  exit 2
  ;;
esac

if ((failures)); then
  echo "$failures failure(s) in $check" >&2
  exit 1
fi
echo "$check: all good"
