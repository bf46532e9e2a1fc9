#!/usr/bin/env bash
# The Inbox over 10,000 received files: the time to open it (list and grid) and to show one more
# file at that size.
set -euo pipefail
build=${1:-build}
for layout in list grid; do
    "$build/bench/inbox_open_bench" "$(cd "$build" && pwd)" "${ENTRIES:-10000}" "$layout"
done
