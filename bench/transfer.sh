#!/usr/bin/env bash
# Program to program on loopback, each side the headless peer with a home of
# its own, against curl uploading the same bytes to nginx over TLS. The
# program's sessions are timed whole, from the offer until they ended, as
# curl's time covers its whole upload; both sides take an unmeasured turn
# first and ROUNDS rounds (3) alternate who goes first; medians are printed:
#   - one 1 GiB file: both rates and their ratio (target >= 1.0), and the
#     peak memory of sender and receiver (target < 50 MiB each);
#   - 1,000 files of 10 KiB in one session against curl sending them over
#     one connection (target ratio >= 1.0);
#   - 10,000 files of 1 KiB in one session: the last thousand against the
#     first thousand (target <= 1.1 x), so no per-file cost grows with the
#     history or the session;
#   - how late the event loop answers (loop_probe.py: GET /info every 20 ms
#     over one kept-alive connection) in the receiver while the 1 GiB file
#     comes and in the sender while it sends the 10,000 files (target: never
#     more than 50 ms);
#   - the window (send_select_bench, offscreen): 10,000 files dropped on it
#     until its Send tab shows them (target: within 2 s), and how late its
#     event loop was meanwhile;
#   - the whole program in its window (send_window_bench, offscreen) sending
#     10,000 files of 1 KiB to a fresh receiver with its tile on the Send tab:
#     how late its event loop answered a 5 ms timer meanwhile (target: never
#     more than 50 ms);
#   - the whole program in its window (receive_window_bench, offscreen) on its
#     Inbox receiving 1 GiB from curl as a paired device: how late its event
#     loop answered a 5 ms timer meanwhile (target: never more than 50 ms).
#
#   bench/transfer.sh BUILD_DIR   (`make bench` builds what it starts)
#
# It runs in a network namespace of its own with only loopback up.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
peer="$build/tests/e2e/quendrel-e2e-peer"
[ -x "$peer" ] || { echo "transfer.sh: build quendrel-e2e-peer first ($peer)" >&2; exit 1; }
if [ -z "${QUENDREL_IN_NETNS:-}" ]; then
    make -C "$here/.." bench-deps >/dev/null
    exec bash "$here/../tests/support/in_netns.sh" bash "$0" "$build"
fi
source "$here/../tests/support/curl_peer.sh"
source "$here/nginx_dav.sh"

theirs=49332
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# serve_receiver NAME: a fresh receiver; sets receiver_pid and receiver_port.
serve_receiver() {
    local home=$work/$1
    "$peer" --home "$home" --alias "$1" serve >"$work/$1.log" 2>&1 &
    receiver_pid=$!
    pids+=("$receiver_pid")
    for _ in $(seq 300); do
        grep -q 'listening on' "$work/$1.log" && break
        kill -0 "$receiver_pid" 2>/dev/null || { cat "$work/$1.log"; exit 1; }
        sleep 0.1
    done
    receiver_port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\) .*/\1/p' "$work/$1.log")
}

# send_files LOG FILE...: the sender's session, its output in LOG;
# prints the session's own time in milliseconds and the sender's peak KiB.
send_files() {
    local log=$1
    shift
    /usr/bin/time -f '%M' -o "$work/sender.peak" \
        "$peer" --home "$work/sender" --alias Sender send "127.0.0.1:$receiver_port" "$@" >"$log"
    grep -q '\[summary\].* failed=0 ' "$log" || { tail -20 "$log"; exit 1; }
    echo "$(sed -n 's/.*\[session\] ms=\([0-9]*\).*/\1/p' "$log") $(cat "$work/sender.peak")"
}

pair_sender() {
    "$peer" --home "$work/sender" --alias Sender pair "127.0.0.1:$receiver_port" >"$work/pair.log" \
        || { cat "$work/pair.log"; exit 1; }
}

stop_receiver() {
    kill "$receiver_pid"
    wait "$receiver_pid" 2>/dev/null || true
}

# Each timed run starts with nothing left to write back from the one before,
# so that neither side pays for the other's bytes.
settle() { sync; }

