#!/usr/bin/env bash
# Times Ordovix batch runs onto a folder on a server, as a backup to a NAS on the local
# network: the left folder is local, the right one an sshfs mount of an SSH server on
# this machine, reached through a relay that holds back every chunk 1 ms each way
# (round trip 2 ms). Everything runs in a network namespace of its own (only its
# loopback), with its own host key, client key and sshd_config; /etc/ssh and ~/.ssh
# stay untouched. Needs root (namespaces, FUSE).
#
#   bash bench/share.sh [--runs N] [--ordovix BINARY] [--before BINARY] [--dir FOLDER]
#                       [--keep] [--delay MS] [--only W10a,W10c] [--tools ordovix,peer]
#   (or bash bench/run.sh --only W10)
#
# Tree: 20,000 files of 0.5-8 KiB in 1,000 folders (bench/gentree.py spread).
#   W10a  no-op, the share identical                 peer: rsync -rt over the mount
#   W10b  200 (1 %) local files newer                 peer: rsync -rt over the mount
#   W10c  cold copy of 2,000 files in 100 folders    peer: cp -a onto the mount
# Each also beside rsync -rt over ssh (its own walker on the server, through the
# relay): what a tool that runs on both ends reaches.
#
# Tools take turns (the order rotating from run to run); before each timed run the
# share is mounted afresh, so that no tool finds what another left in sshfs's cache.
# Every timed run is checked: Ordovix's protocol counts, the trees with diff -rq and
# the files' times (whole seconds: SFTP keeps no more). Before the timing, checks of
# what the copy rules need from sshfs: no unnamed files (the copy falls back to a
# temporary name), renaming over an existing file, times kept at the share's
# resolution, and a copy failing for a full server disk leaves the old file whole and
# nothing else behind.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
runs=7
base=""
ordovix=""
before=""
keep=0
delay=1
only="W10a,W10b,W10c"
toollist="ordovix,peer,rsync-ssh"
args=("$@")
while (($#)); do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --ordovix) ordovix="$2"; shift 2 ;;
    --before) before="$2"; shift 2 ;;
    --dir) base="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    --delay) delay="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    --tools) toollist="$2"; shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | grep '^#'; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "--runs wants a positive number" >&2; exit 2; }

