#!/bin/sh
# Renders the application icon's PNG sizes from morvalin.svg (needs rsvg-convert,
# Debian package librsvg2-bin). Run it again after changing the SVG.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$here/icons"
for size in 16 32 48 64 128; do
    rsvg-convert --width="$size" --height="$size" --format=png \
        --output="$here/icons/morvalin-$size.png" "$here/morvalin.svg"
done
