#!/usr/bin/env bash
# Renders packaging/klovix.svg into the PNG icons of packaging/icons/, which
# are committed so that building needs no SVG renderer. Run it after a change
# of the SVG; it needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "$here/packaging/icons/${size}x${size}"
  rsvg-convert -w "$size" -h "$size" "$here/packaging/klovix.svg" \
    -o "$here/packaging/icons/${size}x${size}/klovix.png"
done
# The web edition's home-screen icons: the sizes a web app manifest and
# iOS's touch icon ask for.
for size in 180 192 512; do
  mkdir -p "$here/packaging/icons/${size}x${size}"
  rsvg-convert -w "$size" -h "$size" --background-color=black "$here/packaging/klovix.svg" \
    -o "$here/packaging/icons/${size}x${size}/klovix.png"
done
