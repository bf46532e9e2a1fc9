#!/usr/bin/env bash
# Builds the harness's private network: a bridge in the current network
# namespace and hosts (ip netns) hanging off it on 10.99.0.0/24. It refuses
# to run anywhere but inside a network namespace and a mount namespace that
# tests/netns/run.sh made, so nothing reaches the host's network or its
# /run/netns.
#
#   topology.sh bridge              the bridge qbr0 (once, first)
#   topology.sh host NAME [ADDR...] a host NAME on the bridge, lo up; each
#                                   ADDR (a.b.c.d) joins its link as /24
#   topology.sh addr NAME ADDR...   more addresses for NAME's link, later
#   topology.sh drop NAME           removes host NAME and its link
set -euo pipefail

if [ -z "${QUENDREL_IN_NETNS:-}" ] || [ -z "${QUENDREL_PRIVATE_RUN:-}" ]; then
    echo "topology.sh: only inside the namespaces of tests/netns/run.sh" >&2
    exit 3
fi

bridge=qbr0

# The link to host NAME is NAME-br on the bridge side and NAME-lan inside it.
add_addresses() {
    local name=$1
    shift
    {
        for a in "$@"; do echo "addr add $a/24 dev $name-lan"; done
    } | ip -n "$name" -batch -
    # Announcements leave through this link; a host without an address has
    # no route for them, so it sends none until it has one.
    ip -n "$name" route replace 224.0.0.0/4 dev "$name-lan"
}

case "${1:-}" in
bridge)
    # A namespace someone else already wired is not ours to change.
    if ip -o link show | awk -F': ' '{print $2}' | grep -qv '^lo$'; then
        echo "topology.sh: this namespace already has links it did not make" >&2
        exit 3
    fi
    ip link set lo up
    # Multicast floods to every port: no querier runs here to make snooping work.
    ip link add "$bridge" type bridge mcast_snooping 0
    ip link set "$bridge" up
    ;;
host)
    name=$2
    shift 2
    ip netns add "$name"
    ip link add "$name-br" type veth peer name "$name-lan"
    ip link set "$name-lan" netns "$name"
    ip link set "$name-br" master "$bridge"
    ip link set "$name-br" up
    ip -n "$name" link set lo up
    ip -n "$name" link set "$name-lan" up
    if [ $# -gt 0 ]; then add_addresses "$name" "$@"; fi
    ;;
addr)
    name=$2
    shift 2
    add_addresses "$name" "$@"
    ;;
drop)
    ip netns del "$2"
    ip link del "$2-br" 2>/dev/null || true
    ;;
*)
    echo "usage: topology.sh bridge | host NAME [ADDR...] | addr NAME ADDR... | drop NAME" >&2
    exit 2
    ;;
esac