# --- nginx, as a reference for what TLS and the disk allow here ---
fingerprint=$(make_peer_identity "$work")
start_nginx_dav "$work" "$theirs"
mkdir -p "$work/nginx/dav/many"

rounds=${ROUNDS:-3}
# alternate FIRST SECOND: each once, in the order the round's number says.
round=0
alternate() {
    if [ $((round % 2)) = 1 ]; then "$1"; "$2"; else "$2"; "$1"; fi
}

# --- one 1 GiB file ---
size=$((1024 * 1024 * 1024))
head -c "$size" /dev/urandom >"$work/big.bin"
# ours_big: one session program to program, with the receiver's loop probed; sets big_ms,
# sender_peak and receiver_peak, and leaves the probe's figures in big-$round.loop.
ours_big() {
    local name=big-r$round
    serve_receiver "$name"
    pair_sender
    settle
    python3 "$here/loop_probe.py" "$work/$name.log" "$work/cert.pem" "$work/key.pem" \
        "$work/big-$round.loop" &
    local probe=$!
    pids+=("$probe")
    read -r big_ms sender_peak < <(send_files "$work/big.send" "$work/big.bin")
    kill -TERM "$probe"
    wait "$probe" || true
    cmp "$work/big.bin" "$work/$name/Inbox/big.bin"
    receiver_peak=$(awk '/VmHWM/ {print $2}' "/proc/$receiver_pid/status")
    stop_receiver
    rm -rf "${work:?}/$name"
    settle
}
# theirs_big: the same bytes into nginx; sets their_big (bytes/s).
theirs_big() {
    settle
    their_big=$(curl -ks --fail-with-body -T "$work/big.bin" -o /dev/null -w '%{speed_upload}' \
        "https://127.0.0.1:$theirs/big.bin")
    cmp "$work/big.bin" "$work/nginx/dav/big.bin"
    rm -f "$work/nginx/dav/big.bin"
}
# The first gigabyte written after the file was made lands in memory that a virtual machine's
# host has to hand over first, which costs more than the transfer itself: whichever upload
# came first ran at half the rate or less. Each side takes one unmeasured turn first, so that
# no measured one pays it.
ours_big
theirs_big
: >"$work/big.rounds"
for round in $(seq "$rounds"); do
    alternate ours_big theirs_big
    echo "$big_ms $their_big $sender_peak $receiver_peak" >>"$work/big.rounds"
done
rm -f "$work/big.bin"

# --- 1,000 files of 10 KiB ---
mkdir -p "$work/small"
python3 - "$work/small" 1000 10240 <<'PY'
import os, sys
folder, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for i in range(count):
    with open(os.path.join(folder, f"f{i:05d}.bin"), "wb") as f:
        f.write(os.urandom(size))
