#!/bin/sh
# Runs the graphics demonstration headless on a fresh folder, as the README's run command does, on
# the software display and with --d3d on the hardware-blended one, and checks for each page that it
# prints the picture's path and that the picture is an 800 x 600 24-bit bitmap. The page "frame" also
# prints the numbered screenshot its F12 took, one past the one before. The page "text" needs the
# interface fonts (made here by MakeFont): without them it fails with the font it lacks. An unknown
# page is refused. The page "dialogs" runs on the sample data (written here by BuildSampleData): it
# prints the dialogs loaded, DLG_DEMO's controls in creation order, the picture's path and the
# message box's answer to the Enter it presses, and every picture the script names loads. The page
# "ground" runs on the sample data too: it prints the map size, MAP_SEED, the centre cell and the
# textures painted before the picture's path. The page "capital" prints the human capital's buildings
# before the picture's path; the page "video" the sample clip's size, frame count, rate and the frame
# shown.
#   GraphicsDemoCheck.sh <GraphicsDemo> <MakeFont> <DejaVuSans.ttf> <DejaVuSans-Bold.ttf> <BuildSampleData>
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
# The page "ground" needs the sample data: without it, it stops with the reason.
if err=$("$1" "$game" ground 2>&1); then
    echo "the page ground was drawn without the sample data"; exit 1
fi
case "$err" in *"the sample scenario of $game does not open"*) ;; *) echo "$err"; echo "no reason for the missing scenario"; exit 1 ;; esac
"$5" "$game" >/dev/null || { echo "BuildSampleData failed"; exit 1; }
: > "$game/Kelvorn.log"
dialogs=$(grep -c '^DIALOG' "$game/Interf/Interf.dlg")
controls="PIC_BANNER BTN_IMAGE BTN_CLOSE BTN_LIST_DOWN BTN_LIST_UP BTN_REPEAT BTN_SCROLL_LEFT BTN_SCROLL_RIGHT"
controls="$controls BTN_SPIN_DOWN BTN_SPIN_UP TGL_IMAGE TGL_FIRST TGL_SECOND TXT_TITLE EDT_NAME LST_PICTURES"
controls="$controls LST_TEXTS RAD_CHOICE SCR_LEVEL SPN_COUNT"
for display in "" --d3d; do
    bmp="$game/ScreenShots/Demo-dialogs.bmp"
    expected=$(printf 'dialogs loaded: %s\nDLG_DEMO controls: %s\n%s\nmessage box answer: yes' "$dialogs" "$controls" "$bmp")
    # shellcheck disable=SC2086
    out=$("$1" "$game" $display dialogs) || { echo "$out"; echo "GraphicsDemo $display failed on dialogs"; exit 1; }
    [ "$out" = "$expected" ] || { echo "$out"; echo "unexpected output for $display dialogs"; exit 1; }
    check_bmp "$bmp"
done
if grep -q "Error loading image" "$game/Kelvorn.log"; then
    grep "Error loading image" "$game/Kelvorn.log"; echo "a picture of the sample script is missing"; exit 1
fi
# Without the interface pack the dialogs still show, each picture logged as missing; a script that
# does not load stops the start-up with its message.
mv "$game/Interf/Interf.ff" "$game/Interf.ff.kept"
"$1" "$game" dialogs >/dev/null || { echo "the page dialogs failed without its pictures"; exit 1; }
grep -qx "InterfUtils: Error loading image DEMO_PICTURE from $game/Interf/Interf.ff" "$game/Kelvorn.log" ||
    { echo "no message for a missing picture"; exit 1; }
mv "$game/Interf.ff.kept" "$game/Interf/Interf.ff"
cp "$game/Interf/Interf.dlg" "$game/Interf.dlg.kept"
printf 'DIALOG,DLG_BROKEN,0,0,9,9\nBEGIN\n\tNOSUCHKIND\tX,0,0,1,1\nEND\n' > "$game/Interf/Interf.dlg"
if "$1" "$game" dialogs >/dev/null 2>&1; then
    echo "the page dialogs ran over a broken script"; exit 1
fi
grep -qx "AutoDlg: Error loading script '$game/Interf/Interf.dlg'" "$game/Kelvorn.log" ||
    { echo "no message for the broken script"; exit 1; }
mv "$game/Interf.dlg.kept" "$game/Interf/Interf.dlg"
# The page "ground": the map view over the sample scenario with the human player's fog; the textures
# wholly under the fog are not painted.
for display in "" --d3d; do
    bmp="$game/ScreenShots/Demo-ground.bmp"
    expected=$(printf 'map size: 48\nMAP_SEED: 61234\ncentre cell: 24,24\ntextures painted: 24\n%s' "$bmp")
    # shellcheck disable=SC2086
    out=$("$1" "$game" $display ground) || { echo "$out"; echo "GraphicsDemo $display failed on ground"; exit 1; }
    [ "$out" = "$expected" ] || { echo "$out"; echo "unexpected output for $display ground"; exit 1; }
    check_bmp "$bmp"
