#!/usr/bin/env bash
# Screenshots of the window: builds Ordovix, starts it under Xvfb with a window
# manager and a private home, drives a test run of a small tree through the
# accessibility bus and saves PNGs of the pages (default: data/screenshots, where the
# help and the metainfo take them from).
#
# The folder trees show the machine's mounts, so the pictures are taken in a private
# mount namespace (root, or sudo): there every volume of the machine but "/" is taken
# away and the sample ones are mounted instead: a home partition (/home, with the
# user's home /home/anna) and a USB stick (/run/media/anna/USB-STICK). Nothing of it is
# seen outside the namespace.
#
# ORDOVIX_SCREENSHOT_DISPLAY names the X display to use (default :97).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-$root/data/screenshots}")"

if [ -z "${ORDOVIX_SCREENSHOT_INSIDE:-}" ]; then
  packages=(xvfb openbox xdotool imagemagick python3-pyatspi at-spi2-core dbus fonts-dejavu-core util-linux)
  missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  if ((${#missing[@]})); then
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  [ -n "${ORDOVIX_NO_BUILD:-}" ] || bash "$root/tools/build.sh" >/dev/null
  # German dates and numbers, as our users see them.
  if ! locale -a 2>/dev/null | grep -qi '^de_DE.utf8$'; then
    $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 2>/dev/null || true
  fi
  mkdir -p "$out"
  # The rest in a mount namespace of its own; the pictures belong to the caller.
  exec $sudo env ORDOVIX_SCREENSHOT_INSIDE=1 ORDOVIX_SCREENSHOT_OWNER="$(id -u):$(id -g)" \
    ORDOVIX_SCREENSHOT_DISPLAY="${ORDOVIX_SCREENSHOT_DISPLAY:-:97}" \
    unshare --mount --propagation private -- bash "$0" "$out"
fi

# ---- inside the private mount namespace

# The output folder stays reachable through this descriptor when its mount is taken away.
exec 3<"$out"

# /run is not shown in the trees (but /run/media): our own tmpfs there holds the
# program, the driver and the work folder, so the build folder's mount may go.
mount -t tmpfs -o mode=755,size=256m ordovix-run /run
stage=/run/ordovix
mkdir -p "$stage/src/app" "$stage/shots" "$stage/run"
chmod 700 "$stage/run"
cp "$root/build/src/app/ordovix" "$stage/src/app/"
cp -a "$root/build/src/lib" "$stage/src/"
cp "$root/tools/windowdriver.py" "$stage/"

# Every other volume the trees would show goes, deepest first ("/" stays; /proc, /sys,
# /dev and /run are never shown).
python3 - <<'EOF' | while IFS= read -r -d '' mountpoint; do umount -l "$mountpoint" 2>/dev/null || true; done
import re
points = []
with open("/proc/self/mountinfo") as table:
    for line in table:
        raw = line.split()[4]
        point = re.sub(r"\\([0-7]{3})", lambda m: chr(int(m.group(1), 8)), raw)
        hidden = any(point == p or point.startswith(p + "/") for p in ("/proc", "/sys", "/dev", "/run"))
        if point != "/" and not hidden:
            points.append(point)
for point in sorted(set(points), key=lambda p: -p.count("/")):
    print(point, end="\0")
EOF

# The sample volumes.
mount -t tmpfs -o mode=755,size=64m home /home
mkdir -p /run/media/anna/USB-STICK
mount -t tmpfs -o mode=755,size=64m USB-STICK /run/media/anna/USB-STICK

export HOME=/home/anna XDG_CONFIG_HOME=/home/anna/.config XDG_DATA_HOME=/home/anna/.local/share
export XDG_RUNTIME_DIR="$stage/run" ORDOVIX_SHUTDOWN_LOG="$stage/shutdown.log"
mkdir -p "$HOME"

# A small tree: some of it already on the stick, some older there.
left="$HOME/Fotos"; right="/run/media/anna/USB-STICK/Sicherung"
mkdir -p "$left/2024/Urlaub" "$left/2025" "$left/Dokumente" "$right/2024"
for f in 2024/Urlaub/Strand.jpg 2024/Urlaub/Berge.jpg 2025/Geburtstag.jpg Dokumente/Brief.odt Liste.txt; do
  head -c $((RANDOM % 50000 + 100)) /dev/urandom > "$left/$f"
done
cp "$left/Liste.txt" "$right/Liste.txt"; touch -d '2020-01-01' "$right/Liste.txt"
echo alt > "$right/2024/Alt.txt"

locale -a 2>/dev/null | grep -qi '^de_DE.utf8$' && export LANG=de_DE.UTF-8 LANGUAGE=de

export DISPLAY="$ORDOVIX_SCREENSHOT_DISPLAY"
Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1
dbus-run-session -- bash -c '
  openbox >/dev/null 2>&1 &
  sleep 1
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  sleep 1
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "'"$stage"'/src/app/ordovix" >"'"$stage"'/ordovix.log" 2>&1 &
  /usr/bin/python3 "'"$stage"'/windowdriver.py" "'"$left"'" "'"$right"'" "'"$stage"'/shots"
'
for picture in "$stage"/shots/*.png; do
  cp "$picture" "/proc/$$/fd/3/"
  chown "$ORDOVIX_SCREENSHOT_OWNER" "/proc/$$/fd/3/$(basename "$picture")"
done
echo "Screenshots in $out:"
ls "/proc/$$/fd/3/"