PY
: >"$work/curl.conf"
for f in "$work/small"/*.bin; do
    printf 'upload-file = "%s"\nurl = "https://127.0.0.1:%s/many/%s"\noutput = /dev/null\n' \
        "$f" "$theirs" "$(basename "$f")" >>"$work/curl.conf"
done
# ours_small: one session of the 1,000 files into a fresh receiver; sets small_ms.
ours_small() {
    local name=small-r$round
    serve_receiver "$name"
    pair_sender
    settle
    read -r small_ms _ < <(send_files "$work/small.send" "$work/small"/*.bin)
    stop_receiver
    [ "$(ls "$work/$name/Inbox" | wc -l)" = 1000 ] || { echo "not every small file arrived"; exit 1; }
    rm -rf "${work:?}/$name"
}
# theirs_small: curl sends them over one connection; sets their_small_ms.
theirs_small() {
    settle
    local start
    start=$(date +%s%N)
    curl -ks --fail-with-body -K "$work/curl.conf"
    their_small_ms=$((($(date +%s%N) - start) / 1000000))
    [ "$(ls "$work/nginx/dav/many" | wc -l)" = 1000 ] || { echo "nginx lost files"; exit 1; }
    rm -f "$work/nginx/dav/many"/*
}
ours_small
theirs_small
: >"$work/small.rounds"
for round in $(seq "$rounds"); do
    alternate ours_small theirs_small
    echo "$small_ms $their_small_ms" >>"$work/small.rounds"
done

# --- 10,000 files of 1 KiB ---
mkdir -p "$work/tiny"
python3 - "$work/tiny" 10000 1024 <<'PY'
import os, sys
folder, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for i in range(count):
    with open(os.path.join(folder, f"t{i:05d}.bin"), "wb") as f:
        f.write(os.urandom(size))
PY
serve_receiver tiny
pair_sender
settle
# The sender's own server answers the probe until the sender ends.
rm -f "$work/tiny.send"
python3 "$here/loop_probe.py" "$work/tiny.send" "$work/cert.pem" "$work/key.pem" "$work/tiny.loop" &
probe=$!
pids+=("$probe")
read -r tiny_ms _ < <(send_files "$work/tiny.send" "$work/tiny"/*.bin)
wait "$probe" || true
stop_receiver
[ "$(ls "$work/tiny/Inbox" | wc -l)" = 10000 ] || { echo "not every tiny file arrived"; exit 1; }

python3 - "$work" "$tiny_ms" <<'PY'
import glob, statistics, sys
work = sys.argv[1]
tiny_ms = float(sys.argv[2])
med = statistics.median
big = [list(map(float, line.split())) for line in open(f"{work}/big.rounds")]
small = [list(map(float, line.split())) for line in open(f"{work}/small.rounds")]
mib = 1024 * 1024
ours_big = med(1024 * mib / (r[0] / 1000) for r in big)
their_big = med(r[1] for r in big)
big_ratio = med(1024 * mib / (r[0] / 1000) / r[1] for r in big)
sender_peak = max(r[2] for r in big)
receiver_peak = max(r[3] for r in big)
small_ms = med(r[0] for r in small)
their_small_ms = med(r[1] for r in small)
small_ratio = med(r[1] / r[0] for r in small)

# When each file's upload began, and when the session ended, from the
# sender's own log lines ("2026-12-16 19:55:32.227829    [INFO] ...").
from datetime import datetime
def stamp(line):
    day, time = line.split()[:2]
    return datetime.strptime(f"{day} {time}", "%Y-%m-%d %H:%M:%S.%f").timestamp()
starts, end = [], None
for line in open(f"{work}/tiny.send"):
    if "[INFO]" not in line[:40]:
        continue
    if "[TCP] Uploading t" in line:
        starts.append(stamp(line))
    elif "[TCP] Uploading finished" in line:
        end = stamp(line)
first = starts[1000] - starts[0]
last = end - starts[9000]

def loop(name):
    if name == "big":  # the worst of the measured rounds
        files = [f for f in glob.glob(f"{work}/big-*.loop") if not f.endswith("-0.loop")]
        name = max(files, key=lambda f: float(open(f).read().split()[1]))[len(work) + 1:-5]
    count, worst, p99, median, when = open(f"{work}/{name}.loop").read().split()
    return (f"{float(worst):8.1f} ms  (at {when}; 99 % within {p99} ms, median {median} ms, "
            f"{count} asked)")

print(f"medians of {len(big)} rounds; the program's sessions timed from the offer")
print(f"1 GiB, program to program:      {ours_big / mib:8.1f} MiB/s")
print(f"1 GiB, curl to nginx:           {their_big / mib:8.1f} MiB/s")
print(f"ratio (same round):             {big_ratio:8.2f}  (target >= 1.0)")
print(f"peak memory, sender:            {sender_peak / 1024:8.1f} MiB  (target < 50)")
print(f"peak memory, receiver:          {receiver_peak / 1024:8.1f} MiB  (target < 50)")
print(f"receiver's loop, worst answer:  {loop('big')}")
print(f"1,000 x 10 KiB, program:        {small_ms / 1000:8.2f} s")
print(f"1,000 x 10 KiB, curl to nginx:  {their_small_ms / 1000:8.2f} s")
print(f"ratio (same round):             {small_ratio:8.2f}  (target >= 1.0)")
print(f"10,000 x 1 KiB, whole session:  {tiny_ms / 1000:8.2f} s")
print(f"  first thousand:               {first:8.2f} s")
print(f"  last thousand:                {last:8.2f} s")
print(f"  last / first:                 {last / first:8.2f}  (target <= 1.1)")
print(f"sender's loop, worst answer:    {loop('tiny')}")
PY

# The window: 10,000 files dropped on it until its Send tab shows them, and how late its event
# loop was meanwhile (target: within 2 s, never more than 50 ms late).
select_bench="$build/bench/send_select_bench"
if [ -x "$select_bench" ]; then
    "$select_bench" 10000 2>/dev/null
else
    echo "window: build send_select_bench for the selection figures ($select_bench)"
fi

# The window sending: the receiver listens on a loopback address of its own, since the program
# takes its own port on 127.0.0.1.
window_bench="$build/bench/send_window_bench"
if [ -x "$window_bench" ]; then
    "$peer" --home "$work/window" --alias window --bind 127.0.0.2 serve >"$work/window.log" 2>&1 &
    window_pid=$!
    pids+=("$window_pid")
    for _ in $(seq 300); do
        grep -q 'listening on' "$work/window.log" && break
        sleep 0.1
    done
    window_port=$(sed -n 's/.*listening on 127\.0\.0\.2:\([0-9]*\) .*/\1/p' "$work/window.log")
    mkdir -p "$work/program/.cache"
    (cd "$work" && HOME=$work/program XDG_CONFIG_HOME=$work/program/.config \
        XDG_DATA_HOME=$work/program/.local/share XDG_CACHE_HOME=$work/program/.cache \
        "$window_bench" "127.0.0.2:$window_port" 10000 2>/dev/null | grep -v '^20[0-9][0-9]-')
    kill "$window_pid"
    wait "$window_pid" 2>/dev/null || true
    [ "$(ls "$work/window/Inbox" | wc -l)" = 10000 ] || { echo "not every file from the window arrived"; exit 1; }