# --- outside the namespace: tools, the binary, then into the namespace ----------------
if [ -z "${ORDOVIX_SHARE_INSIDE:-}" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "share.sh needs root (network namespace, FUSE)" >&2; exit 1; }
  need=()
  [ -x /usr/sbin/sshd ] || need+=(openssh-server)
  command -v ssh >/dev/null || need+=(openssh-client)
  command -v sshfs >/dev/null || need+=(sshfs)
  command -v rsync >/dev/null || need+=(rsync)
  command -v ip >/dev/null || need+=(iproute2)
  [ -x /usr/bin/time ] || need+=(time)
  command -v python3 >/dev/null || need+=(python3)
  if ((${#need[@]})); then
    echo "Installing: ${need[*]}"
    apt-get update -qq
    # The package's own service is not wanted: nothing is started outside.
    DEBIAN_FRONTEND=noninteractive RUNLEVEL=1 apt-get install -y -qq --no-install-recommends "${need[@]}"
  fi
  if [ -z "$ordovix" ]; then
    bash "$repo/tools/deps.sh"
    cmake -S "$repo" -B "$repo/build-bench" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$repo/build-bench" --target ordovix -j"$(nproc)" >/dev/null
    ordovix="$repo/build-bench/src/app/ordovix"
    args+=(--ordovix "$ordovix")
  fi
  exec env ORDOVIX_SHARE_INSIDE=1 unshare --net --mount --propagation private bash "$0" "${args[@]}"
fi

[ -x "$ordovix" ] || { echo "no Ordovix binary at $ordovix" >&2; exit 1; }
[ -z "$before" ] || [ -x "$before" ] || { echo "no Ordovix binary at $before" >&2; exit 1; }
gen=(python3 "$repo/bench/gentree.py")

# --- inside: loopback, work folder, clean-up -----------------------------------------
ip link set lo up
if [ -n "$base" ]; then
  mkdir -p "$base"
  work="$(mktemp -d "$(cd "$base" && pwd)/ordovix-share.XXXXXX")"
else
  work="$(mktemp -d /tmp/ordovix-share.XXXXXX)"
fi
pids=()
share="$work/share"     # the mount
server="$work/server"   # the server's folder behind it
cleanup() {
  trap - EXIT INT TERM
  mountpoint -q "$share" 2>/dev/null && { fusermount3 -u "$share" 2>/dev/null || umount -l "$share"; }
  mountpoint -q "$server/full" 2>/dev/null && umount "$server/full"
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  if ((keep)); then echo "kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM
mkdir -p "$share" "$server" "$work/ssh" "$work/home" "$work/run"
chmod 700 "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_STATE_HOME="$work/home/.local/state" XDG_RUNTIME_DIR="$work/run" ORDOVIX_SHUTDOWN_LOG="$work/shutdown.log"

# A small disk on the server for the check of a failing copy.
mkdir -p "$server/full"
mount -t tmpfs -o size=4m tmpfs "$server/full"

# --- the SSH server, the relay, the mount ----------------------------------------------
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
sport=$(free_port)
ssh-keygen -q -t ed25519 -N '' -C ordovix-bench-host -f "$work/ssh/host"
ssh-keygen -q -t ed25519 -N '' -C ordovix-bench-client -f "$work/ssh/client"
cp "$work/ssh/client.pub" "$work/ssh/authorized_keys"
cat >"$work/ssh/sshd_config" <<EOF
ListenAddress 127.0.0.1:$sport
HostKey $work/ssh/host
AuthorizedKeysFile $work/ssh/authorized_keys
PidFile $work/ssh/sshd.pid
PermitRootLogin prohibit-password
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
X11Forwarding no
PrintMotd no
LogLevel ERROR
Subsystem sftp /usr/lib/openssh/sftp-server
EOF
# sshd wants its privilege separation folder /run/sshd: a /run of its own.
unshare --mount --propagation private bash -c \
  'mount -t tmpfs -o mode=755 tmpfs /run && mkdir -m 755 /run/sshd && exec /usr/sbin/sshd -D -e -f "$1"' \
  _ "$work/ssh/sshd_config" 2>>"$work/ssh/sshd.log" &
pids+=($!)
rport=$(free_port)
python3 "$repo/bench/delayrelay.py" "$rport" "$sport" "$delay" &
pids+=($!)
for _ in $(seq 100); do
  (: </dev/tcp/127.0.0.1/"$sport") 2>/dev/null && (: </dev/tcp/127.0.0.1/"$rport") 2>/dev/null && break
  sleep 0.1
done
echo "[127.0.0.1]:$rport $(cut -d' ' -f1-2 "$work/ssh/host.pub")" >"$work/ssh/known_hosts"
sshopts=(-F /dev/null -i "$work/ssh/client" -o IdentitiesOnly=yes -o UserKnownHostsFile="$work/ssh/known_hosts"
         -o GlobalKnownHostsFile=/dev/null -o StrictHostKeyChecking=yes -o BatchMode=yes -o LogLevel=ERROR)
sshcmd="ssh ${sshopts[*]} -p $rport"
$sshcmd root@127.0.0.1 true || { echo "ssh to the bench server failed:"; cat "$work/ssh/sshd.log"; exit 1; }

mount_share() {
  if mountpoint -q "$share"; then fusermount3 -u "$share"; fi
  sshfs -p "$rport" -F /dev/null -o IdentityFile="$work/ssh/client",IdentitiesOnly=yes \
    -o UserKnownHostsFile="$work/ssh/known_hosts",GlobalKnownHostsFile=/dev/null \
    -o StrictHostKeyChecking=yes,BatchMode=yes,LogLevel=ERROR "root@127.0.0.1:$server" "$share"
}
mount_share

echo "machine: $(nproc) CPUs, kernel $(uname -r); $(sshfs --version 2>&1 | head -1); $(ssh -V 2>&1)"
echo "rsync: $(rsync --version | head -1)"
echo "Ordovix: $ordovix (ORDOVIX_THREADS=${ORDOVIX_THREADS:-unset})"
[ -z "$before" ] || echo "Ordovix before: $before"
echo "work folder: $work ($(findmnt -n -o FSTYPE -T "$work" 2>/dev/null || echo '?')); runs per tool: $runs"
python3 "$repo/bench/delayrelay.py" --selftest "$delay"
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
start_load="$(cut -d' ' -f1-3 /proc/loadavg)"
loads=()
sample_load() { loads+=("$(cut -d' ' -f1 /proc/loadavg)"); }

# --- jobs, timing, checks ------------------------------------------------------------
results="$work/results.tsv"
: >"$results"
source "$repo/bench/jobfile.sh"
ordovix_job() { # binary job
  env -u DISPLAY -u WAYLAND_DISPLAY "$1" "/S$2" "/P$work/protocol.rtf" /L
}
# The protocol's summary must show what the workload expects (as bench/run.sh checks).
check_protocol() { # what expected-copied [expected-failed]
  local p="$work/protocol.rtf"
  grep -q "ulnone $2 Dateien erfolgreich synchronisiert" "$p" \
    && grep -q "ulnone ${3:-0} Dateien nicht synchronisiert" "$p" \
    || { echo "$1: unexpected protocol summary:"; grep 'Dateien' "$p" | tail -3; exit 1; }
}
# Same files, same content, same times in whole seconds.
check_trees() { # what left right
  diff -rq "$2" "$3" >/dev/null || { echo "$1: the trees differ:"; diff -rq "$2" "$3" | head -5; exit 1; }
  python3 - "$2" "$3" "$1" <<'EOF' || exit 1
import os, sys
left, right, what = sys.argv[1:]
for folder, _dirs, names in os.walk(left):
    for n in names:
        a = os.path.join(folder, n)
        b = os.path.join(right, os.path.relpath(a, left))
        if int(os.lstat(a).st_mtime) != int(os.lstat(b).st_mtime):
            sys.exit(f"{what}: time differs: {b}")
EOF
}
timed() { # workload tool run command...
  local w="$1" tool="$2" run="$3"; shift 3
  sync
  local t0 t1
  t0=$EPOCHREALTIME
  /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/out.txt" 2>&1 || {
    echo "$w $tool failed:"; cat "$work/out.txt"; exit 1; }
  t1=$EPOCHREALTIME
  local rss secs
  rss=$(awk -F': *' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  secs=$(python3 -c "print(f'{$t1 - $t0:.4f}')")
  printf '%s\t%s\t%s\t%s\t%s\n' "$w" "$tool" "$run" "$secs" "$rss" >>"$results"
  printf '  %-5s %-10s run %-2s %8.3f s %8s KiB\n' "$w" "$tool" "$run" "$secs" "$rss"
}

# One workload: the tools take turns, the order rotating; `prepare` (untimed) sets the
# trees up before each timed command, then the share is mounted afresh.
#   workload prepare left right expected peer-name peer-command
run_workload() {
  local w="$1" prepare="$2" left="$3" right="$4" count="$5" peer="$6" peercmd="$7"
  local rightserver="$server/${right#"$share"/}"
  local job="$work/$w.syn"
  write_job "$job" "$left" "$right"
  local tools=() t
  IFS=, read -r -a t <<<"$toollist"
  for tool in "${t[@]}"; do [ "$tool" = peer ] && tools+=("$peer") || tools+=("$tool"); done
  [ -z "$before" ] || tools+=(before)
  local n=${#tools[@]} r i tool
  # One untimed round first: every tool starts from a warm local cache.
  for tool in "${tools[@]}"; do one_run "$w" "$tool" 0; done
  for ((r = 1; r <= runs; r++)); do
    for ((i = 0; i < n; i++)); do
      one_run "$w" "${tools[$(((r + i) % n))]}" "$r"
    done
  done
}
one_run() { # workload tool run (0: untimed)
  local tool="$2" r="$3" cmd
  $prepare
  mount_share
  case "$tool" in
    ordovix) cmd=(env -u DISPLAY -u WAYLAND_DISPLAY "$ordovix" "/S$job" "/P$work/protocol.rtf" /L) ;;
    before) cmd=(env -u DISPLAY -u WAYLAND_DISPLAY "$before" "/S$job" "/P$work/protocol.rtf" /L) ;;
    rsync-ssh) cmd=(rsync -rt -e "$sshcmd" "$left/" "root@127.0.0.1:$rightserver/") ;;
    *) read -r -a cmd <<<"$peercmd" ;;
  esac
  if ((r == 0)); then "${cmd[@]}" >/dev/null 2>&1 || { echo "$w $tool failed"; exit 1; }
  else timed "$w" "$tool" "$r" "${cmd[@]}"; fi
  case "$tool" in ordovix|before) check_protocol "$w $tool" "$count" ;; esac
  check_trees "$w $tool" "$left" "$rightserver"
}
# Dynamic scope: one_run sees run_workload's locals.
w="" job="" left="" count="" peercmd="" rightserver="" prepare=""

