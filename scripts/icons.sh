#!/usr/bin/env bash
# Renders the programs' SVG icons to the PNG sizes the package installs.
# The PNGs are committed; run this after changing an SVG (needs librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"
for svg in *.svg; do
  for size in 16 32 48 64 128 256; do
    mkdir -p "${size}"
    rsvg-convert -w "$size" -h "$size" "$svg" -o "${size}/${svg%.svg}.png"
  done
done
