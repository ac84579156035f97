#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
set -euo pipefail
packages=(cmake make g++ pkg-config qt6-base-dev qt6-multimedia-dev libgl-dev libxxhash-dev
          gstreamer1.0-plugins-base gstreamer1.0-plugins-good
          unrtf attr dbus librsvg2-bin qt6-translations-l10n
          desktop-file-utils appstream man-db dpkg-dev file libsqlite3-dev systemd)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
