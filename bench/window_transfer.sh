#!/usr/bin/env bash
# Many small files from one program to another, both in their windows (offscreen), each in a
# home of its own, and beside them in the same run the headless pair (quendrel-e2e-peer):
#   - 10,000 files of 1 KiB and 1,000 files of 10 KiB, each first with new names and then with
#     the same names again (the receive folder emptied in between, so the names are only in the
#     history), into a receiver whose history holds 0 and then 50,000 entries;
#   - per session: files/s, CPU per file on each side and each side's worst event-loop lateness
#     (the window: a 5 ms timer in the program; headless: loop_probe.py asking GET /info);
#   - the medians over RUNS runs, and the window's rate against the headless pair's in the same
#     run (target: at least 0.5), the headless pair with repeated names against new ones (target:
#     within 1.2 x), the window's worst lateness (target: 50 ms at most).
#
#   bench/window_transfer.sh BUILD_DIR [RUNS]   (`make bench` builds what it starts)
#
# TINY, SMALL and SEEDED (the counts: 10000, 1000, 50000) scale it down for a quick look. The
# window's session is timed from the offer until it ended; the headless sender's by its own
# summary, from its first upload, which leaves out its offer: the ratios err against the window.
# It runs in a network namespace of its own with only loopback up.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
peer="$build/tests/e2e/quendrel-e2e-peer"
bench="$build/bench/window_transfer_bench"
for tool in "$peer" "$bench"; do
    [ -x "$tool" ] || { echo "window_transfer.sh: build $tool first (make bench)" >&2; exit 1; }
done
if [ -z "${QUENDREL_IN_NETNS:-}" ]; then
    make -C "$here/.." bench-deps >/dev/null
    exec bash "$here/../tests/support/in_netns.sh" bash "$0" "$build" "$runs"
