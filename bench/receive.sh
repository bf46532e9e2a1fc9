#!/usr/bin/env bash
# How fast a 1 GiB upload arrives over TLS on loopback: curl into this
# program's server, then curl into nginx (WebDAV PUT over TLS) on the same
# machine, and their ratio (target: at least 0.8). The receiving server also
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

# This program's server, with curl's certificate as a paired device.
"$build/bench/receive_bench_server" "$work/store" "$ours" "$fingerprint" >"$work/ours.log" 2>&1 &
pids+=($!)
ours_pid=$!
for _ in $(seq 100); do
    grep -q '^listening' "$work/ours.log" && break
    sleep 0.1
done
base=https://127.0.0.1:$ours/korvit/quendrel
read -r session token < <(offer_one_file "$base" benchentry big.bin "$size" "${tls[@]}")
ours_rate=$(curl "${tls[@]}" --fail-with-body -X POST -T "$work/big.bin" -o /dev/null \
    -w '%{speed_upload}' "$base/upload?sessionId=$session&fileId=f1&token=$token")
# It ends by itself once the session is over, and reports the timer then.
wait "$ours_pid"
cmp "$work/big.bin" "$work/store/Inbox/big.bin"
lateness=$(awk '/^worst timer lateness/ {print $4}' "$work/ours.log")
rm -f "$work/store/Inbox/big.bin"

# nginx, as a reference for what TLS and the disk allow here.
start_nginx_dav "$work" "$theirs"
their_rate=$(curl -ks --fail-with-body -T "$work/big.bin" -o /dev/null -w '%{speed_upload}' \
    "https://127.0.0.1:$theirs/big.bin")
cmp "$work/big.bin" "$work/nginx/dav/big.bin"

python3 - "$ours_rate" "$their_rate" "$lateness" <<'PY'
import sys
ours, theirs, late = float(sys.argv[1]), float(sys.argv[2]), sys.argv[3]
mib = 1024 * 1024
print(f"upload into this server: {ours / mib:8.1f} MiB/s")
print(f"upload into nginx:       {theirs / mib:8.1f} MiB/s")
print(f"ratio:                   {ours / theirs:8.2f}  (target >= 0.8)")
print(f"worst 10 ms timer lateness while receiving: {late} ms  (target < 50 ms)")
PY
