#!/bin/sh
# Renders the application icon's PNG sizes from morvalin.svg (needs rsvg-convert,
# Debian package librsvg2-bin), and the Windows icon that morvalin.exe and its
# installer carry (icotool, package icoutils; 256 pixels is what Explorer's large
# views ask for). Run it again after changing the SVG.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$here/icons"
for size in 16 32 48 64 128; do
    rsvg-convert --width="$size" --height="$size" --format=png \
        --output="$here/icons/morvalin-$size.png" "$here/morvalin.svg"
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rsvg-convert --width=256 --height=256 --format=png --output="$tmp/morvalin-256.png" "$here/morvalin.svg"
icotool --create --output="$here/morvalin.ico" \
    "$here/icons/morvalin-16.png" "$here/icons/morvalin-32.png" "$here/icons/morvalin-48.png" \
    "$here/icons/morvalin-64.png" "$here/icons/morvalin-128.png" --raw="$tmp/morvalin-256.png"
