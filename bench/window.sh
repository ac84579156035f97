#!/usr/bin/env bash
# The window's cost: a cold copy of 20,000 small files through the main window under
# Xvfb against the batch job of the same copy (each run into an empty target), and a
# test run of 400,000 files through the window (bench/testrunwindow.sh).
#
#   bash bench/window.sh [--runs N] [--dir DIR] [--skip-large]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs=5; dir=""; large=1
while (($#)); do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --dir) dir="$2"; shift 2 ;;
    --skip-large) large=0; shift ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
missing=()
for p in xvfb openbox time python3 bc; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
bash "$root/tools/build.sh" >/dev/null
cmake --build "$root/build" --target windowrun >/dev/null
exe="$root/build/src/app/ordovix"; windowrun="$root/build/bench/windowrun"

work="$(mktemp -d "${dir:-/tmp}/ordovix-window-XXXXXX")"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run" ORDOVIX_SHUTDOWN_LOG="$work/shutdown.log"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"

export DISPLAY=:96
Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp & sleep 1
openbox >/dev/null 2>&1 & sleep 1

python3 "$root/bench/gentree.py" small "$work/src" 20000 >/dev/null
source "$root/bench/jobfile.sh"
write_job "$work/job.syn" "$work/src" "$work/dst"

now() { date +%s.%N; }
batch_times=(); window_times=()
for ((i = 0; i < runs; i++)); do
  rm -rf "$work/dst"; mkdir "$work/dst"; sync
  t0=$(now); env -u DISPLAY "$exe" "/S$work/job.syn" "/P$work/p.rtf" /L; t1=$(now)
  batch_times+=("$(echo "$t1 - $t0" | bc)")
  diff -rq "$work/src" "$work/dst" >/dev/null || { echo "batch run: target differs" >&2; exit 1; }
  rm -rf "$work/dst"; mkdir "$work/dst"; sync
  out=$(QT_QPA_PLATFORM=xcb "$windowrun" "$work/src" "$work/dst")
  window_times+=("$(echo "$out" | sed -n 's/^run \([0-9.]*\) s.*/\1/p')")
  echo "  window: $out"
  diff -rq "$work/src" "$work/dst" >/dev/null || { echo "window run: target differs" >&2; exit 1; }
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
b=$(median "${batch_times[@]}"); w=$(median "${window_times[@]}")
echo "20,000-file copy, $runs runs, medians: batch ${b} s (whole process), window ${w} s (click to end of run)"
echo "  batch: ${batch_times[*]}"; echo "  window: ${window_times[*]}"
echo "  window / batch = $(echo "scale=2; $w / $b" | bc)"

if ((large)); then
  # The test run of 400,000 files through the window (W8), with its own yardstick.
  bash "$root/bench/testrunwindow.sh" --runs "$runs" ${dir:+--dir "$dir"}
fi
