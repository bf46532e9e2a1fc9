#!/usr/bin/env bash
# Runs a command in a network namespace of its own with only loopback up, so
# whatever it sends (announcements, scans) cannot leave this machine.
# QUENDREL_IN_NETNS names the namespace it was started from, so that a program can tell that
# it is no longer in that one (tests/support/own_network.h).
set -euo pipefail
if [ -z "${QUENDREL_IN_NETNS:-}" ]; then
    left=$(readlink /proc/self/ns/net)
    if unshare -n true 2>/dev/null; then
        exec unshare -n env QUENDREL_IN_NETNS="$left" bash "$0" "$@"
    fi
    exec unshare -rn env QUENDREL_IN_NETNS="$left" bash "$0" "$@"
fi
ip link set lo up
exec "$@"
