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

# Windows icons (.ico, one PNG per size inside) for the executables and the
# installer's shortcuts: packaging/windows/<program>.ico. Committed as well.
for svg in *.svg; do
  id=${svg%.svg}
  python3 - "../windows/${id#org.velkor.}.ico" 16/"$id".png 32/"$id".png 48/"$id".png 256/"$id".png <<'PY'
import struct, sys
out, pngs = sys.argv[1], [open(p, 'rb').read() for p in sys.argv[2:]]
sizes = [int(p.split('/')[0]) for p in sys.argv[2:]]
entries, data, offset = b'', b'', 6 + 16 * len(pngs)
for size, png in zip(sizes, pngs):
    side = 0 if size >= 256 else size
    entries += struct.pack('<BBBBHHII', side, side, 0, 0, 1, 32, len(png), offset + len(data))
    data += png
open(out, 'wb').write(struct.pack('<HHH', 0, 1, len(pngs)) + entries + data)
PY
done
