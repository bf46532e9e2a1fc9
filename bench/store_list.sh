#!/usr/bin/env bash
# Adding one entry to a stored list of 20 and of 20,000 entries. The store
# lives on the build folder's disk (not a RAM disk) so commits pay for fsync.
set -euo pipefail
build=${1:-build}
"$build/bench/store_list_bench" "$(cd "$build" && pwd)" "${ADDS:-200}"
