#!/bin/sh
# Renders the language dialog in a 620 x 860 window into
# docs/screenshots/settings-language-dialog-light.png (following the system) and
# settings-language-dialog-dark.png (German chosen). Builds the tool first when needed.
# Usage: docs/screenshots/make_language_screenshots.sh [build directory]
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-"$root/build"}

cmake --build "$build" --target language_screenshots
tool="$build/tests/ui/settings/language/language_screenshots"

# xvfb-run is used when it is there, so the pictures come from a real X window.
if command -v xvfb-run >/dev/null 2>&1 && [ "${QUENDREL_SCREENSHOTS_OFFSCREEN:-0}" != 1 ]; then
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$tool" "$here"
else
    QT_QPA_PLATFORM=offscreen "$tool" "$here"
fi
