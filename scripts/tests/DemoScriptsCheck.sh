#!/bin/sh
# Runs the run command's summary (scripts/summary.sh) and the long demonstration (scripts/demo.sh) on
# a fresh sample game folder with the programs of the build tree, and checks that the summary stays
# short and shows each part, and that the demonstration runs every step.
#   DemoScriptsCheck.sh <source folder> <BuildSampleData> <folder of the programs> <DejaVuSans.ttf>
#                       <DejaVuSans-Bold.ttf>
set -eu
src=$1
game=$(mktemp -d)
trap 'rm -rf "$game"' EXIT
"$2" "$game" >/dev/null
# The interface fonts, as the target sample_data renders them.
sh "$src/scripts/make_fonts.sh" "$3/MakeFont" "$4" "$5" "$game/Interf"

expect() { # output, lines...
    out=$1
    shift
    for line in "$@"; do
        printf '%s\n' "$out" | grep -qxF -- "$line" || { printf '%s\n' "$out"; echo "missing: $line"; exit 1; }
    done
}

# How many commands and requests cross the loop-back exchange comes from the protocol's table.
crossed=$("$3/NetDemo" --table | sed -n 's/^protocol table: \([0-9]*\) commands, \([0-9]*\) requests, .*/messages: \1 commands and \2 requests crossed the loop-back exchange/p')
[ -n "$crossed" ] || { echo "no counts from NetDemo --table"; exit 1; }

summary=$(bash "$src/scripts/summary.sh" "$3" "$game") || { echo "$summary"; echo "summary.sh failed"; exit 1; }
lines=$(printf '%s\n' "$summary" | wc -l)
if [ "$lines" -ge 100 ]; then
    printf '%s\n' "$summary"
    echo "the summary has $lines lines, fewer than 100 expected"
    exit 1
fi
expect "$summary" \
    "global data loaded" \
    "  name       The Kelse Fords" \
    "objects loaded: 279" \
    "9 cells, cost 18; this turn's stop 36:18" \
    "winner S001KC000b after 7 rounds" \
    "$crossed" \
    "client: joined \"Demo Session\" with the password as player 2" \
    "client: refresh received" \
    "  no winner: the scenario did not end by turn 20" \
    "  reloaded and saved again: same bytes: yes" \
    "  next quest opened: S104SC0000 (quest 4 of 5)" \
    "  the client's copy equalled the server's model at each turn" \
    "$game/ScreenShots/Demo-display.bmp" \
    "$game/ScreenShots/Demo-images.bmp" \
    "$game/ScreenShots/Demo-text.bmp" \
    "$game/ScreenShots/Demo-frame.bmp" \
    "map size: 48" \
    "$game/ScreenShots/Demo-ground.bmp" \
    "dialogs loaded: 2" \
    "$game/ScreenShots/Demo-dialogs.bmp" \
    "message box answer: yes" \
    "capital of L_HUMAN: G000BB0001 G000BB0004 G000BB0006" \
    "$game/ScreenShots/Demo-capital.bmp" \
    "video Video/Sample.mkv: 160 x 120, 20 frames at 10 frames a second, frame 6 shown" \
    "$game/ScreenShots/Demo-video.bmp" \
    "$game/ScreenShots/Demo-map.bmp"

demo=$(bash "$src/scripts/demo.sh" "$3" "$game") || { echo "$demo"; echo "demo.sh failed"; exit 1; }
# A line of each step.
expect "$demo" \
    "step 6 done" \
    "global data loaded" \
    "  CNorvastMapBlock         72" \
    "  Exports/Sample.sg    S001SC0000  map  48  The Kelse Fords      L_HUMAN, L_HERETIC, L_NEUTRAL" \
    "route on the map of S001SC0000 (48 x 48) from 4:40 to 44:20" \
    "spread of L_HU around S001FT0000 (fortification Valere) from 4:14, limit T_CAPITAL 4: 4 cells" \
    "story played: 16 steps" \
    "rules summary of S001SC0000, turn 3" \
    "winner S001KC000b after 7 rounds" \
    "400 seeded battles over the sample's battle sites" \
    "  all                           279        279        279" \
    "  .?AVCCmdMoveStackMsg@@               105 bytes" \
    "client: session lost (player 1 destroyed)" \
    "== TCP on 127.0.0.1: the host's client in this process, the guest in a second one" \
    "  the client's copy equalled the server's model at each turn" \
    "  no winner: the scenario did not end by turn 20" \
    "  reloaded and saved again: same bytes: yes" \
    "  capital stack leader: Veteran, XP 7, 6 battles, full movement: yes" \
    "  turn  1  S004PL0005  Ayla           bank G0000:R0000:Y0000:E0000:W0000" \
    "$game/ScreenShots/Demo-display.bmp" \
    "$game/ScreenShots/Demo-dialogs.bmp" \
    "$game/ScreenShots/Demo-capital.bmp" \
    "$game/ScreenShots/Demo-video.bmp" \
    "$game/ScreenShots/Demo-map.bmp"