# --- what the copy rules need from sshfs -----------------------------------------------
echo "checks on the share"
ck="$work/check"
mkdir -p "$ck/left" "$ck/full" "$server/check"
printf 'first\n' >"$ck/left/a.txt"
touch -d '@1600000000.7' "$ck/left/a.txt"
write_job "$work/check.syn" "$ck/left" "$share/check"
ordovix_job "$ordovix" "$work/check.syn" >/dev/null 2>&1 || true
check_protocol "check: new file" 1
[ "$(stat -c %Y "$server/check/a.txt")" = 1600000000 ] || { echo "check: time not kept"; exit 1; }
# The share keeps whole seconds: the same file again is nothing to do.
mount_share
ordovix_job "$ordovix" "$work/check.syn" >/dev/null 2>&1 || true
check_protocol "check: sub-second time" 0
# Newer: replaced by rename over the old name.
printf 'second\n' >"$ck/left/a.txt"
touch -d '@1600000001' "$ck/left/a.txt"
ordovix_job "$ordovix" "$work/check.syn" >/dev/null 2>&1 || true
check_protocol "check: update" 1
cmp -s "$ck/left/a.txt" "$server/check/a.txt" || { echo "check: update not copied"; exit 1; }
[ -z "$(find "$server/check" -name '*.tmp*' -o -name '.~*' | head -1)" ] || { echo "check: temporary left"; exit 1; }
# A full server disk: the old file stays as it was, nothing else is left.
printf 'old\n' >"$server/full/big.bin"
touch -d '@1500000000' "$server/full/big.bin"
head -c 8M /dev/urandom >"$ck/full/big.bin"
write_job "$work/full.syn" "$ck/full" "$share/full"
mount_share
ordovix_job "$ordovix" "$work/full.syn" >/dev/null 2>&1 || true
check_protocol "check: full disk" 0 1
[ "$(cat "$server/full/big.bin")" = old ] || { echo "check: old file damaged by a failed copy"; exit 1; }
[ "$(ls -A "$server/full")" = big.bin ] || { echo "check: left behind: $(ls -A "$server/full")"; exit 1; }
echo "  ok: times in whole seconds, rename over a file, a failed copy leaves nothing"

