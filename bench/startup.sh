#!/usr/bin/env bash
# Time to the first frame: the whole program in its window (offscreen) against a bare Qt Quick
# Controls Material window, side by side in the same run, warm (each started once unmeasured
# first), with an empty history and with one of 50,000 entries; who starts first alternates
# from run to run. Prints the medians and the program's time over the bare window's (target:
# at most 1.2).
#
#   bench/startup.sh BUILD_DIR [RUNS]
#
# ENTRIES (50000) sets the long history. It runs in a network namespace of its own.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
bench="$build/bench/startup_bench"
seed="$build/bench/history_memory_bench"
for tool in "$bench" "$seed"; do
    [ -x "$tool" ] || { echo "startup.sh: build $tool first (make bench)" >&2; exit 1; }
done
if [ -z "${QUENDREL_IN_NETNS:-}" ]; then
    exec bash "$here/../tests/support/in_netns.sh" bash "$0" "$build" "$runs"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

# shellcheck source=private_home.sh
source "$here/private_home.sh"
first_frame() { sed -n 's/^first frame after \([0-9]*\) ms/\1/p'; }

in_home "$work/long" "$seed" seed "${ENTRIES:-50000}" >/dev/null 2>&1
: >"$work/times"
for history in empty long; do
    # Warm: each once, unmeasured.
    in_home "$work/$history" "$bench" program >/dev/null 2>&1
    "$bench" bare >/dev/null 2>&1
    for run in $(seq "$runs"); do
        if [ $((run % 2)) = 1 ]; then
            ours=$(in_home "$work/$history" "$bench" program 2>/dev/null | first_frame)
            bare=$("$bench" bare 2>/dev/null | first_frame)
        else
            bare=$("$bench" bare 2>/dev/null | first_frame)
            ours=$(in_home "$work/$history" "$bench" program 2>/dev/null | first_frame)
        fi
        echo "$history $ours $bare" >>"$work/times"
    done
done
python3 - "$work/times" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
for history in ("empty", "long"):
    got = [(float(o), float(b)) for h, o, b in rows if h == history]
    ours = statistics.median(o for o, _ in got)
    bare = statistics.median(b for _, b in got)
    ratio = statistics.median(o / b for o, b in got)
    print(f"history {history:5}: program {ours:6.0f} ms, bare Material window {bare:6.0f} ms,"
          f" ratio (same run) {ratio:.2f}  (target <= 1.2; medians of {len(got)})")
PY
