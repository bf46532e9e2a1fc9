#!/usr/bin/env bash
# Three uploads of a 1 GiB body (SIZE_MIB) by curl over TLS on loopback into
# the HTTPS server, whose handler drops it piece by piece; prints the rate
# the server saw for each. The body waits in memory (/dev/shm) so that no
# disk takes part.
set -euo pipefail
build=${1:-build}
size_mib=${SIZE_MIB:-1024}
work=$(mktemp -d "${BENCH_TMP:-/dev/shm}/server-body.XXXXXX")
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

head -c $((size_mib * 1024 * 1024)) /dev/zero > "$work/body"
"$build/bench/server_body_bench" > "$work/log" &
server=$!
for _ in $(seq 100); do grep -q '^port ' "$work/log" && break; sleep 0.1; done
port=$(sed -n 's/^port //p' "$work/log")

for _ in 1 2 3; do
    # No "Expect: 100-continue" round trip: the body goes at once.
    curl -sSk --http1.1 -o /dev/null -X POST -H 'Expect:' -T "$work/body" \
        "https://127.0.0.1:$port/sink"
done
for _ in $(seq 100); do [ "$(grep -c MiB/s "$work/log")" -ge 3 ] && break; sleep 0.1; done
grep MiB/s "$work/log"
