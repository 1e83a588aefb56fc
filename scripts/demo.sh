#!/usr/bin/env bash
# The long demonstration, step by step: loads the sample's global data step by step, loads the
# sample scenario from its file and from its scenario tables (the file's summary and, for each, the
# objects loaded by kind), lists the catalog of the game folder, prints a route the path search
# finds on the sample map, a sample stack's route to an enemy city and the cells a terrain spread
# around the sample capital would convert, plays the sample story through the game's visitors
# (what each step added, changed and erased), prints the rules summary of each sample player,
# fights a seeded battle between two sample stacks (every result) and 400 seeded battles over the
# sample's battle sites, and last runs the network demonstration (the loop-back exchange, every
# command and request across the loop-back transport, then a host and a client process on
# 127.0.0.1), the server's lobby with two scripted clients (loop-back, then over TCP with the guest
# in a second process), a headless game on the server to turn 20, the scripted single-player story on the server, and the graphics demonstration's
# test card, frame with the screenshot F12 took, the sample scenario's map ground, the script dialogs and the
# human player's capital, written
# as bitmaps.
#   demo.sh                                       builds the release tree and the sample data first
#   demo.sh <folder of the programs> <game folder>  runs programs already built (the test run does)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -eq 0 ]; then
    bash scripts/deps.sh build
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKY_TESTS=OFF >/dev/null
    cmake --build build/release -j "$(nproc)" --target sample_data LoadGlobals LoadScenario ListScenarios \
        ShowRoute RouteAndSpread PlayStory RulesSummary RunBattle NetDemo RunServer GraphicsDemo
    set -- build/release/bin build/release/game
fi
bin=$1
game=$2

"$bin/LoadGlobals" "$game"
echo
"$bin/LoadScenario" "$game"
echo
"$bin/ListScenarios" "$game"
echo
"$bin/ShowRoute" "$game"
echo
"$bin/RouteAndSpread" "$game"
echo
"$bin/PlayStory" "$game"
echo
"$bin/RulesSummary" "$game"
echo
"$bin/RunBattle" "$game" 7 S001KC000b S001KC000c
echo
"$bin/RunBattle" "$game" --summary 400
echo
"$bin/NetDemo" "$game"
echo
"$bin/RunServer" "$game" --lobby
echo
"$bin/RunServer" "$game" --game
echo
"$bin/RunServer" "$game" --story
echo
"$bin/RunServer" "$game" --saved
echo
"$bin/RunServer" "$game" --campaign
echo
"$bin/RunServer" "$game" --four --seed 13
echo
"$bin/GraphicsDemo" "$game" display images text frame ground dialogs capital video map
