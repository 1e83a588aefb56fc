#!/usr/bin/env bash
# Sets up and runs the main job: installs what is missing, builds the release tree, builds the
# sample data set into build/release/game, loads its global game data step by step, then loads its
# sample scenario from its file and from its scenario tables and prints the file's summary and, for
# each, the number of objects loaded and how many of each kind, lists the catalog
# of the game folder (the scenarios of its tables and its scenario files), prints a route the path
# search finds on the sample map, then a sample stack's route to an enemy city (its cells with their
# running costs, this turn's stop, the object met there) and the cells a terrain spread around the
# sample capital would convert, and plays the sample story on the scenario file through the game's
# visitors, printing what each step added, changed and erased, prints the rules summary of each
# sample player (income, hiring, buildings, research, noble actions), fights a seeded battle between two
# sample stacks and a summary of 400 seeded battles over the sample's battle sites; last runs the network demonstration
# (the loop-back exchange, then a host and a client process on 127.0.0.1).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKY_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target sample_data LoadGlobals LoadScenario ListScenarios ShowRoute RouteAndSpread PlayStory RulesSummary RunBattle NetDemo
echo
build/release/bin/LoadGlobals build/release/game
echo
build/release/bin/LoadScenario build/release/game
echo
build/release/bin/ListScenarios build/release/game
echo
build/release/bin/ShowRoute build/release/game
echo
build/release/bin/RouteAndSpread build/release/game
echo
build/release/bin/PlayStory build/release/game
echo
build/release/bin/RulesSummary build/release/game
echo
build/release/bin/RunBattle build/release/game 7 S001KC000b S001KC000c
echo
build/release/bin/RunBattle build/release/game --summary 400
echo
exec build/release/bin/NetDemo build/release/game
