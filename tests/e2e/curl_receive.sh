#!/usr/bin/env bash
# curl, a client nobody here wrote, talks to the whole program: it reads the
# device description, offers a 1 GiB file as a seeded paired device (curl's
# client certificate is that device's) and uploads it. The bytes must arrive
# unchanged and the program's peak memory must stay under 150 MiB.
#
#   curl_receive.sh PROGRAM STORE_SEED
#
# ctest runs it in a network namespace of its own, so nothing the program
# sends can leave this machine.
set -euo pipefail
source "$(dirname "$0")/../support/curl_peer.sh"

program=$1
seed=$2
port=49311
size=$((1024 * 1024 * 1024))
limit_kib=$((150 * 1024))

work=$(mktemp -d)
pid=""
cleanup() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

use_private_home "$work"

fingerprint=$(make_peer_identity "$work")
inbox=$("$seed" --port "$port" --favorite ourentry "$fingerprint" theirentry Peer)

"$program" >"$work/program.log" 2>&1 &
pid=$!

base=https://127.0.0.1:$port/korvit/quendrel
tls=(-ks --cert "$work/cert.pem" --key "$work/key.pem")
for _ in $(seq 100); do
    curl "${tls[@]}" -o "$work/info.json" "$base/info" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || { cat "$work/program.log"; echo "the program ended"; exit 1; }
    sleep 0.2
done
python3 - "$work/info.json" <<'PY'
import json, sys
info = json.load(open(sys.argv[1]))
assert info["version"].startswith("F") and len(info["fingerprint"]) == 40, info
PY

head -c "$size" /dev/urandom >"$work/big.bin"
read -r session token < <(offer_one_file "$base" ourentry big.bin "$size" "${tls[@]}")

curl "${tls[@]}" --fail-with-body -X POST -T "$work/big.bin" \
    "$base/upload?sessionId=$session&fileId=f1&token=$token" -o "$work/upload.json"

cmp "$work/big.bin" "$inbox/big.bin"
peak=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
echo "peak memory: $((peak / 1024)) MiB"
if [ "$peak" -ge "$limit_kib" ]; then
    echo "the program used more than 150 MiB"
    exit 1
fi
echo "1 GiB received intact"
