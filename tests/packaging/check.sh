#!/usr/bin/env bash
# One packaging check, named by the first argument:
#   desktop-files  the staged desktop entry, metainfo, icons and man page, as
#                  desktop-file-validate, appstreamcli, ImageMagick and man read them
#   install        `cmake --install` into a scratch root (DESTDIR), and the tree it makes,
#                  translations included
#   deb            `cpack -G DEB`, and the package's files and control fields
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
  # The texts the desktop shows come in German too, from po/de.po.
  grep -qx 'GenericName\[de\]=Webanwendung' "$entry" || fail "the entry has no German GenericName"
  grep -q '^Comment\[de\]=.' "$entry" || fail "the entry has no German Comment"

  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
  grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's ID is not $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "the metainfo launches no $id.desktop"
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
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q -- '--version' || fail "the man page does not name --version"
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
  grep -qx 'msgstr "Fenster schließen"' <<<"$texts" || fail "the German catalogue has no Close Window"
  help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u LC_MESSAGES LC_ALL=C.UTF-8 LANGUAGE=de "$top/bin/corvala" --help 2>/dev/null) ||
    fail "$prefix/bin/corvala --help failed"
  grep -q 'Name und Version' <<<"$help" || fail "$prefix/bin/corvala --help is not German under LANGUAGE=de"
  if [ "$with_demo" = 1 ]; then
    [ -f "$top/share/corvala/app/bin/desktop.php" ] || fail "no launcher in $prefix/share/corvala/app"
    # The package's programs are the system's, at their system paths.
    [ "$(readlink "$top/share/corvala/php/php")" = /usr/bin/php8.2 ] || fail "php/php links to $(readlink "$top/share/corvala/php/php")"
    [ "$(readlink "$top/share/corvala/php/php-fpm")" = /usr/sbin/php-fpm8.2 ] || fail "php/php-fpm links to $(readlink "$top/share/corvala/php/php-fpm")"
    [ "$(readlink "$top/share/corvala/nginx/nginx")" = /usr/sbin/nginx ] || fail "nginx/nginx links to $(readlink "$top/share/corvala/nginx/nginx")"
    [ "$(readlink "$top/share/corvala/postgres/bin")" = /usr/lib/postgresql/15/bin ] ||
      fail "postgres/bin links to $(readlink "$top/share/corvala/postgres/bin")"
    "$top/share/corvala/php/php" -l "$top/share/corvala/app/bin/desktop.php" >/dev/null || fail "the installed launcher does not parse"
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
      echo "$depends" | tr ',' '\n' | sed 's/^ *//' | grep -qE "^$name( |$)" || fail "Depends does not name $name: $depends"
    done
    if [ "$with_demo" = 1 ]; then
      echo "$depends" | tr ',' '\n' | sed 's/^ *//' | grep -qE "^nginx-light \| nginx$" || fail "Depends does not name nginx: $depends"
    fi
    contents=$(dpkg-deb -c "$deb")
    for path in ./usr/bin/corvala ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
      ./usr/share/icons/hicolor/scalable/apps/$id.svg ./usr/share/icons/hicolor/symbolic/apps/$id-symbolic.svg \
      ./usr/share/icons/hicolor/48x48/apps/$id.png ./usr/share/man/man1/corvala.1.gz ./usr/share/locale/de/LC_MESSAGES/corvala.mo; do
      echo "$contents" | grep -qE " $path( |$)" || fail "the package lacks $path"
    done
    if [ "$with_demo" = 1 ]; then
      echo "$contents" | grep -qE " \./usr/share/corvala/php/php -> /usr/bin/php8\.2$" || fail "the package's php/php link"
      echo "$contents" | grep -qE " \./usr/share/corvala/postgres/bin -> /usr/lib/postgresql/15/bin$" || fail "the package's postgres/bin link"
      echo "$contents" | grep -qE " \./usr/share/corvala/php/php-fpm -> /usr/sbin/php-fpm8\.2$" || fail "the package's php/php-fpm link"
      echo "$contents" | grep -qE " \./usr/share/corvala/nginx/nginx -> /usr/sbin/nginx$" || fail "the package's nginx/nginx link"
    fi
    # Everything is root's, and nothing outside /usr.
    echo "$contents" | awk '{ print $2 }' | grep -vx 'root/root' && fail "files not owned by root"
    echo "$contents" | awk '{ print $6 }' | grep -vE '^\./(usr/.*)?$' && fail "files outside /usr"
    dpkg-deb -x "$deb" "$scratch/unpacked"
    check_tree "$scratch/unpacked" /usr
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