done
# A layer table that does not load stops the page with the reader's message.
mv "$game/ImgData/IIsoLay.dbf" "$game/IIsoLay.dbf.kept"
if err=$("$1" "$game" ground 2>&1); then
    echo "the page ground was drawn without its layer table"; exit 1
fi
case "$err" in *"IIsoLay.dbf"*) ;; *) echo "$err"; echo "no message for the missing layer table"; exit 1 ;; esac
mv "$game/IIsoLay.dbf.kept" "$game/ImgData/IIsoLay.dbf"
# The page "capital": the sample human player's capital with the buildings it owns, after the capital
# data step; every picture it names is in the pack.
: > "$game/Kelvorn.log"
for display in "" --d3d; do
    bmp="$game/ScreenShots/Demo-capital.bmp"
    expected=$(printf 'capital of L_HUMAN: G000BB0001 G000BB0004 G000BB0006\n%s' "$bmp")
    # shellcheck disable=SC2086
    out=$("$1" "$game" $display capital) || { echo "$out"; echo "GraphicsDemo $display failed on capital"; exit 1; }
    [ "$out" = "$expected" ] || { echo "$out"; echo "unexpected output for $display capital"; exit 1; }
    check_bmp "$bmp"
done
grep -qx "  Capital data..." "$game/Kelvorn.log" || { echo "no capital data step in the log"; exit 1; }
if grep -q "CityLoaders:" "$game/Kelvorn.log"; then
    grep "CityLoaders:" "$game/Kelvorn.log"; echo "a picture or file of the sample capital is missing"; exit 1
fi
# Without the capital's pack the page still shows, the pack and each picture logged as missing; a
# description that does not read stops the page with its reason.
mv "$game/Imgs/Capital.ff" "$game/Capital.ff.kept"
"$1" "$game" capital >/dev/null || { echo "the page capital failed without its pictures"; exit 1; }
grep -qx "CityLoaders: Error opening '$game/Imgs/Capital.ff'" "$game/Kelvorn.log" ||
    { echo "no message for the missing capital pack"; exit 1; }
grep -qx "CityLoaders: Error of type IMAGE with 'CAHUBASE'" "$game/Kelvorn.log" ||
    { echo "no message for a missing capital picture"; exit 1; }
mv "$game/Capital.ff.kept" "$game/Imgs/Capital.ff"
cp "$game/Imgs/Capital.dat" "$game/Capital.dat.kept"
printf '[HERETIC]\nLayerInfoCount=none\n' > "$game/Imgs/Capital.dat"
if err=$("$1" "$game" capital 2>&1); then
    echo "the page capital was drawn over a broken description"; exit 1
fi
case "$err" in *"Capital.dat: the capital of L_HERETIC does not read"*) ;; *) echo "$err"; echo "no reason for the broken description"; exit 1 ;; esac
mv "$game/Capital.dat.kept" "$game/Imgs/Capital.dat"
# The page "video": the sample clip to its sixth frame; without the clip the page stops with the reason.
for display in "" --d3d; do
    bmp="$game/ScreenShots/Demo-video.bmp"
    expected=$(printf 'video Video/Sample.mkv: 160 x 120, 20 frames at 10 frames a second, frame 6 shown\n%s' "$bmp")
    # shellcheck disable=SC2086
    out=$("$1" "$game" $display video) || { echo "$out"; echo "GraphicsDemo $display failed on video"; exit 1; }
    [ "$out" = "$expected" ] || { echo "$out"; echo "unexpected output for $display video"; exit 1; }
    check_bmp "$bmp"
done
mv "$game/Video/Sample.mkv" "$game/Sample.mkv.kept"
if err=$("$1" "$game" video 2>&1); then
    echo "the page video was drawn without its clip"; exit 1
fi
case "$err" in *"Video/Sample.mkv: the video does not open"*) ;; *) echo "$err"; echo "no reason for the missing clip"; exit 1 ;; esac
mv "$game/Sample.mkv.kept" "$game/Video/Sample.mkv"
# The page "map": the whole map display over the sample scenario for the human player; it prints the
# images placed per iso layer and the minimap's marks per kind; the five sites include both merchants,
# of the iso pictures 0 and 1.
for display in "" --d3d; do
    bmp="$game/ScreenShots/Demo-map.bmp"
    # shellcheck disable=SC2086
    out=$("$1" "$game" $display map) || { echo "$out"; echo "GraphicsDemo $display failed on map"; exit 1; }
    for want in "CAPITALS 2 " "SITES 5 " "STACKS 20 " "TREES 101" "VILLAGES 9" "minimap: capital 2 city 9 stack 20 crystal 4 mountain 10 ruin 2" "$bmp"; do
        case "$out" in *"$want"*) ;; *) echo "$out"; echo "the page map lacks $want"; exit 1 ;; esac
    done
    check_bmp "$bmp"
done
if "$1" "$game" nosuchpage 2>/dev/null; then
    echo "an unknown page was accepted"; exit 1
fi
echo "GraphicsDemo: ok"