fi
source "$here/../tests/support/curl_peer.sh"
tiny=${TINY:-10000}
small=${SMALL:-1000}
seeded=${SEEDED:-50000}

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    [ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
results=$work/results
: >"$results"
fingerprint=$(make_peer_identity "$work")

python3 - "$work" "$tiny" "$small" <<'PY'
import os, sys
work, tiny, small = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for name, count, size in (("tiny", tiny, 1024), ("small", small, 10240)):
    folder = os.path.join(work, name)
    os.makedirs(folder)
    for i in range(count):
        with open(os.path.join(folder, f"{name[0]}{i:05d}.bin"), "wb") as f:
            f.write(os.urandom(size))
PY
count_of() { if [ "$1" = tiny ]; then echo "$tiny"; else echo "$small"; fi; }

# shellcheck source=private_home.sh
source "$here/private_home.sh"

wait_for() {  # FILE PATTERN PID
    for _ in $(seq 600); do
        grep -q "$2" "$1" 2>/dev/null && return 0
        kill -0 "$3" 2>/dev/null || { cat "$1"; exit 1; }
        sleep 0.1
    done
    echo "timed out waiting for '$2' in $1" >&2
    exit 1
}

session_field() { sed -n "s/.* $2=\([0-9.]*\).*/\1/p" <<<"$1"; }

# window_runs RUN HISTORY: the two windows, the four sessions.
window_runs() {
    local run=$1 history=$2 dir=$work/w-$1-$2
    mkdir -p "$dir"
    [ "$history" -gt 0 ] && in_home "$dir/receiver-home" "$bench" seed - "$history" >/dev/null 2>&1
    in_home "$dir/receiver-home" "$bench" receive "$dir" 4 >"$dir/receiver.log" 2>"$dir/receiver.err" &
    local receiver=$!
    pids+=("$receiver")
    wait_for "$dir/receiver.log" '^listening on' "$receiver"
    local port
    port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$dir/receiver.log")
    local n=0
    for set in tiny small; do
        for pass in new same; do
            if [ "$pass" = same ]; then
                find "$dir/receiver-home" -path '*/Inbox/*' -name "${set:0:1}*.bin" -delete
            fi
            # Its session line says how it went, whatever its exit.
            in_home "$dir/sender-home" "$bench" send "127.0.0.1:$port" "$dir" "$work/$set" \
                >"$dir/send-$set-$pass.log" 2>"$dir/send.err" || true
            grep -q "^session" "$dir/send-$set-$pass.log" || { tail -5 "$dir/send.err"; cat "$dir/send-$set-$pass.log"; exit 1; }
            n=$((n + 1))
            wait_for "$dir/receiver.log" "^session" "$receiver"
            while [ "$(grep -c '^session' "$dir/receiver.log")" -lt "$n" ]; do sleep 0.1; done
            local sent got
            sent=$(grep '^session' "$dir/send-$set-$pass.log")
            got=$(grep '^session' "$dir/receiver.log" | sed -n "${n}p")
            # Files received again replace their entries: only new names grow the history.
            [ "$pass" = same ] || [ "$(session_field "$got" files)" = "$(count_of "$set")" ] \
                || { echo "window: $got"; exit 1; }
            echo "$run window $history $set $pass $(count_of "$set") $(session_field "$sent" ms)" \
                "$(session_field "$sent" cpu_ms) $(session_field "$got" cpu_ms)" \
                "$(session_field "$sent" worst_ms) $(session_field "$got" worst_ms)" >>"$results"
        done
    done
    wait "$receiver"
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# The probe's worst answer in ms; nan when it never got an answer (a sender done too soon).
worst_answer() { if [ -s "$1" ]; then awk '{print $2}' "$1"; else echo nan; fi; }

# headless_runs RUN HISTORY: the headless pair, the same four sessions.
headless_runs() {
    local run=$1 history=$2 dir=$work/h-$1-$2
    mkdir -p "$dir"
    [ "$history" -gt 0 ] && "$bench" seed "$dir/receiver" "$history" >/dev/null 2>&1
    "$peer" --home "$dir/receiver" --alias receiver --bind 127.0.0.3 serve >"$dir/receiver.log" 2>&1 &
    local receiver=$!
    pids+=("$receiver")
    wait_for "$dir/receiver.log" 'listening on' "$receiver"
    local port
    port=$(sed -n 's/.*listening on 127\.0\.0\.3:\([0-9]*\) .*/\1/p' "$dir/receiver.log")
    "$peer" --home "$dir/sender" --alias sender --bind 127.0.0.4 pair "127.0.0.3:$port" \
        >"$dir/pair.log" || { cat "$dir/pair.log"; exit 1; }
    local tick
    tick=$(getconf CLK_TCK)
    for set in tiny small; do
        for pass in new same; do
            if [ "$pass" = same ]; then
                find "$dir/receiver" -path '*/Inbox/*' -name "${set:0:1}*.bin" -delete
            fi
            local log=$dir/send-$set-$pass.log before
            rm -f "$dir/sender.loop" "$dir/receiver.loop"
            sed -i 's/listening on/listened on/' "$dir/receiver.log"
            echo "listening on 127.0.0.3:$port " >>"$dir/receiver.log"
            python3 "$here/loop_probe.py" "$dir/receiver.log" "$work/cert.pem" "$work/key.pem" \
                "$dir/receiver.loop" 2>/dev/null &
            local probe_r=$!
            rm -f "$log"
            python3 "$here/loop_probe.py" "$log" "$work/cert.pem" "$work/key.pem" "$dir/sender.loop" \
                2>/dev/null &
            local probe_s=$!
            pids+=("$probe_r" "$probe_s")
            before=$(cpu_ticks "$receiver")
            /usr/bin/time -f '%U %S' -o "$dir/sender.cpu" "$peer" --home "$dir/sender" \
                --alias sender --bind 127.0.0.4 send "127.0.0.3:$port" "$work/$set"/*.bin >"$log"
            grep -q '\[summary\].* failed=0 ' "$log" || { tail -20 "$log"; exit 1; }
            local after ms sender_cpu
            after=$(cpu_ticks "$receiver")
            kill -TERM "$probe_r" 2>/dev/null || true
            wait "$probe_r" "$probe_s" 2>/dev/null || true
            ms=$(sed -n 's/.*\[summary\].* ms=\([0-9]*\).*/\1/p' "$log")
            sender_cpu=$(awk '{print ($1 + $2) * 1000}' "$dir/sender.cpu")
            echo "$run headless $history $set $pass $(count_of "$set") $ms $sender_cpu" \
                "$(((after - before) * 1000 / tick)) $(worst_answer "$dir/sender.loop")" \
                "$(worst_answer "$dir/receiver.loop")" >>"$results"
        done
    done
    kill "$receiver"
    wait "$receiver" 2>/dev/null || true
}

for run in $(seq "$runs"); do
    for history in 0 "$seeded"; do
        # Who goes first alternates, so that neither always meets the machine fresh.
        if [ $(((run + history) % 2)) = 0 ]; then
            window_runs "$run" "$history"
            headless_runs "$run" "$history"
        else
            headless_runs "$run" "$history"
            window_runs "$run" "$history"
        fi
    done
done

python3 - "$results" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
# run side history set pass files ms cpu_send cpu_recv late_send late_recv
by = {}
for r in rows:
    run, side, history, kind, names, files = r[0], r[1], int(r[2]), r[3], r[4], int(r[5])
    ms, cs, cr, ls, lr = map(float, r[6:11])
    by[(run, side, history, kind, names)] = dict(
        rate=files / (ms / 1000), cs=cs / files, cr=cr / files, ls=ls, lr=lr)
runs = sorted({k[0] for k in by})
def med(values):
    values = [v for v in values if v == v]  # a probe that got no answer says nan
    return statistics.median(values) if values else float("nan")
label = {"tiny": "1 KiB", "small": "10 KiB"}
print(f"medians of {len(runs)} runs; ratios are taken within each run")
print(f"{'case':34} {'side':8} {'files/s':>8} {'CPU ms/file send':>17} {'recv':>6}"
      f" {'worst late ms send':>19} {'recv':>6}")
for history in sorted({k[2] for k in by}):
    for kind in ("tiny", "small"):
        for names in ("new", "same"):
            for side in ("window", "headless"):
                got = [by[(run, side, history, kind, names)] for run in runs
                       if (run, side, history, kind, names) in by]
                if not got:
                    continue
                case = f"{label[kind]}, {names} names, history {history}"
                print(f"{case:34} {side:8} {med([g['rate'] for g in got]):8.0f}"
                      f" {med([g['cs'] for g in got]):17.2f} {med([g['cr'] for g in got]):6.2f}"
                      f" {med([g['ls'] for g in got]):19.1f} {med([g['lr'] for g in got]):6.1f}")
        for names in ("new", "same"):
            ratios = [by[(run, "window", history, kind, names)]["rate"] /
                      by[(run, "headless", history, kind, names)]["rate"] for run in runs
                      if (run, "window", history, kind, names) in by and
                      (run, "headless", history, kind, names) in by]
            if ratios:
                print(f"  window / headless, {label[kind]}, {names} names, history {history}:"
                      f" {med(ratios):.2f}  (target >= 0.5)")
        repeat = [by[(run, "headless", history, kind, "new")]["rate"] /
                  by[(run, "headless", history, kind, "same")]["rate"] for run in runs
                  if (run, "headless", history, kind, "same") in by]
        if repeat:
            print(f"  headless new / same names, {label[kind]}, history {history}:"
                  f" {med(repeat):.2f}  (target <= 1.2)")
# Memory per history entry: bench/history_memory.sh, on stores with 0 and 50,000 entries.
worst = [max(v["ls"], v["lr"]) for k, v in by.items() if k[1] == "window"]
if worst:
    print(f"window's worst lateness, median over sessions of the worse side: {med(worst):.1f} ms,"
          f" worst of all: {max(worst):.1f} ms  (target <= 50)")
PY
