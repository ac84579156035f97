#!/usr/bin/env bash
# Checks the installed program as a desktop and a package manager see it: installs
# the build into a temporary folder (DESTDIR) and validates the desktop entry, the
# metainfo, the manual page, the files the entry names, the help's links, and the
# Debian package made from the same build. Run after tools/build.sh.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dest="$work/dest"
usr="$dest/usr"
passed=0
failed=0

check() { # check NAME COMMAND...: runs the command, counts and reports it
  local name=$1; shift
  local out
  if out=$("$@" 2>&1); then
    passed=$((passed + 1)); echo "ok   $name"
  else
    failed=$((failed + 1)); echo "FAIL $name"; sed 's/^/     /' <<<"$out"
  fi
}

silent() { # silent COMMAND...: fails when the command fails or prints anything
  local out
  out=$("$@" 2>&1) || { echo "$out"; return 1; }
  [ -z "$out" ] || { echo "$out"; return 1; }
}

man_is_silent() {
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null | { ! grep .; }
}

entry_files_exist() { # everything the desktop entry and the metainfo name is installed
  local entry="$usr/share/applications/ordovix.desktop" missing=0 exec icon size
  exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -x "$usr/bin/$exec" ] || { echo "Exec: no program $usr/bin/$exec"; missing=1; }
  [ -f "$usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || { echo "Icon: no scalable $icon.svg"; missing=1; }
  for size in 16 32 48 64 128 256; do
    [ -f "$usr/share/icons/hicolor/${size}x${size}/apps/$icon.png" ] || { echo "Icon: no ${size}x${size}"; missing=1; }
  done
  grep -q "<launchable type=\"desktop-id\">$(basename "$entry")</launchable>" \
    "$usr/share/metainfo/ordovix.metainfo.xml" || { echo "metainfo: launchable is not $(basename "$entry")"; missing=1; }
  for binary in $(sed -n 's:.*<binary>\(.*\)</binary>.*:\1:p' "$usr/share/metainfo/ordovix.metainfo.xml"); do
    [ -x "$usr/bin/$binary" ] || { echo "metainfo: no program $binary"; missing=1; }
  done
  [ -f "$usr/share/doc/ordovix/ordovix.html" ] || { echo "no help"; missing=1; }
  [ -f "$usr/share/man/man1/ordovix.1.gz" ] || { echo "no manual page"; missing=1; }
  return $missing
}

only_below_prefix() { # the install wrote nothing outside DESTDIR/usr
  find "$dest" -mindepth 1 -maxdepth 1 ! -name usr | { ! grep .; }
}

package_is_clean() { # name, fields, files only below /usr, nothing but control and md5sums
  local deb out field files scripts
  out=$(cd "$build" && cpack -G DEB -B "$work/package" 2>&1) || { echo "$out"; return 1; }
  deb=$(ls "$work/package"/*.deb) || return 1
  [ "$(basename "$deb")" = "ordovix_4.6.0_$(dpkg --print-architecture).deb" ] || { echo "name: $deb"; return 1; }
  for field in Section:utils Maintainer:. Description:. Depends:libqt6widgets6; do
    grep -q "${field#*:}" <<<"$(dpkg-deb -f "$deb" "${field%%:*}")" || { echo "field ${field%%:*}"; return 1; }
  done
  files=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v -e '^\./usr/' -e '^\./$')
  [ -z "$files" ] || { echo "outside /usr: $files"; return 1; }
  # No maintainer scripts and no conffiles: nothing runs as root beyond unpacking, and
  # dpkg forgets the package on `apt-get remove` (a postrm, even CPack's ldconfig call
  # for a library below /usr/lib, would keep it registered as "rc" with its file list).
  mkdir -p "$work/control" && dpkg-deb -e "$deb" "$work/control"
  scripts=$(cd "$work/control" && ls | grep -v -x -e control -e md5sums)
  [ -z "$scripts" ] || { echo "control files besides control and md5sums: $scripts"; return 1; }
}

DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null || { echo "FAIL install"; exit 1; }
check "install stays below DESTDIR/usr" only_below_prefix
check "desktop-file-validate" silent desktop-file-validate "$usr/share/applications/ordovix.desktop"
check "appstreamcli validate --no-net" appstreamcli validate --no-net "$usr/share/metainfo/ordovix.metainfo.xml"
check "man --warnings (source)" man_is_silent "$root/doc/ordovix.1"
check "man --warnings (installed)" man_is_silent "$usr/share/man/man1/ordovix.1.gz"
check "files named by the desktop entry" entry_files_exist
check "help links (installed)" bash "$root/tools/check-help-links.sh" "$usr/share/doc/ordovix/ordovix.html"
check "help beside the built program" cmp "$build/src/app/ordovix.html" "$usr/share/doc/ordovix/ordovix.html"
check "Debian package" package_is_clean

echo "check-install: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
