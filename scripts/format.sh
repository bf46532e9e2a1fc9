#!/usr/bin/env bash
# Formats the project's own C++ sources with the repository's .clang-format.
# With --check it changes nothing and fails, listing the files, when any is off.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
clang_format=${CLANG_FORMAT:-clang-format}
mapfile -t files < <(find src tests bench \( -name '*.cpp' -o -name '*.h' \) -not -path '*/generated/*' | sort)
if [ "${1:-}" = "--check" ]; then
    mapfile -t bad < <("$clang_format" --dry-run --Werror "${files[@]}" 2>&1 |
        sed -nE 's/^([^:]+\.(cpp|h)):[0-9]+:[0-9]+: (warning|error):.*/\1/p' | sort -u)
    if [ ${#bad[@]} -gt 0 ]; then
        echo "Not formatted (run 'make format'):"
        printf '  %s\n' "${bad[@]}"
        exit 1
    fi
    echo "${#files[@]} files formatted"
else
    "$clang_format" -i "${files[@]}"
fi
