#!/usr/bin/env bash
# What building costs a newcomer: a fresh clone of this repository's HEAD in a scratch folder,
# built as `make run` builds it and as `make test` builds it, with the CPU time (user + sys),
# the wall time and the build folder's size of each, then how many units a repeated build
# compiles with nothing changed and after touching one locale's texts or one view model's
# header. With --ci it also times `.ci/run` from a fresh build. ccache is bypassed unless
# --ccache is given, so the figures are those of a machine that never built the project.
#
# Usage: bench/build_cost.sh [--ci] [--ccache] [--keep]
# For a 2-core machine: taskset -c 0,1 bench/build_cost.sh --ci
set -euo pipefail

ci=0 keep=0
export CCACHE_DISABLE=1
for arg in "$@"; do
    case $arg in
    --ci) ci=1 ;;
    --ccache) unset CCACHE_DISABLE ;;
    --keep) keep=1 ;;
    *) echo "unknown option $arg" >&2; exit 2 ;;
    esac
done

repo=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quendrel-build-cost.XXXXXX")
[ "$keep" = 1 ] || trap 'rm -rf "$scratch"' EXIT
git clone --quiet "$repo" "$scratch/tree"
cd "$scratch/tree"
make deps >/dev/null

# timed <label> <command…>: runs the command, prints CPU minutes and wall time.
timed() {
    local label=$1
    shift
    local report="$scratch/time.txt"
    # The label names the log file too, so a label with a slash (".ci/run") still makes one.
    local log="$scratch/${label//\//_}.log"
    /usr/bin/time -o "$report" -f "%U %S %e" "$@" >"$log" 2>&1 || {
        echo "$label failed; see $log" >&2
        keep=1
        trap - EXIT
        exit 1
    }
    read -r user sys wall <"$report"
    awk -v l="$label" -v u="$user" -v s="$sys" -v w="$wall" \
        'BEGIN { printf "%-28s %7.1f CPU-min %7.1f min wall\n", l, (u + s) / 60, w / 60 }'
}

# compiled <label>: how many units the build that just ran compiled.
compiled() {
    local n
    n=$(grep -c 'Building CXX object' "$scratch/${1//\//_}.log" || true)
    printf "%-28s %7d units compiled\n" "$1" "$n"
}

echo "cores: $(nproc)   ccache: $([ -n "${CCACHE_DISABLE:-}" ] && echo off || echo on)"
timed "make run's build" make program
echo "build folder after it: $(du -sh build | cut -f1)"
rm -rf build
timed "make test's build" make build
total=$(ninja -C build -t commands all | grep -c -- ' -c ' || true)
echo "build folder after it: $(du -sh build | cut -f1)   units in all: $total"

timed "again, nothing changed" make build
compiled "again, nothing changed"
touch assets/i18n/strings_de.i18n.json
timed "one locale touched" make build
compiled "one locale touched"
touch src/ui/settings/settings_page_view_model.h
timed "one view model touched" make build
compiled "one view model touched"

if [ "$ci" = 1 ]; then
    rm -rf build build-sanitize
    timed ".ci/run" env CI=true bash .ci/run
fi
