#!/usr/bin/env bash
# The soak: seeded headless games on the server (code/Server/tool/ServerSoak.cpp), alternately on the
# sample scenario S001SC0000 and on the large scenario, every playable seat a computer player and a
# scripted client on the neutral seat ending his turns at once. Per game: no crash (the programs come
# from the AddressSanitizer build, which stops the run at the first fault), no hang (no computer
# player takes more than the step bound's steps, 1000 by default, in one turn: steps are counted, not
# seconds), no desync (the client's copy equals the server's model at each of his turns; a save at the
# turn the seed picks, reloaded, saves the same bytes again and plays on with the same lines). Each
# game sets the whole generator state from its seed, so a seed prints the same lines every run.
#   soak.sh [games] [first seed]       100 games from seed 1 by default
# It configures and builds build/asan (Debug, KY_SANITIZE=address, unity) when needed, with the
# targets ServerSoak and BuildSampleData only; SOAK_BIN=<folder of the programs> runs programs already
# built instead. SOAK_TURNS and SOAK_STEP_BOUND change the turns per game (8) and the step bound.
set -euo pipefail
cd "$(dirname "$0")/.."
games=${1:-100}
seed=${2:-1}
bin=${SOAK_BIN:-}
if [ -z "$bin" ]; then
    if [ ! -f build/asan/build.ninja ]; then
        cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKY_SANITIZE=address \
            -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16 >/dev/null
    fi
    cmake --build build/asan -j "${SOAK_JOBS:-2}" --target ServerSoak BuildSampleData >/dev/null
    bin=build/asan/bin
fi
game=$(mktemp -d)
trap 'rm -rf "$game"' EXIT
"$bin/BuildSampleData" --large "$game" >/dev/null
# A fault report ends the run with a failure.
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}
export KY_HEADLESS=1
"$bin/ServerSoak" "$game" --games "$games" --first-seed "$seed" --turns "${SOAK_TURNS:-8}" \
    --step-bound "${SOAK_STEP_BOUND:-1000}"
