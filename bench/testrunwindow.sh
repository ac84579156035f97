#!/usr/bin/env bash
# A test run of a big tree through the main window (workload W8): 400,000 new files
# (empty target), button "BtnTest" then sync, timed from the click until the
# manual-selection page is complete and the window quiet (windowrun --settle), with
# and without an accessibility bus (as for a screen-reader user: at-spi2's bus and
# registry, and bench/a11ylistener asking for the events a screen reader asks for,
# so that the bridge sends them). The yardstick is
# the batch no-op run of the same tree (W5: target identical to source), timed by
# turns with the window runs.
#
#   bash bench/testrunwindow.sh [--runs N] [--files N] [--dir DIR] [--display :N]
#                               [--build DIR] [--before WINDOWRUN] [--no-a11y] [--keep]
#
#   --build DIR        build tree to take ordovix and windowrun from (default ./build,
#                      configured and built here when needed)
#   --before WINDOWRUN a windowrun of an older build, timed by turns as well
#   --no-a11y          leave out the runs with the accessibility bus
#
# Prints per run the times, peak RSS (GNU time), longest event-loop wait and the
# counts, then medians, ranges and the ratios against the targets: settled <= 3.0 x
# W5, peak RSS <= 150 MiB, longest wait <= 100 ms.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs=5; files=400000; dir=""; display=":97"; build="$root/build"; before=""; a11y=1; keep=0
while (($#)); do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --files) files="$2"; shift 2 ;;
    --dir) dir="$2"; shift 2 ;;
    --display) display="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --before) before="$2"; shift 2 ;;
    --no-a11y) a11y=0; shift ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | grep '^#'; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "--runs wants a positive number" >&2; exit 2; }

missing=()
for p in xvfb openbox time python3 dbus-daemon at-spi2-core; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  bash "$root/tools/deps.sh"
  launcher=(); command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
fi
cmake --build "$build" --target ordovix windowrun a11ylistener -j"$(nproc)" >/dev/null
exe="$build/src/app/ordovix"; windowrun="$build/bench/windowrun"
[ -z "$before" ] || [ -x "$before" ] || { echo "no windowrun at $before" >&2; exit 1; }

work="$(mktemp -d "${dir:-/tmp}/ordovix-w8-XXXXXX")"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  if ((keep)); then echo "trees kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_STATE_HOME="$work/home/.local/state" XDG_RUNTIME_DIR="$work/run" ORDOVIX_SHUTDOWN_LOG="$work/shutdown.log"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
unset QT_LINUX_ACCESSIBILITY_ALWAYS_ON QT_ACCESSIBILITY

export DISPLAY="$display"
Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
sleep 1
if command -v openbox >/dev/null; then openbox >/dev/null 2>&1 & pids+=($!); sleep 1; fi

# A private session bus for every window run; the accessibility bus beside it only
# matters to the runs that turn the bridge on.
bus=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p <<<"$bus")"; pids+=("$(sed -n 2p <<<"$bus")")
a11ypid=""
if ((a11y)); then
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 & a11ypid=$!; pids+=($!)
  sleep 1
  # A stand-in for the screen reader: it asks for the events, so the bridge sends them.
  "$build/bench/a11ylistener" "$work/events.txt" & pids+=($!)
  sleep 1
