#!/usr/bin/env bash
# Draws the program's icon, a password field (three dots over a cursor bar) on
# a rounded blue square, at 16, 32 and 48 pixels, and packs them into
# icon.ico. Needs ImageMagick; run it from the repository root.
set -euo pipefail
cd "$(dirname "$0")"
for s in 16 32 48; do
  S=$((s * 8)) # drawn eight times larger and scaled down, for clean edges
  r=$((S * 3 / 16)) m=$((S / 32)) dot=$((S * 9 / 128)) cy=$((S * 58 / 128))
  convert -size ${S}x${S} xc:none \
    -fill '#1f4e79' -draw "roundrectangle $m,$m $((S - m - 1)),$((S - m - 1)) $r,$r" \
    -fill '#ffffff' \
    -draw "circle $((S * 30 / 128)),$cy $((S * 30 / 128 + dot)),$cy" \
    -draw "circle $((S * 64 / 128)),$cy $((S * 64 / 128 + dot)),$cy" \
    -draw "circle $((S * 98 / 128)),$cy $((S * 98 / 128 + dot)),$cy" \
    -fill '#f2b632' -draw "rectangle $((S * 20 / 128)),$((S * 84 / 128)) $((S * 108 / 128)),$((S * 96 / 128))" \
    -resize ${s}x${s} -define png:exclude-chunks=date,time "PNG32:icon-$s.png"
done
convert icon-16.png icon-32.png icon-48.png ../../icon.ico
