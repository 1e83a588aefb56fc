#!/usr/bin/env bash
# Sets up and runs the main job: installs what is missing, builds the release tree, builds the
# sample data set into build/release/game and loads its global game data step by step.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKY_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target sample_data LoadGlobals
echo
exec build/release/bin/LoadGlobals build/release/game
