#!/usr/bin/env bash
# The run command's short summary of what works, over programs already built:
# the global data and the sample scenario loaded, a stack's route, a seeded battle's outcome and the
# network session (loop-back and between two processes), a scripted single-player game on the server to turn 20, a
# headless game with two computer players saved and reloaded, a campaign save with its next quest, four
# computer players playing the four-player sample to its end (banks and every layer's acts in turn 2,
# the stacks' deeds in two turns, the event that ended the game and who won), and the
# graphics demonstration's test card, image packs, texts, frame, map ground, dialogs, the human
# capital and a frame of the sample video clip (written as bitmaps; with a display, the map view runs
# until Escape). The object a route meets and the loop-back server's leaving are left to demo.sh.
# scripts/demo.sh shows each step whole.
#   summary.sh <folder of the programs> <game folder>
set -euo pipefail
bin=$1
game=$2

echo "== global data"
"$bin/LoadGlobals" "$game" | tail -n 1

echo
echo "== the sample scenario, from its file and from the scenario tables"
"$bin/LoadScenario" "$game" | grep -E '^scenario|^  name|^objects loaded'

echo
echo "== a route: the human mage to the heretic town"
"$bin/RouteAndSpread" "$game" | grep -E '^route of|cells, cost'

echo
echo "== a seeded battle, the computer choosing every action"
"$bin/RunBattle" "$game" 7 S001KC000b S001KC000c | grep -E '^battle |^winner '

echo
# The network demonstration without its tables of objects and messages.
"$bin/NetDemo" "$game" |
    grep -E '^$|^== |joined|RefreshInfo@@ to all|refresh (sent|received)|session lost|session\(s\)|refused|crossed|^host: session|ends the session'

echo
# The server: a scripted single-player game, one line per turn of the human where something happened.
"$bin/RunServer" "$game" --story | grep -vF 'events: -  battles: -  loot: -  thieves: -  spells: -'

echo
# Computer players in a headless game (turns 1, 5 and 10), saved and reloaded; a campaign save and the
# next quest.
"$bin/RunServer" "$game" --saved | grep -E '^==|^  turn ( 1| 5|10) |^  saved at|^  reloaded'
echo
"$bin/RunServer" "$game" --campaign
echo
# Four computer players play the four-player sample to its end (the game of seed 13): their banks and
# every layer's acts in turn 2, the stacks' moves, battles, captures, losses and loot in turn 4
# and in the turns a capital falls, and who won on which turn or the long winter's end (demo.sh
# prints every turn).
"$bin/RunServer" "$game" --four --seed 13 |
    grep -E '^==|^  turn  2  S004PL000[1-4]|^  turn  4  moves|  moves .*the capital of|^  won in turn|^  the long winter ended|copy equalled'

echo
echo "== the graphics demonstration: the display test card, the sample's image packs drawn through the image library, the interface fonts with a text box, buttons, a tooltip, the cursor and the frame-rate overlay, a frame of the interface manager over the 2D engine, the numbered screenshot F12 took of the next frame, the sample scenario's ground in the map view under the human player's fog, the sample script's dialog DLG_DEMO with a message box over it (its answer printed), the human player's capital with the buildings it owns, the sample video clip at its sixth frame (its size, frame count, rate and the frame shown printed), and the sample scenario's whole map view with the minimap in a corner (objects, trees, fog pictures, clouds; the images placed per layer and the minimap's marks per kind printed), as 800 x 600 bitmaps (with a display, the dialogs page runs until its box is answered and Escape pressed)"
# The ground page's seed, centre and textures painted and the dialog's list of controls are left to the
# long demonstration.
"$bin/GraphicsDemo" "$game" display images text frame ground dialogs capital video map |
    grep --line-buffered -vE '^(MAP_SEED|centre cell|textures painted|DLG_DEMO controls): '
