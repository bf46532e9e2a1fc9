#!/usr/bin/env bash
# Runs COMMAND where the harness may build its network: in the network
# namespace of tests/support/in_netns.sh (checked) and a mount namespace of
# its own with a fresh /run, so the hosts that `ip netns add` makes are
# mounted there and never in the machine's /run/netns. Where the mount
# namespace cannot be made, COMMAND still runs, told why, and skips.
#
#   tests/support/in_netns.sh tests/netns/run.sh COMMAND [ARGS...]
set -uo pipefail

if [ -z "${QUENDREL_IN_NETNS:-}" ]; then
    echo "run.sh: start it through tests/support/in_netns.sh" >&2
    exit 3
fi
if [ -z "${QUENDREL_PRIVATE_RUN:-}" ]; then
    if unshare -m true 2>/dev/null; then
        exec unshare -m --propagation private env QUENDREL_PRIVATE_RUN=1 bash "$0" "$@"
    fi
    exec env QUENDREL_NETNS_UNAVAILABLE="no mount namespace can be made here (unshare -m failed)" "$@"
fi
if ! mount -t tmpfs -o mode=755 quendrel-run /run 2>/dev/null; then
    exec env -u QUENDREL_PRIVATE_RUN \
        QUENDREL_NETNS_UNAVAILABLE="a private /run cannot be mounted in this namespace" "$@"
fi
mkdir -p /run/netns
exec "$@"
