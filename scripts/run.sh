#!/usr/bin/env bash
# Sets up and runs the main job: installs what is missing, builds the release tree and the sample
# data set into build/release/game, then prints a short summary of what works (scripts/summary.sh):
# the global data and the sample scenario loaded, a stack's route, a seeded battle's outcome, the
# network session, the server's lobby with scripted clients and the graphics demonstration's test
# card. scripts/demo.sh shows every step whole.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKY_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target sample_data LoadGlobals LoadScenario RouteAndSpread RunBattle \
    NetDemo RunServer GraphicsDemo >/dev/null
exec bash scripts/summary.sh build/release/bin build/release/game
