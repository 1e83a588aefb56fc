#!/bin/sh
# Runs the graphics demonstration headless on a fresh folder, as the README's run command does, on
# the software display and with --d3d on the hardware-blended one, and checks for each page that it
# prints the picture's path and that the picture is an 800 x 600 24-bit bitmap. The page "frame" also
# prints the numbered screenshot its F12 took, one past the one before. The page "text" needs the
# interface fonts (made here by MakeFont): without them it fails with the font it lacks. An unknown
# page is refused.
#   GraphicsDemoCheck.sh <GraphicsDemo> <MakeFont> <DejaVuSans.ttf> <DejaVuSans-Bold.ttf>
set -eu
game=$(mktemp -d)
trap 'rm -rf "$game"' EXIT
check_bmp() {
    size=$(wc -c < "$1")
    [ "$size" -eq 1440054 ] || { echo "the bitmap $1 has $size bytes"; exit 1; }
    if command -v identify >/dev/null 2>&1; then
        dims=$(identify -format '%w %h' "$1")
        [ "$dims" = "800 600" ] || { echo "ImageMagick reads $dims for $1"; exit 1; }
    fi
}
shot=0
for display in "" --d3d; do
    for page in display frame; do
        bmp="$game/ScreenShots/Demo-$page.bmp"
        expected="$bmp"
        if [ "$page" = frame ]; then
            expected=$(printf '%s\n%s/ScreenShots/ScreenShot%03d.bmp' "$bmp" "$game" "$shot")
        fi
        # shellcheck disable=SC2086
        out=$("$1" "$game" $display "$page") || { echo "$out"; echo "GraphicsDemo $display failed on $page"; exit 1; }
        [ "$out" = "$expected" ] || { echo "$out"; echo "unexpected output for $display $page"; exit 1; }
        check_bmp "$bmp"
        if [ "$page" = frame ]; then
            check_bmp "$(printf '%s/ScreenShots/ScreenShot%03d.bmp' "$game" "$shot")"
            shot=$((shot + 1))
        fi
    done
done
if err=$("$1" "$game" text 2>&1); then
    echo "the page text was drawn without fonts"; exit 1
fi
case "$err" in *"Interf/small.mft does not load"*) ;; *) echo "$err"; echo "no reason for the missing fonts"; exit 1 ;; esac
sh "$(dirname "$0")/../../../scripts/make_fonts.sh" "$2" "$3" "$4" "$game/Interf"
for display in "" --d3d; do
    bmp="$game/ScreenShots/Demo-text.bmp"
    # shellcheck disable=SC2086
    out=$("$1" "$game" $display text) || { echo "$out"; echo "GraphicsDemo $display failed on text"; exit 1; }
    [ "$out" = "$bmp" ] || { echo "$out"; echo "unexpected output for $display text"; exit 1; }
    check_bmp "$bmp"
done
if "$1" "$game" nosuchpage 2>/dev/null; then
    echo "an unknown page was accepted"; exit 1
fi
echo "GraphicsDemo: ok"
