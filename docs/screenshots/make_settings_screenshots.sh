#!/usr/bin/env bash
# Regenerates the settings page screenshots in this folder (builds its tool in the build folder first).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
cmake --build "$build" --target settings_screenshots
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/ui/settings/tools/settings_screenshots" "$here"
