#!/usr/bin/env bash
# Renders icons/kv73config.svg into the PNG sizes that are committed beside
# it, so that building needs no SVG renderer. Run after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")/icons"
if ! command -v rsvg-convert >/dev/null; then
  echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2
  exit 1
fi
for size in 16 24 32 48 64 128 256; do
  rsvg-convert --width="$size" --height="$size" kv73config.svg --output="kv73config-$size.png"
done
