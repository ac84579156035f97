#!/usr/bin/env bash
# Times a batch copy of a chain of folders N levels deep, one small file on each
# level, into an empty target (the cost per level should not grow with the depth).
#
#   bash bench/deepchain.sh ORDOVIX_BINARY LEVELS...
#
# Prints per depth the wall time, the peak resident memory and the number of
# openat calls (strace -c, when strace is installed) of one run.
set -euo pipefail
source "$(dirname "$0")/jobfile.sh"
bin="$1"; shift
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A home of its own: no preferences, trash or running copy of the user's is touched
# (a running window would take the start as a second one).
mkdir -p "$work/home" "$work/tmp"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_STATE_HOME="$work/home/.local/state" XDG_RUNTIME_DIR="$work/tmp" TMPDIR="$work/tmp"
for levels in "$@"; do
  rm -rf "$work/L" "$work/R"
  mkdir "$work/R"
  # Deeper than PATH_MAX: built level by level inside the folder above.
  python3 - "$work/L" "$levels" <<'PY'
import os, sys
root, levels = sys.argv[1], int(sys.argv[2])
os.mkdir(root)
fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
for i in range(levels):
    f = os.open("file", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
    os.write(f, b"level %d\n" % i)
    os.close(f)
    os.mkdir("d", dir_fd=fd)
    nxt = os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
    os.close(fd)
    fd = nxt
os.close(fd)
PY
  write_job "$work/job.syn" "$work/L" "$work/R"
  t0=$EPOCHREALTIME
  rm -f "$work/p.rtf"
  /usr/bin/time -f "%M" -o "$work/rss" env -u DISPLAY -u WAYLAND_DISPLAY "$bin" "/S$work/job.syn" "/P$work/p.rtf" /L >"$work/out" 2>&1 || { echo "run failed:"; cat "$work/out"; }
  t1=$EPOCHREALTIME
  copied=$(grep -o 'ulnone [0-9]* Dateien erfolgreich' "$work/p.rtf" | grep -o '[0-9]*' || echo '?')
  opens="-"
  if command -v strace >/dev/null; then
    rm -rf "$work/R"; mkdir "$work/R"
    strace -f -c -e trace=openat,open -o "$work/strace" env -u DISPLAY -u WAYLAND_DISPLAY "$bin" "/S$work/job.syn" "/P$work/p.rtf" /L >/dev/null 2>&1 || true
    opens=$(awk '$NF=="openat" {print $4}' "$work/strace")
  fi
  printf '%6d levels: %8.2f s  %7s KiB  %s files copied  %s openat\n' "$levels" \
    "$(python3 -c "print($t1 - $t0)")" "$(cat "$work/rss")" "$copied" "$opens"
done
