#!/usr/bin/env bash
# Runs every benchmark against the build folder given (default: build).
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/store_list.sh" "$build"
bash "$here/history_holder.sh" "$build"
bash "$here/inbox_open.sh" "$build"
bash "$here/history_memory.sh" "$build"
bash "$here/startup.sh" "$build" 3
bash "$here/receive.sh" "$build"
bash "$here/server_body.sh" "$build"
bash "$here/sweep.sh" "$build"
bash "$here/transfer.sh" "$build"
bash "$here/large_offer.sh" "$build"