# --- the trees ---------------------------------------------------------------------------
echo "making the trees (20,000 files in 1,000 folders; 2,000 in 100)"
if [[ "$only" == *W10[ab]* ]]; then
  "${gen[@]}" spread "$work/src" 20000 1000 --seed 10
  cp -a "$work/src/." "$server/tree/"
fi
"${gen[@]}" spread "$work/src2k" 2000 100 --seed 11

wanted() { [[ ",$only," == *",$1,"* ]]; }
noop() { :; }
if wanted W10a; then
echo "W10a: no-op, 20,000 files in 1,000 folders"
sample_load
run_workload W10a noop "$work/src" "$share/tree" 0 rsync "rsync -rt $work/src/ $share/tree/"
fi

if wanted W10b; then
echo "W10b: 200 of 20,000 files newer"
sample_load
stamp=1700000000
make_newer() { stamp=$((stamp + 10)); "${gen[@]}" newer "$work/src" 200 "$stamp"; }
run_workload W10b make_newer "$work/src" "$share/tree" 200 rsync "rsync -rt $work/src/ $share/tree/"
fi

if wanted W10c; then
echo "W10c: cold copy, 2,000 files in 100 folders"
sample_load
empty_cold() { rm -rf "$server/cold"; mkdir "$server/cold"; }
run_workload W10c empty_cold "$work/src2k" "$share/cold" 2000 cp "cp -a $work/src2k/. $share/cold/"
fi
sample_load

echo
echo "load average at start: $start_load; 1-minute load before each workload and at the end: ${loads[*]}"
echo
python3 - "$results" <<'EOF'
import statistics, sys
from collections import defaultdict

times = defaultdict(list)
for line in open(sys.argv[1]):
    w, tool, _run, secs, _kib = line.rstrip("\n").split("\t")
    times[(w, tool)].append(float(secs))
peer = {"W10a": "rsync", "W10b": "rsync", "W10c": "cp"}
target = {"W10a": 0.50, "W10b": 0.50, "W10c": 0.70}
names = {"W10a": "no-op, 20,000 files", "W10b": "200 of 20,000 newer", "W10c": "cold copy, 2,000 files"}
med = lambda w, t: statistics.median(times[(w, t)])
has_before = any(t == "before" for _w, t in times)
print("| Workload | Ordovix s |" + (" before s |" if has_before else "")
      + " peer (over the mount) | peer s | ratio | target | rsync over ssh s | Ordovix / rsync-ssh | met |")
print("|---|---:|" + ("---:|" if has_before else "") + "---|---:|---:|---:|---:|---:|---|")
for w in sorted(peer):
    if any((w, t) not in times for t in ("ordovix", peer[w], "rsync-ssh")):
        continue
    o, p, s = med(w, "ordovix"), med(w, peer[w]), med(w, "rsync-ssh")
    b = f" {med(w, 'before'):.3f} |" if has_before else ""
    print(f"| {w} {names[w]} | {o:.3f} |{b} {peer[w]} | {p:.3f} | {o / p:.2f} | <= {target[w]:.2f} "
          f"| {s:.3f} | {o / s:.2f} | {'yes' if o / p <= target[w] else 'no'} |")
print()
# The ratio run by run (each run's tools ran back to back): its spread.
for w in sorted(peer):
    if (w, "ordovix") not in times:
        continue
    if (w, peer[w]) not in times:
        continue
    rs = [o / p for o, p in zip(times[(w, "ordovix")], times[(w, peer[w])])]
    spread = "; ".join(f"{t} {min(times[(w, t)]):.3f}-{max(times[(w, t)]):.3f}"
                       for t in ("ordovix", "before", peer[w], "rsync-ssh") if (w, t) in times)
    print(f"{w}: ratio per run {min(rs):.2f}-{max(rs):.2f}; range (min-max s): {spread}")
EOF
