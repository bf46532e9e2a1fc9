#!/usr/bin/env bash
# Runs a command in a network namespace of its own with only loopback up, so
# whatever it sends (announcements, scans) cannot leave this machine.
set -euo pipefail
if [ -z "${QUENDREL_IN_NETNS:-}" ]; then
    if unshare -n true 2>/dev/null; then
        exec unshare -n env QUENDREL_IN_NETNS=1 bash "$0" "$@"
    fi
    exec unshare -rn env QUENDREL_IN_NETNS=1 bash "$0" "$@"
fi
ip link set lo up
exec "$@"
