#!/usr/bin/env bash
# How fast a 1 GiB upload arrives over TLS on loopback: curl into this
# program's server (timed from its offer) and curl into nginx (WebDAV PUT over
# TLS) on the same machine, and their ratio (target: at least 0.8). Both take
# an unmeasured upload first; ROUNDS rounds (3) alternate who goes first and
# the medians are printed. The receiving server also
# runs a 10 ms timer during its upload and reports how late it fired at
# worst (target: under 50 ms, since the window shares that event loop).
#
#   bench/receive.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
make -C "$here/.." bench-deps >/dev/null
source "$here/../tests/support/curl_peer.sh"
source "$here/nginx_dav.sh"

size=$((1024 * 1024 * 1024))
ours=49321
theirs=49322
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fingerprint=$(make_peer_identity "$work")
head -c "$size" /dev/urandom >"$work/big.bin"
tls=(-ks --cert "$work/cert.pem" --key "$work/key.pem")

# ours_once: one session into this program's server (curl's certificate as a paired
# device), from the offer until the upload ended; sets ours_rate (bytes/s) and lateness.
ours_once() {
    rm -rf "$work/store"
    "$build/bench/receive_bench_server" "$work/store" "$ours" "$fingerprint" >"$work/ours.log" 2>&1 &
    local pid=$!
    pids+=("$pid")
    for _ in $(seq 100); do
        grep -q '^listening' "$work/ours.log" && break
        sleep 0.1
    done
    local base=https://127.0.0.1:$ours/korvit/quendrel start
    start=$(date +%s%N)
    read -r session token < <(offer_one_file "$base" benchentry big.bin "$size" "${tls[@]}")
    curl "${tls[@]}" --fail-with-body -X POST -T "$work/big.bin" -o /dev/null \
        "$base/upload?sessionId=$session&fileId=f1&token=$token"
    ours_rate=$((size * 1000000000 / ($(date +%s%N) - start)))
    # It ends by itself once the session is over, and reports the timer then.
    wait "$pid"
    cmp "$work/big.bin" "$work/store/Inbox/big.bin"
    lateness=$(awk '/^worst timer lateness/ {print $4}' "$work/ours.log")
    rm -f "$work/store/Inbox/big.bin"
}

# theirs_once: the same bytes into nginx (WebDAV PUT over TLS), a reference for what TLS and the
# disk allow here; its one request is its whole session. Sets their_rate.
theirs_once() {
    local start
    start=$(date +%s%N)
    curl -ks --fail-with-body -T "$work/big.bin" -o /dev/null "https://127.0.0.1:$theirs/big.bin"
    their_rate=$((size * 1000000000 / ($(date +%s%N) - start)))
    cmp "$work/big.bin" "$work/nginx/dav/big.bin"
    rm -f "$work/nginx/dav/big.bin"
}

start_nginx_dav "$work" "$theirs"
# Both sides take one unmeasured upload first: the first writes into fresh memory are slow on
# this machine, and neither should pay for them. Then the rounds alternate who goes first.
ours_once
theirs_once
rounds=${ROUNDS:-3}
: >"$work/rounds"
for round in $(seq "$rounds"); do
    if [ $((round % 2)) = 1 ]; then
        ours_once
        theirs_once
    else
        theirs_once
        ours_once
    fi
    echo "$ours_rate $their_rate $lateness" >>"$work/rounds"
done

python3 - "$work/rounds" <<'PY'
import statistics, sys
rounds = [list(map(float, line.split())) for line in open(sys.argv[1])]
mib = 1024 * 1024
med = statistics.median
print(f"medians of {len(rounds)} rounds, each timed from the offer until the upload ended")
print(f"upload into this server: {med(r[0] for r in rounds) / mib:8.1f} MiB/s")
print(f"upload into nginx:       {med(r[1] for r in rounds) / mib:8.1f} MiB/s")
print(f"ratio (same round):      {med(r[0] / r[1] for r in rounds):8.2f}  (target >= 0.8)")
print(f"worst 10 ms timer lateness while receiving: {max(r[2] for r in rounds)} ms"
      "  (target < 50 ms)")
PY
