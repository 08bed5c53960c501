#!/usr/bin/env bash
# Regenerates the raster artwork from its SVG source:
#   resources/RoveRavir.svg -> resources/RoveRavir.tiff (48x48, the main window's icon)
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert (imagemagick).
set -euo pipefail
cd "$(dirname "$0")/../resources"

rsvg-convert --width 48 --height 48 RoveRavir.svg --output RoveRavir.png.tmp
convert RoveRavir.png.tmp -strip -compress lzw -define tiff:alpha=associated RoveRavir.tiff
rm -f RoveRavir.png.tmp
echo "wrote resources/RoveRavir.tiff"
