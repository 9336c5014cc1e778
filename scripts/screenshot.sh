#!/usr/bin/env bash
# Renders the README's pictures: each program's main window connected to its
# demo device, drawn on the offscreen platform (no display needed). A fresh
# program folder keeps earlier runs' current.ini out of the picture.
# Usage: scripts/screenshot.sh [VelkorQ9.png [VelkorGSM.png]]
#        (default docs/main-window.png and docs/gsm-main-window.png)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cmake --build "$build_dir" --target VelkorQ9 VelkorGSM >/dev/null

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

draw() { # program output
  local out
  out=$(realpath -m "$2")
  rm -rf "${folder:?}"/*
  cp "$build_dir/app/$1" "$build_dir/app/Messages.txt" "$folder/"
  mkdir -p "$(dirname "$out")"
  QT_QPA_PLATFORM=offscreen "$folder/$1" --demo --screenshot "$out"
  echo "$out: $(stat -c %s "$out") bytes"
}

draw VelkorQ9 "${1:-docs/main-window.png}"
draw VelkorGSM "${2:-docs/gsm-main-window.png}"
