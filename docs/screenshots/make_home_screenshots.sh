#!/usr/bin/env bash
# Regenerates the home shell screenshots in this folder (builds its tool in the build folder first).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
cmake --build "$build" --target home_screenshots
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/ui/home/home_screenshots" "$here"
