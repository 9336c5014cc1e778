#!/usr/bin/env bash
# Renders the README's picture: the main window connected to the demo device,
# drawn on the offscreen platform (no display needed). A fresh program folder
# keeps earlier runs' current.ini out of the picture.
# Usage: scripts/screenshot.sh [OUTPUT.png]   (default docs/main-window.png)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/main-window.png}")
build_dir=${BUILD_DIR:-build}
cmake --build "$build_dir" --target VelkorQ9 >/dev/null

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp "$build_dir/app/VelkorQ9" "$build_dir/app/Messages.txt" "$folder/"
mkdir -p "$(dirname "$out")"
QT_QPA_PLATFORM=offscreen "$folder/VelkorQ9" --demo --screenshot "$out"
echo "$out: $(stat -c %s "$out") bytes"
