#!/bin/sh
# Renders every dialog, sheet and snack bar in a 620 x 860 window into
# docs/screenshots/dialog-<name>.png (light) and dialog-<name>-dark.png (dark), and the full
# pages (the pairing request) into <name>.png and <name>-dark.png.
# Builds the tool first when needed.
# Usage: docs/screenshots/make_dialog_screenshots.sh [build directory]
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-"$root/build"}

cmake --build "$build" --target dialog_screenshots
tool="$build/tests/ui/tools/dialog_screenshots"

# Offscreen with the software renderer needs no display; xvfb-run is used when it is there, so
# the pictures come from a real X window with its fonts and scaling.
if command -v xvfb-run >/dev/null 2>&1 && [ "${QUENDREL_SCREENSHOTS_OFFSCREEN:-0}" != 1 ]; then
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$tool" "$here"
else
    QT_QPA_PLATFORM=offscreen "$tool" "$here"
fi
