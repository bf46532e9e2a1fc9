#!/usr/bin/env bash
# Regenerates the log page, about page and licences page screenshots in this folder (builds
# its tool in the build folder first).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
cmake --build "$build" --target log_screenshots
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/ui/settings/log/log_screenshots" "$here"
