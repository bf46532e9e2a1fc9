#!/usr/bin/env bash
# 10,000 history entries added one by one through the holder; the last
# thousand should take no more than 1.5 times the first thousand.
set -euo pipefail
build=${1:-build}
"$build/bench/history_holder_bench" "$(cd "$build" && pwd)" "${ENTRIES:-10000}"
