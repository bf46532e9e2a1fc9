#!/usr/bin/env bash
# The receiver's peak memory while it takes an offer of many files (FILES,
# default 100,000: a gallery's "select all", about 30 MB of JSON), against
# its peak after an offer of one file (target: the difference under
# 300 MiB), how late the server's event loop was at worst from the offer's
# arrival to the session's end (target: 50 ms) and what of its memory it
# kept a second after the session ended (target: within 50 MiB of what it
# had at the start). curl offers the files over TLS on loopback to this
# program's server alone, then cancels the session, which ends the server.
#
#   bench/large_offer.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
files=${FILES:-100000}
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

# Prints the server's peak resident memory in KiB after one offer, its worst
# lateness in ms and its resident memory in KiB at the start and after.
peak_after_offer() {
    local offer=$1 log=$work/server.log
    rm -rf "$work/store"
    /usr/bin/time -f 'peak %M' -o "$work/time" \
        "$build/bench/receive_bench_server" "$work/store" "$port" "$fingerprint" >"$log" 2>&1 &
    local pid=$!
    for _ in $(seq 100); do
        grep -q '^listening' "$log" && break
        sleep 0.1
    done
    local base=https://127.0.0.1:$port/korvit/quendrel
    local session
    session=$(curl "${tls[@]}" --fail-with-body -H 'content-type: application/json' \
        --data-binary "@$offer" "$base/pre-upload" |
        python3 -c 'import json, sys; print(json.load(sys.stdin)["sessionId"])')
    # The sender gives up: the session ends, and with it the server.
    curl "${tls[@]}" --fail-with-body -X POST -o /dev/null "$base/cancel?sessionId=$session"
    wait "$pid"
    echo "$(sed -n 's/^peak //p' "$work/time") $(awk '/from the start/ {print $7}' "$log")" \
        "$(awk '/^resident memory/ {print $10, $11}' "$log")"
}

make_offer 1 >"$work/one.json"
make_offer "$files" >"$work/many.json"
read -r one _ < <(peak_after_offer "$work/one.json")
read -r many late start after < <(peak_after_offer "$work/many.json")
python3 - "$files" "$(stat -c %s "$work/many.json")" "$one" "$many" "$late" "$start" "$after" <<'PY'
import sys
files, size, one, many, late, start, after = (int(v) for v in sys.argv[1:])
print(f"offer of {files} files: {size / 1e6:.1f} MB of JSON")
print(f"receiver peak with one file: {one / 1024:7.1f} MiB")
print(f"receiver peak with {files}:  {many / 1024:7.1f} MiB")
extra = (many - one) / 1024
print(f"taken by the offer: {extra:7.1f} MiB ({'under' if extra < 300 else 'OVER'} 300 MiB)")
print(f"event loop late at worst: {late} ms ({'within' if late <= 50 else 'OVER'} 50 ms)")
kept = (after - start) / 1024
print(f"kept after the session: {kept:7.1f} MiB ({'within' if kept <= 50 else 'OVER'} 50 MiB)")
PY
