#!/usr/bin/env bash
# Screenshots of the window: builds Ordovix, starts it under Xvfb with a window
# manager and a private home, drives a test run of a small tree through the
# accessibility bus and saves PNGs of the pages (default: data/screenshots, where the
# help and the metainfo take them from).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-$root/data/screenshots}")"
packages=(xvfb openbox xdotool imagemagick python3-pyatspi at-spi2-core dbus fonts-dejavu-core)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
[ -n "${ORDOVIX_NO_BUILD:-}" ] || bash "$root/tools/build.sh" >/dev/null

work="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run" ORDOVIX_SHUTDOWN_LOG="$work/shutdown.log"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$out"
chmod 700 "$XDG_RUNTIME_DIR"

# A small tree: some of it already in the target, some older there.
# Under the private home: the trees show it first, with nothing else of the machine.
left="$HOME/Fotos"; right="$HOME/Sicherung"
mkdir -p "$left/2024/Urlaub" "$left/2025" "$left/Dokumente" "$right/2024"
for f in 2024/Urlaub/Strand.jpg 2024/Urlaub/Berge.jpg 2025/Geburtstag.jpg Dokumente/Brief.odt Liste.txt; do
  head -c $((RANDOM % 50000 + 100)) /dev/urandom > "$left/$f"
done
cp "$left/Liste.txt" "$right/Liste.txt"; touch -d '2020-01-01' "$right/Liste.txt"
echo alt > "$right/2024/Alt.txt"

# German dates and numbers, as our users see them.
if ! locale -a 2>/dev/null | grep -qi '^de_DE.utf8$'; then
  localedef -i de_DE -f UTF-8 de_DE.UTF-8 2>/dev/null || true
fi
locale -a 2>/dev/null | grep -qi '^de_DE.utf8$' && export LANG=de_DE.UTF-8 LANGUAGE=de

export DISPLAY=:97
Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp &
sleep 1
dbus-run-session -- bash -c '
  openbox >/dev/null 2>&1 &
  sleep 1
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  sleep 1
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "'"$root"'/build/src/app/ordovix" >"'"$work"'/ordovix.log" 2>&1 &
  /usr/bin/python3 "'"$root"'/tools/windowdriver.py" "'"$left"'" "'"$right"'" "'"$out"'"
'
echo "Screenshots in $out:"
ls "$out"
