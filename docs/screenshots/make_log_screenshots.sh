#!/usr/bin/env bash
# Regenerates the log page, about page and licences page screenshots in this folder (needs a
# build).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/ui/log/log_screenshots" "$here"
