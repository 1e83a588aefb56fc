#!/bin/sh
# Runs the graphics demonstration headless on a fresh folder, as the README's run command does, and
# checks for each page that it prints the picture's path and that the picture is an 800 x 600 24-bit
# bitmap; an unknown page is refused.
#   GraphicsDemoCheck.sh <GraphicsDemo>
set -eu
game=$(mktemp -d)
trap 'rm -rf "$game"' EXIT
for page in display frame; do
    bmp="$game/ScreenShots/Demo-$page.bmp"
    out=$("$1" "$game" "$page") || { echo "$out"; echo "GraphicsDemo failed on $page"; exit 1; }
    [ "$out" = "$bmp" ] || { echo "$out"; echo "unexpected output"; exit 1; }
    size=$(wc -c < "$bmp")
    [ "$size" -eq 1440054 ] || { echo "the bitmap of $page has $size bytes"; exit 1; }
    if command -v identify >/dev/null 2>&1; then
        dims=$(identify -format '%w %h' "$bmp")
        [ "$dims" = "800 600" ] || { echo "ImageMagick reads $dims for $page"; exit 1; }
    fi
done
if "$1" "$game" nosuchpage 2>/dev/null; then
    echo "an unknown page was accepted"; exit 1
fi
echo "GraphicsDemo: ok"
