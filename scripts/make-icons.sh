#!/usr/bin/env bash
# Regenerates Chimora's icon images from the artwork resources/icons/chimora.svg:
#   resources/icons/chimora-48.png  48x48 RGBA, the desktop's icon theme picture (hicolor)
#   resources/icons/chimora-48@2x.png  96x96 RGBA, the same icon on a screen scaled by 2
#   resources/icons/chimora.tiff    48x48 RGB, 8 bits per sample, no alpha, LZW, big-endian
#                                   ("MM"): the icon carried inside the executable
# The outputs are committed, so building needs none of these tools; run this after changing
# the artwork and commit what it writes. The same artwork gives the same bytes every time.
# Needs librsvg2-bin (rsvg-convert), imagemagick (convert) and libtiff-tools (tiffcp).
set -euo pipefail
cd "$(dirname "$0")/.."

icons=resources/icons
svg=$icons/chimora.svg
# The TIFF has no alpha channel: transparent corners become this colour.
background=white

for tool in rsvg-convert convert tiffcp; do
  command -v "$tool" >/dev/null || { echo "make-icons.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rsvg-convert --width 48 --height 48 --format png "$svg" --output "$work/chimora-48.png"
rsvg-convert --width 96 --height 96 --format png "$svg" --output "$work/chimora-48@2x.png"

# Flatten onto an opaque background and drop alpha, 8 bits per sample, 3 samples per pixel;
# -strip leaves out dates and other metadata, so the output depends on the pixels only.
convert "$work/chimora-48.png" -background "$background" -alpha remove -alpha off \
  -depth 8 -type TrueColor -strip -compress None "tiff:$work/flat.tiff"
# LZW-compressed, big-endian byte order.
tiffcp -c lzw -B "$work/flat.tiff" "$work/chimora.tiff"

install -m 644 "$work/chimora-48.png" "$icons/chimora-48.png"
install -m 644 "$work/chimora-48@2x.png" "$icons/chimora-48@2x.png"
install -m 644 "$work/chimora.tiff" "$icons/chimora.tiff"
echo "make-icons.sh: wrote $icons/chimora-48.png, $icons/chimora-48@2x.png and $icons/chimora.tiff"