else
    echo "window: build send_window_bench for the figures of sending from it ($window_bench)"
fi

# The window receiving: curl, paired with it by its certificate, offers and uploads 1 GiB while the
# window shows its Inbox.
receive_bench="$build/bench/receive_window_bench"
if [ -x "$receive_bench" ]; then
    head -c "$size" /dev/urandom >"$work/big.bin"
    mkdir -p "$work/receiving/.cache"
    (cd "$work" && HOME=$work/receiving XDG_CONFIG_HOME=$work/receiving/.config \
        XDG_DATA_HOME=$work/receiving/.local/share XDG_CACHE_HOME=$work/receiving/.cache \
        "$receive_bench" "$fingerprint" >"$work/receiving.log" 2>/dev/null) &
    receiving_pid=$!
    pids+=("$receiving_pid")
    for _ in $(seq 300); do
        grep -q '^saving to ' "$work/receiving.log" && break
        kill -0 "$receiving_pid" 2>/dev/null || { echo "receive_window_bench ended"; exit 1; }
        sleep 0.1
    done
    receiving_port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\) .*/\1/p' "$work/receiving.log")
    receiving_inbox=$(sed -n 's/^saving to //p' "$work/receiving.log")
    base=https://127.0.0.1:$receiving_port/korvit/quendrel
    tls=(-ks --cert "$work/cert.pem" --key "$work/key.pem")
    read -r session token < <(offer_one_file "$base" ourentry big.bin "$size" "${tls[@]}")
    curl "${tls[@]}" --fail-with-body -X POST -T "$work/big.bin" \
        "$base/upload?sessionId=$session&fileId=f1&token=$token" -o /dev/null
    wait "$receiving_pid"
    grep -v '^20[0-9][0-9]-\|^listening on \|^saving to ' "$work/receiving.log"
    cmp "$work/big.bin" "$receiving_inbox/big.bin"
    rm -f "$work/big.bin" "$receiving_inbox/big.bin"
else
    echo "window: build receive_window_bench for the figures of receiving in it ($receive_bench)"
fi
