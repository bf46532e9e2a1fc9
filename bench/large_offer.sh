#!/usr/bin/env bash
# The receiver while it takes an offer of many files (FILES, default
# 200,000, the most an offer may list: a gallery's "select all", about 60 MB
# of JSON), RUNS times (default 3), with the medians: its peak memory against
# its peak after an offer of one file (target: the difference under
# 300 MiB); how late its event loop was, at worst and at the 99th
# percentile, from the offer's arrival to a second after the session's end
# (target: 50 ms at worst); how long the offer took to be answered; and what
# of its memory it kept a second after the session ended (target: within
# 50 MiB of what it had at the start). curl offers the files over TLS on
# loopback to this program's server alone, then cancels the session, which
# ends the server.
#
#   bench/large_offer.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
files=${FILES:-200000}
runs=${RUNS:-3}
source "$here/../tests/support/curl_peer.sh"

port=49323
work=$(mktemp -d)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT

fingerprint=$(make_peer_identity "$work")
tls=(-ks --cert "$work/cert.pem" --key "$work/key.pem")

# An offer as a phone sends it: random ids, camera names, a time and the
# sender's fingerprint and alias on every file.
make_offer() {
    python3 - "$1" "$fingerprint" <<'PY'
import json, secrets, sys
count, fingerprint = int(sys.argv[1]), sys.argv[2]
files = {}
for i in range(count):
    fid = secrets.token_hex(16)
    files[fid] = {"id": fid, "fileName": f"DCIM/Camera/IMG_20240612_{i:06d}_HDR.jpg",
                  "size": 3_000_000 + i, "fileType": "image/jpeg",
                  "timestamp": 1718000000000 + i, "fingerprint": fingerprint,
                  "alias": "Pixel of Someone"}
json.dump({"pairId": "benchentry", "files": files}, sys.stdout, separators=(",", ":"))
PY
}

# Prints, after one offer: the server's peak resident memory in KiB, its worst
# lateness in ms from the start on, its resident memory in KiB at the start
# and after, and from the offer's arrival on its worst and 99th percentile
# lateness and how long the session took to open, in ms, and the seconds
# curl waited for the answer.
run_offer() {
    local offer=$1 log=$work/server.log
    rm -rf "$work/store"
    "$build/bench/receive_bench_server" "$work/store" "$port" "$fingerprint" >"$log" 2>&1 &
    local pid=$!
    for _ in $(seq 100); do
        grep -q '^listening' "$log" && break
        sleep 0.1
    done
    local base=https://127.0.0.1:$port/korvit/quendrel
    local session
    curl "${tls[@]}" --fail-with-body -H 'content-type: application/json' \
        -w '%{stderr}%{time_total}' --data-binary "@$offer" "$base/pre-upload" \
        >"$work/answer" 2>"$work/answer_time"
    session=$(python3 -c 'import json, sys; print(json.load(sys.stdin)["sessionId"])' \
        <"$work/answer")
    # The sender gives up: the session ends, and with it the server.
    curl "${tls[@]}" --fail-with-body -X POST -o /dev/null "$base/cancel?sessionId=$session"
    wait "$pid"
    grep '^the worst ended' "$log" >"$work/when" || true
    echo "$(awk '/^from the offer on/ {print $21}' "$log")" \
        "$(awk '/from the start/ {print $7}' "$log")" \
        "$(awk '/^resident memory/ {print $10, $11}' "$log")" \
        "$(awk '/^from the offer on/ {print $7, $10, $17}' "$log")" \
        "$(cat "$work/answer_time")"
}

make_offer 1 >"$work/one.json"
make_offer "$files" >"$work/many.json"
read -r one _ < <(run_offer "$work/one.json")
for run in $(seq "$runs"); do
    run_offer "$work/many.json" >>"$work/runs"
    echo "run $run: $(tail -1 "$work/runs") (load: $(cut -d' ' -f1-3 /proc/loadavg)); $(cat "$work/when")"
done
python3 - "$files" "$(stat -c %s "$work/many.json")" "$one" "$work/runs" <<'PY'
import statistics, sys
files, size, one = (int(v) for v in sys.argv[1:4])
runs = [[float(v) for v in line.split()] for line in open(sys.argv[4])]
print(f"offer of {files} files: {size / 1e6:.1f} MB of JSON, {len(runs)} runs, medians:")
med = lambda i: statistics.median(r[i] for r in runs)
peak, late, start, after, worst, p99, opened, answered = (med(i) for i in range(8))
print(f"receiver peak with one file: {one / 1024:7.1f} MiB")
print(f"receiver peak with {files}:  {peak / 1024:7.1f} MiB")
extra = (peak - one) / 1024
print(f"taken by the offer: {extra:7.1f} MiB ({'under' if extra < 300 else 'OVER'} 300 MiB)")
print(f"resident at the start {start / 1024:.1f} MiB, after the session {after / 1024:.1f} MiB")
print(f"event loop late from the offer on: worst {worst:.0f} ms, p99 {p99:.0f} ms "
      f"({'within' if worst <= 50 else 'OVER'} 50 ms); from the start: {late:.0f} ms")
print(f"session opened {opened:.0f} ms after the offer arrived; curl had its answer "
      f"after {answered:.2f} s")
kept = (after - start) / 1024
print(f"kept after the session: {kept:7.1f} MiB ({'within' if kept <= 50 else 'OVER'} 50 MiB)")
PY
