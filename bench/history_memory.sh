#!/usr/bin/env bash
# Memory per received-files history entry: the headless core and, apart, the whole program in
# its window (offscreen, the Inbox shown), each started on a store with an empty history and on
# one with ENTRIES (50,000) entries; the difference in resident memory over ENTRIES, as the
# process stands once loaded and after it gave the allocator's free pages back (malloc_trim).
# Who starts first alternates from run to run; prints medians (target: at most 512 bytes).
#
#   bench/history_memory.sh BUILD_DIR [RUNS]
#
# The window announces itself: everything runs in a network namespace of its own.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
bench="$build/bench/history_memory_bench"
[ -x "$bench" ] || { echo "history_memory.sh: build $bench first (make bench)" >&2; exit 1; }
if [ -z "${QUENDREL_IN_NETNS:-}" ]; then
    exec bash "$here/../tests/support/in_netns.sh" bash "$0" "$build" "$runs"
fi
entries=${ENTRIES:-50000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=private_home.sh
source "$here/private_home.sh"
measure() { # MODE HOME: "rss trimmed" in KiB
    in_home "$2" "$bench" "$1" 2>/dev/null |
        sed -n 's/^history=[0-9]* rss_kib=\([0-9]*\) trimmed_kib=\([0-9]*\)/\1 \2/p'
}

in_home "$work/empty" "$bench" seed 0 >/dev/null 2>&1
in_home "$work/long" "$bench" seed "$entries" >/dev/null 2>&1
: >"$work/kib"
for mode in core window; do
    measure "$mode" "$work/empty" >/dev/null # warm: once, unmeasured
    for run in $(seq "$runs"); do
        if [ $((run % 2)) = 1 ]; then
            empty=$(measure "$mode" "$work/empty")
            long=$(measure "$mode" "$work/long")
        else
            long=$(measure "$mode" "$work/long")
            empty=$(measure "$mode" "$work/empty")
        fi
        echo "$mode $empty $long" >>"$work/kib"
    done
done
python3 - "$work/kib" "$entries" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
entries = int(sys.argv[2])
for mode in ("core", "window"):
    got = [[int(v) for v in r[1:]] for r in rows if r[0] == mode and len(r) == 5]
    if not got:
        print(f"{mode}: no figures")
        continue
    per = lambda a, b: statistics.median((r[b] - r[a]) * 1024 / entries for r in got)
    print(f"{mode:6}: {statistics.median(r[0] for r in got) / 1024:6.1f} MiB empty,"
          f" {statistics.median(r[2] for r in got) / 1024:6.1f} MiB with {entries} entries;"
          f" per entry {per(0, 2):5.0f} bytes as loaded, {per(1, 3):5.0f} bytes after malloc_trim"
          f"  (target <= 512; medians of {len(got)})")
PY
