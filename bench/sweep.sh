#!/usr/bin/env bash
# How long one sweep of a /24 takes when only the peers answer: a private
# bridge with three hosts (the sweeper and two peers, multicast off), and
# no host at any other address, so each of those costs the connection
# time-out. Compared with the limit of 256 addresses / 50 in flight × 2 s,
# and with the worst case of whole rounds, ceil(256 / 50) × 2 s.
#
#   bench/sweep.sh BUILD_DIR
#
# Needs root (network and mount namespaces); all traffic stays on the
# bridge inside them.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
node="$build/tests/support/tools/discovery_node"
[ -x "$node" ] || { echo "sweep.sh: build discovery_node first ($node)" >&2; exit 1; }

if [ -z "${QUENDREL_PRIVATE_RUN:-}" ] && [ -z "${QUENDREL_NETNS_UNAVAILABLE:-}" ]; then
    exec bash "$here/../tests/support/in_netns.sh" bash "$here/../tests/netns/run.sh" \
        bash "$0" "$build"
fi
if [ -n "${QUENDREL_NETNS_UNAVAILABLE:-}" ]; then
    echo "sweep.sh: $QUENDREL_NETNS_UNAVAILABLE" >&2
    exit 1
fi

topology="$here/../tests/netns/topology.sh"
work=$(mktemp -d)
pids=()
cleanup() {
    exec 3>&- 2>/dev/null || true
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

bash "$topology" bridge
for n in 1 2 3; do bash "$topology" host "n$n" "10.99.0.1$n"; done

# Starts discovery_node in host NAME with its own home; its events go to NAME.out.
start_node() {
    local name=$1
    shift
    mkdir -p "$work/$name"
    mkfifo "$work/$name.in"
    HOME="$work/$name" XDG_DATA_HOME="$work/$name/data" XDG_CONFIG_HOME="$work/$name/config" \
        XDG_CACHE_HOME="$work/$name/cache" XDG_RUNTIME_DIR="$work/$name" \
        ip netns exec "$name" "$node" --alias "$name" "$@" \
        <"$work/$name.in" >"$work/$name.out" 2>"$work/$name.err" &
    pids+=($!)
}

# Waits (up to 60 s) for a line of NAME.out that matches the pattern.
wait_for() {
    for _ in $(seq 1200); do
        grep -q "$2" "$work/$1.out" 2>/dev/null && return 0
        sleep 0.05
    done
    echo "sweep.sh: $1 never printed $2" >&2
    cat "$work/$1.err" >&2
    exit 1
}

quiet=(--multicast off --full-net-scan on)
for n in n2 n3 n1; do
    start_node "$n" "${quiet[@]}"
done
# Each instance reads its commands from its fifo; only n1 gets any.
exec 3>"$work/n1.in"
exec 4>"$work/n2.in" 5>"$work/n3.in"
for n in n1 n2 n3; do wait_for "$n" '"event":"ready"'; done
wait_for n1 '"by":"start"'

start=$(date +%s%N)
echo scan >&3
wait_for n1 '"by":"scan"'
end=$(date +%s%N)

found=$(grep '"event":"nearby"' "$work/n1.out" | tail -1 | grep -o '"ip":"[^"]*"' | tr '\n' ' ')
python3 - "$start" "$end" "$found" <<'PY'
import math, sys
elapsed = (int(sys.argv[2]) - int(sys.argv[1])) / 1e9
print(f"sweep of 10.99.0.0/24, 2 peers answering: {elapsed:6.2f} s")
print(f"limit 256 / 50 x 2 s:                     {256 / 50 * 2:6.2f} s")
print(f"worst case ceil(256 / 50) x 2 s:          {math.ceil(256 / 50) * 2:6.2f} s")
print(f"found: {sys.argv[3].strip() or 'nobody'}")
PY
