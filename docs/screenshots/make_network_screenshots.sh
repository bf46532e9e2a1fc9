#!/bin/sh
# Renders the network settings dialog in a 620 x 860 window into
# docs/screenshots/settings-network-dialog-light.png and settings-network-dialog-dark.png.
# Builds the tool first when needed.
# Usage: docs/screenshots/make_network_screenshots.sh [build directory]
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-"$root/build"}

cmake --build "$build" --target network_screenshots
tool="$build/tests/ui/settings/network/network_screenshots"

if command -v xvfb-run >/dev/null 2>&1 && [ "${QUENDREL_SCREENSHOTS_OFFSCREEN:-0}" != 1 ]; then
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$tool" "$here"
else
    QT_QPA_PLATFORM=offscreen "$tool" "$here"
fi
