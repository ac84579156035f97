#!/usr/bin/env bash
# Times Ordovix batch runs beside rsync -rt and cp -a on this machine.
#
#   bash bench/run.sh [--runs N] [--dir FOLDER] [--only W1,W3] [--ordovix BINARY]
#                     [--before BINARY]
#
#   --runs N      timed runs per tool and workload (default 7); the two tools take
#                 turns, the order swapping from run to run
#   --dir FOLDER  where the trees go (default: a new folder below /tmp); source and
#                 target trees are always on the same file system
#   --only LIST   run only these workloads
#   --ordovix B   time this binary instead of building ./build-bench (Release)
#   --before B    time this binary too, by turns with the others in the same run
#                 (an older build: before and after side by side)
#   --keep        leave the trees in place afterwards
#   --verify      the jobs verify their copies (VerifyCopies: read back and compared)
#
# Workloads (warm cache: one untimed round of both tools comes first; trees made
# by bench/gentree.py with a fixed seed):
#   W1  no-op:      100,000 small files, target identical       peer rsync -rt
#   W2  cold copy:   20,000 small files (0.5-8 KiB), empty target   peer cp -a
#   W3  cold copy:        4 files of 256 MiB, empty target          peer cp -a
#   W4  update:     the W1 tree with 1,000 source files newer   peer rsync -rt
#   W5  no-op:      400,000 small files (memory)                peer rsync -rt
#   W2b6, W2b10  cold copy: 20,000 small files (0.5-8 KiB) in a tree that grew
#                    over time: three levels of 6 (259 folders) or 10 (1,111 folders)
#                    subfolders, files written one by one into folders picked at
#                    random, names not in the order of writing      peer cp -a
#   W6  cold copy:   a mixed tree that fits in the page cache: 2,000 folders, 40,000
#                    files of 0 B to 4 MiB on a log scale, fewer of each larger
#                    decade (about 3 GiB)                            peer cp -a
#   W1b, W4b         W1 and W4 on 100,000 files in a grown tree of 10 subfolders per
#                    level (1,111 folders)                    peer rsync -rt
#   W6big cold copy: a mixed tree: 2,000 folders, 50,000 files of 0 B to 4 MiB,
#                    sizes spread evenly on a log scale (about 13 GiB)  peer cp -a
#                    (not in the default list: --only W6big, or --only all)
#   W8  test run through the main window of 400,000 new files, with and without an
#       accessibility bus, against W5 (bench/testrunwindow.sh; only with --only W8)
#   W10 a folder on a server: bench/share.sh (sshfs, 2 ms round trip; needs root;
#                    not in the default list: --only W10, or --only all)
#
# W2, W2b6 and W2b10 also time bench/floorcopy by turns with the others: a copier that
# makes only the calls a safe copy of a new file makes (an unnamed file linked under
# its name when complete), on two threads, with no order, protocol or look at the
# target. It shows how far below cp -a any such copy can get on this machine.
#
# Prints per workload the median wall time of each tool, the ratio Ordovix / peer,
# the peak resident memory of each (GNU time, "Maximum resident set size") and
# whether the targets are met. Needs: bash, python3, rsync, GNU time (installed
# with apt-get when missing), cmake and the build packages for Ordovix.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
runs=7
base=""
only="W1,W2,W2b6,W2b10,W3,W4,W5,W6,W1b,W4b"
ordovix=""
before=""
keep=0
verify=""
while (($#)); do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --dir) base="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    --ordovix) ordovix="$2"; shift 2 ;;
    --before) before="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    --verify) verify="    <VerifyCopies>1</VerifyCopies>"; shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | grep '^#'; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "--runs wants a positive number" >&2; exit 2; }
if [[ ",$only," == *",W8,"* ]]; then
  bash "$repo/bench/testrunwindow.sh" --runs "$runs" ${base:+--dir "$base"}
  only=$(tr "," "\n" <<<"$only" | { grep -vx W8 || true; } | paste -sd, -)
  [ -n "$only" ] || exit 0
fi

# --- tools ---------------------------------------------------------------------
need=()
command -v rsync >/dev/null || need+=(rsync)
[ -x /usr/bin/time ] || need+=(time)
command -v python3 >/dev/null || need+=(python3)
if ((${#need[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${need[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

# The small-file copies are timed beside bench/floorcopy too: the same calls per file
# as a safe copy, on two threads, and nothing else (the least such a copy costs here).
floor="$repo/build-bench/bench/floorcopy"
if [ -z "$ordovix" ] || [ ! -x "$floor" ]; then
  bash "$repo/tools/deps.sh"
  cmake -S "$repo" -B "$repo/build-bench" -DCMAKE_BUILD_TYPE=Release >/dev/null
  targets=(floorcopy)
  [ -n "$ordovix" ] || targets+=(ordovix)
  cmake --build "$repo/build-bench" --target "${targets[@]}" -j"$(nproc)" >/dev/null
  [ -n "$ordovix" ] || ordovix="$repo/build-bench/src/app/ordovix"
fi
[ -x "$ordovix" ] || { echo "no Ordovix binary at $ordovix" >&2; exit 1; }
[ -z "$before" ] || [ -x "$before" ] || { echo "no Ordovix binary at $before" >&2; exit 1; }
[ "$only" != all ] || only="W1,W2,W2b6,W2b10,W3,W4,W5,W6,W1b,W4b,W6big,W10"
gen=(python3 "$repo/bench/gentree.py")

# --- work folder ---------------------------------------------------------------
if [ -n "$base" ]; then
  mkdir -p "$base"
  work="$(mktemp -d "$(cd "$base" && pwd)/ordovix-bench.XXXXXX")"
else
  work="$(mktemp -d /tmp/ordovix-bench.XXXXXX)"
fi
cleanup() { if ((keep)); then echo "trees kept in $work"; else rm -rf "$work"; fi; }
trap cleanup EXIT
results="$work/results.tsv"
: >"$results"

source "$repo/bench/jobfile.sh"

# Runs one timed command: wall time from the shell's clock, peak RSS from GNU time.
timed() { # workload tool run command...
  local w="$1" tool="$2" run="$3"; shift 3
  sync
  local t0 t1
  t0=$EPOCHREALTIME
  /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/out.txt" 2>&1 || {
    echo "$w $tool failed:"; cat "$work/out.txt"; exit 1; }
  t1=$EPOCHREALTIME
  local rss
  rss=$(awk -F': *' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  local secs cpu
  secs=$(python3 -c "print(f'{$t1 - $t0:.4f}')")
  # Processor time (user and system) of all its threads: what the cores could share.
  cpu=$(awk -F': *' '/User time|System time/ {s += $2} END {printf "%.3f", s}' "$work/time.txt")
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$w" "$tool" "$run" "$secs" "$rss" "$cpu" >>"$results"
  printf '  %-3s %-8s run %-2s %8.3f s %8s KiB\n' "$w" "$tool" "$run" "$secs" "$rss"
}

run_ordovix() { # workload run job [tool binary]
  # Without a display, as from cron: the core application, no tray icon.
  timed "$1" "${4:-ordovix}" "$2" env -u DISPLAY -u WAYLAND_DISPLAY "${5:-$ordovix}" "/S$3" "/P$work/protocol.rtf" /L
}

# Reads a source tree into the page cache (untimed): a "cold copy" starts with an
# empty target, not with a source on the disk. The machine may page out memory it
# thinks cold at any time (proactive reclaim), which made the copies swing by 2x.
warm() { find "$1" -type f -print0 | xargs -0 -r cat >/dev/null; }

# The protocol's summary must show what the workload expects.
check_protocol() { # workload expected-copied
  local p="$work/protocol.rtf"
  grep -q "ulnone $2 Dateien erfolgreich synchronisiert" "$p" \
    && grep -q 'ulnone 0 Dateien nicht synchronisiert' "$p" \
    || { echo "$1: unexpected protocol summary:"; grep 'Dateien' "$p" | tail -3; exit 1; }
}

# The floor copier, when the workload sets floor_tree: its result is compared each time.
run_floor() { # workload run
  [ -n "$floor_tree" ] || return 0
  timed "$1" floor "$2" "$floor" "$floor_tree" "$floor_target"
  diff -rq "$floor_tree" "$floor_target" >/dev/null || { echo "$1: the floor copier's target differs"; exit 1; }
}
floor_tree=""
floor_target=""

# Takes turns: odd runs Ordovix first, even runs the peer first, after one untimed
# round of both. `prepare` runs untimed before each command.
alternate() { # workload peer-name prepare job check-count peer-command...
  local w="$1" peer="$2" prepare="$3" job="$4" count="$5"; shift 5
  # One untimed round first, so that both start from the same warm state.
  $prepare; env -u DISPLAY -u WAYLAND_DISPLAY "$ordovix" "/S$job" "/P$work/protocol.rtf" /L >/dev/null 2>&1
  $prepare; "$@" >/dev/null 2>&1
  if [ -n "$before" ]; then
    $prepare; env -u DISPLAY -u WAYLAND_DISPLAY "$before" "/S$job" "/P$work/protocol.rtf" /L >/dev/null 2>&1
  fi
  for ((r = 1; r <= runs; r++)); do
    if ((r % 2)); then
      $prepare; run_ordovix "$w" "$r" "$job"; check_protocol "$w" "$count"
      if [ -n "$before" ]; then
        $prepare; run_ordovix "$w" "$r" "$job" before "$before"; check_protocol "$w" "$count"
      fi
      $prepare; timed "$w" "$peer" "$r" "$@"
      if [ -n "$floor_tree" ]; then $prepare; run_floor "$w" "$r"; fi
    else
      if [ -n "$floor_tree" ]; then $prepare; run_floor "$w" "$r"; fi
      $prepare; timed "$w" "$peer" "$r" "$@"
      if [ -n "$before" ]; then
        $prepare; run_ordovix "$w" "$r" "$job" before "$before"; check_protocol "$w" "$count"
      fi
      $prepare; run_ordovix "$w" "$r" "$job"; check_protocol "$w" "$count"
    fi
  done
}

wanted() { [[ ",$only," == *",$1,"* ]]; }

echo "machine: $(nproc) CPUs, $(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo), kernel $(uname -r)"
echo "rsync: $(rsync --version | head -1)"
echo "cp: $(cp --version | head -1)"
echo "Ordovix: $ordovix"
[ -z "$before" ] || echo "Ordovix before: $before"
echo "work folder: $work ($(findmnt -n -o FSTYPE -T "$work" 2>/dev/null || echo '?'))"
echo "runs per tool: $runs"
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
start_load="$(cut -d' ' -f1-3 /proc/loadavg)"
loads=()
sample_load() { loads+=("$(cut -d' ' -f1 /proc/loadavg)"); }

# --- W1 and W4: 100,000 files (W1b, W4b: in a grown tree) ----------------------------
noop() { :; }
stamp=1700000000
# Before every timed command the same 1,000 source files get a newer time than
# their copies, so each tool has 1,000 files to update.
make_newer() { stamp=$((stamp + 10)); "${gen[@]}" newer "$w4tree" 1000 "$stamp"; }
noop_and_update() { # W1-name W4-name tree-name gentree-shape gentree-arguments...
  local w1="$1" w4="$2" tree="$3" shape="$4"; shift 4
  wanted "$w1" || wanted "$w4" || return 0
  echo "making the 100,000-file trees ($tree)"
  "${gen[@]}" "$shape" "$work/src$tree" "$@"
  cp -a "$work/src$tree/." "$work/dst$tree/"
  write_job "$work/$w1.syn" "$work/src$tree" "$work/dst$tree" "$verify"
  if wanted "$w1"; then
    echo "$w1: no-op, 100,000 files ($tree)"
    sample_load
    alternate "$w1" "rsync" noop "$work/$w1.syn" 0 rsync -rt "$work/src$tree/" "$work/dst$tree/"
  fi
  if wanted "$w4"; then
    echo "$w4: 1,000 of 100,000 files newer ($tree)"
    sample_load
    w4tree="$work/src$tree"
    alternate "$w4" "rsync" make_newer "$work/$w1.syn" 1000 rsync -rt "$work/src$tree/" "$work/dst$tree/"
  fi
  if ((! keep)); then rm -rf "$work/src$tree" "$work/dst$tree"; fi
}
noop_and_update W1 W4 100k small 100000 --seed 1

# --- W2: 20,000 small files into an empty target --------------------------------------
if wanted W2; then
  echo "W2: cold copy, 20,000 small files"
  "${gen[@]}" small "$work/src20k" 20000 --seed 2
  write_job "$work/w2.syn" "$work/src20k" "$work/dst20k" "$verify"
  empty_w2() { rm -rf "$work/dst20k"; mkdir "$work/dst20k"; warm "$work/src20k"; }
  sample_load
  floor_tree="$work/src20k" floor_target="$work/dst20k"
  alternate W2 "cp" empty_w2 "$work/w2.syn" 20000 cp -a "$work/src20k/." "$work/dst20k/"
  floor_tree=""
  diff -rq "$work/src20k" "$work/dst20k" >/dev/null || { echo "W2: target differs"; exit 1; }
  rm -rf "$work/src20k" "$work/dst20k"
fi

# --- W2b: 20,000 small files of a grown tree into an empty target -------------------
for fan in 6 10; do
  w="W2b$fan"
  wanted "$w" || continue
  echo "$w: cold copy, 20,000 small files, grown tree of $fan subfolders per level"
  "${gen[@]}" grown "$work/srcg$fan" 20000 "$fan" --seed $((20 + fan))
  write_job "$work/$w.syn" "$work/srcg$fan" "$work/dstg$fan" "$verify"
  eval "empty_$w() { rm -rf '$work/dstg$fan'; mkdir '$work/dstg$fan'; warm '$work/srcg$fan'; }"
  sample_load
  floor_tree="$work/srcg$fan" floor_target="$work/dstg$fan"
  alternate "$w" "cp" "empty_$w" "$work/$w.syn" 20000 cp -a "$work/srcg$fan/." "$work/dstg$fan/"
  floor_tree=""
  diff -rq "$work/srcg$fan" "$work/dstg$fan" >/dev/null || { echo "$w: target differs"; exit 1; }
  rm -rf "$work/srcg$fan" "$work/dstg$fan"
done

# --- W3: 4 files of 256 MiB into an empty target --------------------------------------
if wanted W3; then
  echo "W3: cold copy, 4 files of 256 MiB"
  "${gen[@]}" large "$work/srcbig" 4 256 --seed 3
  write_job "$work/w3.syn" "$work/srcbig" "$work/dstbig" "$verify"
  empty_w3() { rm -rf "$work/dstbig"; mkdir "$work/dstbig"; warm "$work/srcbig"; }
  sample_load
  alternate W3 "cp" empty_w3 "$work/w3.syn" 4 cp -a "$work/srcbig/." "$work/dstbig/"
  cmp -s "$work/srcbig/large_03.bin" "$work/dstbig/large_03.bin" || { echo "W3: target differs"; exit 1; }
  rm -rf "$work/srcbig" "$work/dstbig"
fi

# --- W6, W6big: a mixed tree into an empty target -------------------------------------
mixed_copy() { # workload files gentree-arguments...
  local w="$1" files="$2"; shift 2
  wanted "$w" || return 0
  echo "making the mixed tree for $w (2,000 folders, $files files)"
  "${gen[@]}" mixed "$work/srcmix" "$files" 2000 "$@"
  write_job "$work/$w.syn" "$work/srcmix" "$work/dstmix" "$verify"
  echo "$w: cold copy, mixed tree ($(du -sh "$work/srcmix" | cut -f1))"
  sample_load
  alternate "$w" "cp" empty_mix "$work/$w.syn" "$files" cp -a "$work/srcmix/." "$work/dstmix/"
  diff -rq "$work/srcmix" "$work/dstmix" >/dev/null || { echo "$w: target differs"; exit 1; }
  rm -rf "$work/srcmix" "$work/dstmix"
}
empty_mix() { rm -rf "$work/dstmix"; mkdir "$work/dstmix"; warm "$work/srcmix"; }
mixed_copy W6 40000 --seed 6 --thin 0.55
mixed_copy W6big 50000 --seed 6

# --- W5: 400,000 files, no-op ------------------------------------------------------
if wanted W5; then
  echo "making the 400,000-file trees"
  "${gen[@]}" small "$work/src400k" 400000 --seed 5
  cp -a "$work/src400k/." "$work/dst400k/"
  write_job "$work/w5.syn" "$work/src400k" "$work/dst400k" "$verify"
  echo "W5: no-op, 400,000 files"
  sample_load
  alternate W5 "rsync" noop "$work/w5.syn" 0 rsync -rt "$work/src400k/" "$work/dst400k/"
  rm -rf "$work/src400k" "$work/dst400k"
fi

noop_and_update W1b W4b g100k grown 100000 10 --seed 11
sample_load

# --- W10: a folder on a server, by its own script (own namespace, own tables) ----------
if wanted W10; then
  echo "W10: a folder on a server"
  bash "$repo/bench/share.sh" --runs "$runs" --ordovix "$ordovix" ${before:+--before "$before"}
fi

# Workloads with tables of their own (W10) leave nothing to sum up here.
[ -s "$results" ] || exit 0
echo
echo "load average at start: $start_load; 1-minute load before each workload and at the end: ${loads[*]}"
echo
python3 - "$results" <<'EOF'
import os, statistics, sys
from collections import defaultdict

rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[1]) if line.strip()]
times = defaultdict(list)
rss = defaultdict(list)
cpu = defaultdict(list)
peer_of = {}
for w, tool, run, secs, kib, used in rows:
    times[(w, tool)].append(float(secs))
    rss[(w, tool)].append(int(kib))
    cpu[(w, tool)].append(float(used))
    if tool not in ("ordovix", "before", "floor"):
        peer_of[w] = tool

targets = {"W1": 0.65, "W2": 0.75, "W2b6": 0.80, "W2b10": 0.80, "W3": 0.97, "W4": 0.70,
           "W5": 0.65, "W6": 0.90, "W1b": None, "W4b": None, "W6big": None}
memory_target = {"W1": 30 * 1024, "W5": 30 * 1024}
names = {"W1": "no-op, 100,000 files", "W2": "cold copy, 20,000 small files",
         "W2b6": "cold copy, 20,000 small files, grown tree, 259 folders",
         "W2b10": "cold copy, 20,000 small files, grown tree, 1,111 folders",
         "W3": "cold copy, 4 x 256 MiB", "W4": "1,000 of 100,000 newer",
         "W5": "no-op, 400,000 files", "W6": "cold copy, mixed tree, 40,000 files, 3 GiB",
         "W1b": "no-op, 100,000 files, grown tree", "W4b": "1,000 of 100,000 newer, grown tree",
         "W6big": "cold copy, mixed tree, 50,000 files, 13 GiB"}
order = list(names)

has_before = any(tool == "before" for _w, tool in times)
if has_before:
    print("| Workload | before s | Ordovix s | after / before |")
    print("|---|---:|---:|---:|")
    for w in sorted(peer_of, key=order.index):
        if (w, "before") in times:
            b = statistics.median(times[(w, "before")])
            o = statistics.median(times[(w, "ordovix")])
            print(f"| {w} {names[w]} | {b:.3f} | {o:.3f} | {o / b:.2f} |")
    print()

print("| Workload | Ordovix s | peer | peer s | ratio | target | Ordovix peak RSS | peer peak RSS | met |")
print("|---|---:|---|---:|---:|---:|---:|---:|---|")
for w in sorted(peer_of, key=order.index):
    peer = peer_of[w]
    o = statistics.median(times[(w, "ordovix")])
    p = statistics.median(times[(w, peer)])
    ratio = o / p
    orss = max(rss[(w, "ordovix")]) / 1024
    prss = max(rss[(w, peer)]) / 1024
    checks = []
    t = targets[w]
    if t is not None:
        checks.append(ratio <= t)
    if w in memory_target:
        checks.append(orss * 1024 <= memory_target[w])
    goal = []
    if t is not None:
        goal.append(f"<= {t:.2f}")
    if w in memory_target:
        goal.append("<= 30 MiB")
    met = ("yes" if all(checks) else "no") if checks else "-"
    print(f"| {w} {names[w]} | {o:.3f} | {peer} | {p:.3f} | {ratio:.2f} | {', '.join(goal) or '-'} "
          f"| {orss:.1f} MiB | {prss:.1f} MiB | {met} |")
floored = [w for w in sorted(peer_of, key=order.index) if (w, "floor") in times]
cores = os.cpu_count() or 1
if floored:
    print()
    print("The least a safe copy costs here (bench/floorcopy: the same calls per file on two threads, nothing else):")
    print()
    print("| Workload | floor s | floor / peer | Ordovix / floor | target x peer / floor "
          f"| floor CPU s | Ordovix CPU s | Ordovix CPU / {cores} / peer |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    for w in floored:
        f = statistics.median(times[(w, "floor")])
        p = statistics.median(times[(w, peer_of[w])])
        o = statistics.median(times[(w, "ordovix")])
        room = f"{targets[w] * p / f:.2f}" if targets[w] is not None else "-"
        fc = statistics.median(cpu[(w, "floor")])
        oc = statistics.median(cpu[(w, "ordovix")])
        print(f"| {w} | {f:.3f} | {f / p:.2f} | {o / f:.2f} | {room} | {fc:.3f} | {oc:.3f} | {oc / cores / p:.2f} |")
    print()
    print(f"Ordovix CPU / {cores} / peer: the ratio Ordovix would reach with its processor time spread")
    print(f"over all {cores} cores without a moment's wait; above the target, only less work meets it.")
print()
print("Runs per tool: " + ", ".join(f"{w} {len(times[(w, 'ordovix')])}" for w in sorted(peer_of, key=order.index)))
spread = []
for w in sorted(peer_of, key=order.index):
    for tool in ("before", "ordovix", peer_of[w], "floor"):
        if (w, tool) not in times:
            continue
        ts = times[(w, tool)]
        spread.append(f"{w} {tool} {min(ts):.3f}-{max(ts):.3f}")
print("Range (min-max s): " + "; ".join(spread))
EOF