fi
events() { cat "$work/events.txt" 2>/dev/null || echo 0; }
# CPU seconds of a process and all below it (the accessibility bus and its registry).
tree_cpu() {
  local list=("$1") i=0
  while ((i < ${#list[@]})); do
    list+=($(ps -o pid= --ppid "${list[i]}" 2>/dev/null || true)); i=$((i + 1))
  done
  for p in "${list[@]}"; do cat "/proc/$p/stat" 2>/dev/null || true; done \
    | awk -v t="$(getconf CLK_TCK)" '{sub(/^.*\) /, ""); s += ($12 + $13) / t} END {printf "%.2f\n", s}'
}

echo "making the $files-file tree"
python3 "$root/bench/gentree.py" small "$work/src" "$files" --seed 8 >/dev/null
cp -a "$work/src/." "$work/same/"
mkdir -p "$work/empty"
folders=$(find "$work/src" -mindepth 1 -type d | wc -l)
expected=$((files + folders))
source "$root/bench/jobfile.sh"
write_job "$work/w5.syn" "$work/src" "$work/same"

results="$work/results.tsv"; : >"$results"
batch() { # run
  sync
  local t0=$EPOCHREALTIME
  env -u DISPLAY "$exe" "/S$work/w5.syn" "/P$work/p.rtf" /L >/dev/null 2>&1
  local t1=$EPOCHREALTIME
  grep -q 'ulnone 0 Dateien erfolgreich synchronisiert' "$work/p.rtf" || { echo "W5: not a no-op" >&2; exit 1; }
  printf 'W5\t%s\t%s\n' "$1" "$(python3 -c "print(f'{$t1 - $t0:.4f}')")" >>"$results"
  printf '  W5 batch no-op           %8.3f s\n' "$(python3 -c "print($t1 - $t0)")"
}
window() { # tool binary a11y run
  local tool="$1" bin="$2" on="$3" run="$4" cpu0=0 cpu1=0
  local envs=(QT_QPA_PLATFORM=xcb)
  ((on)) && envs+=(QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)
  [ -z "$a11ypid" ] || cpu0=$(tree_cpu "$a11ypid")
  local events0; events0=$(events)
  sync
  /usr/bin/time -v -o "$work/time.txt" env "${envs[@]}" "$bin" "$work/src" "$work/empty" --test --settle \
    >"$work/out.txt" 2>"$work/err.txt" || { echo "$tool failed:"; cat "$work/out.txt" "$work/err.txt"; exit 1; }
  [ -z "$a11ypid" ] || cpu1=$(tree_cpu "$a11ypid")
  ((on)) && sleep 0.6 # the listener writes its count twice a second
  local received=$(( $(events) - events0 ))
  local out rss
  out=$(cat "$work/out.txt")
  rss=$(awk -F': *' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  field() { sed -n "s/.*$1 \([0-9.]*\).*/\1/p" <<<"$out"; }
  local settled wait lines rows view
  settled=$(field settled); wait=$(field "event wait"); lines=$(field "protocol lines")
  rows=$(field "manual rows"); view=$(field "view rows")
  local ending page; ending=$(field ending); page=$(field page)
  [ "$rows" = "$expected" ] && [ "$view" = "$expected" ] \
    || { echo "$tool: $rows manual rows, $view in the view, expected $expected" >&2; exit 1; }
  ((lines > rows)) || { echo "$tool: only $lines protocol lines" >&2; exit 1; }
  if ((on)); then
    grep -q 'accessibility on' <<<"$out" || { echo "$tool: the accessibility bridge stayed off" >&2; exit 1; }
    grep -q 'registered applications [1-9]' <<<"$out" \
      || { echo "$tool: not registered on the accessibility bus: $out" >&2; exit 1; }
  else
    grep -q 'accessibility off' <<<"$out" || { echo "$tool: the accessibility bridge is on" >&2; exit 1; }
  fi
  local name="$tool"; ((on)) && name="$tool+a11y"
  local buscpu; buscpu=$(python3 -c "print(f'{$cpu1 - $cpu0:.2f}')")
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$run" "$settled" "$rss" "$wait" "$lines" "$buscpu" "$received" >>"$results"
  printf '  %-24s %8.3f s %6d MiB  longest wait %5d ms (ending at %s s)  page %s ms  rows %d  protocol lines %d  a11y bus CPU %s s, events %d\n' \
    "$name" "$settled" "$((rss / 1024))" "$wait" "$ending" "$page" "$rows" "$lines" "$buscpu" "$received"
}

echo "machine: $(nproc) CPUs; load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "expected manual-selection rows: $expected ($files files, $folders folders)"
start_load="$(cut -d' ' -f1-3 /proc/loadavg)"
batch 0 >/dev/null # warm cache
for ((r = 1; r <= runs; r++)); do
  steps=(batch "window after $windowrun 0")
  ((a11y)) && steps+=("window after $windowrun 1")
  if [ -n "$before" ]; then
    steps+=("window before $before 0")
    ((a11y)) && steps+=("window before $before 1")
  fi
  # The order turns from run to run.
  ((r % 2)) || steps=("$(printf '%s\n' "${steps[@]}" | tac)")
  while IFS= read -r step; do
    [ -n "$step" ] || continue
    if [ "$step" = batch ]; then batch "$r"; else $step "$r"; fi
  done < <(printf '%s\n' "${steps[@]}")
done
end_load="$(cut -d' ' -f1-3 /proc/loadavg)"

echo
echo "load average at start: $start_load, at the end: $end_load"
python3 - "$results" <<'EOF'
import statistics, sys
from collections import defaultdict
w5, settled, rss, wait, lines, bus = [], defaultdict(list), defaultdict(list), defaultdict(list), defaultdict(set), defaultdict(list)
events = defaultdict(list)
for row in (l.rstrip("\n").split("\t") for l in open(sys.argv[1]) if l.strip()):
    if row[0] == "W5":
        if row[1] != "0":  # the untimed warm-up
            w5.append(float(row[2]))
        continue
    tool, _run, s, kib, ms, n, cpu, received = row
    settled[tool].append(float(s)); rss[tool].append(int(kib) / 1024); wait[tool].append(int(ms))
    lines[tool].add(int(n)); bus[tool].append(float(cpu)); events[tool].append(int(received))
base = statistics.median(w5)
print(f"W5 batch no-op: median {base:.3f} s (range {min(w5):.3f}-{max(w5):.3f}, {len(w5)} runs)")
print()
print("| W8 window test run | settled s (median) | range s | ratio to W5 | peak RSS MiB (max) | longest wait ms (max) | a11y bus CPU s | a11y events | protocol lines | met |")
print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---|")
for tool in sorted(settled):
    s = statistics.median(settled[tool]); ratio = s / base
    r = max(rss[tool]); w = max(wait[tool])
    met = "yes" if ratio <= 3.0 and r <= 150 and w <= 100 else "no"
    print(f"| {tool} | {s:.3f} | {min(settled[tool]):.3f}-{max(settled[tool]):.3f} | {ratio:.2f} | {r:.0f} | {w} "
          f"| {statistics.median(bus[tool]):.2f} | {statistics.median(events[tool]):.0f} | {', '.join(map(str, sorted(lines[tool])))} | {met} |")
print()
print("targets: settled <= 3.0 x W5, peak RSS <= 150 MiB, longest event-loop wait <= 100 ms")
counts = set().union(*lines.values())
if len(counts) != 1:
    print(f"PROTOCOL LINE COUNTS DIFFER: {sorted(counts)}")
    sys.exit(1)
EOF
