#!/usr/bin/env bash
# The soak: seeded headless games on the server (code/Server/tool/ServerSoak.cpp), alternately on the
# sample scenario S001SC0000 and on the large scenario, every playable seat a computer player and a
# scripted client on the neutral seat ending his turns at once. Per game: no crash (the programs come
# from the AddressSanitizer build, which stops the run at the first fault), no hang (no computer
# player takes more steps in one turn than the step bound, 1000 by default, and the steps per stack,
# 50 by default, for each stack it owns as the turn starts: a turn moves every stack of its player, and
# the large scenario's players own near 300 stacks each; steps are counted, not seconds), no desync (the client's copy equals the server's model at each of his turns; a save at the
# turn the seed picks, reloaded, saves the same bytes again and plays on with the same lines). Each
# game sets the whole generator state from its seed, so a seed prints the same lines every run, and a
# failing game replays alone: ServerSoak <game folder> [--four] --games 1 --first-seed <seed>.
#   soak.sh [games] [first seed]           100 games from seed 1 by default
#   soak.sh --four [games] [first seed]    the games of four computer players on the four-player
#                                          sample S004SC0000, each to its end (turn 80) unless
#                                          SOAK_TURNS says otherwise
# It configures and builds build/soak (KY_SANITIZE=address, unity, Debug with -O1 so that the games
# on the large scenario run within the hour, assertions kept) when needed, with the targets ServerSoak
# and BuildSampleData only; SOAK_BIN=<folder of the programs> runs programs already built instead.
# SOAK_JOBS (2) is both the build's job count and the number of soak processes, each playing its own
# run of consecutive seeds; their outputs follow one another in seed order, then the total.
# SOAK_TURNS, SOAK_STEP_BOUND and SOAK_STEPS_PER_STACK change the turns per game (8; 80 with --four),
# the step bound and the steps per stack.
set -euo pipefail
cd "$(dirname "$0")/.."
four=()
if [ "${1:-}" = "--four" ]; then
    four=(--four)
    shift
fi
games=${1:-100}
seed=${2:-1}
bin=${SOAK_BIN:-}
if [ -z "$bin" ]; then
    if [ ! -f build/soak/build.ninja ]; then
        cmake -S . -B build/soak -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
            -DKY_SANITIZE=address -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16 >/dev/null
    fi
    cmake --build build/soak -j "${SOAK_JOBS:-2}" --target ServerSoak BuildSampleData >/dev/null
    bin=build/soak/bin
fi
game=$(mktemp -d)
trap 'rm -rf "$game"' EXIT
# The four-player sample comes with every game folder; the large scenario only with --large.
if [ ${#four[@]} -eq 0 ]; then
    "$bin/BuildSampleData" --large "$game/folder" >/dev/null
else
    "$bin/BuildSampleData" "$game/folder" >/dev/null
fi
# A fault report ends the run with a failure.
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}
export KY_HEADLESS=1
jobs=${SOAK_JOBS:-2}
[ "$jobs" -ge 1 ] || jobs=1
[ "$jobs" -le "$games" ] || jobs=$games
pids=()
first=$seed
for ((i = 0; i < jobs; i++)); do
    count=$(( games / jobs + (i < games % jobs ? 1 : 0) ))
    # Each process saves into a game folder of its own.
    cp -r "$game/folder" "$game/folder$i"
    turns=()
    if [ -n "${SOAK_TURNS:-}" ] || [ ${#four[@]} -eq 0 ]; then turns=(--turns "${SOAK_TURNS:-8}"); fi
    "$bin/ServerSoak" "$game/folder$i" "${four[@]}" --games "$count" --first-seed "$first" "${turns[@]}" \
        --step-bound "${SOAK_STEP_BOUND:-1000}" --steps-per-stack "${SOAK_STEPS_PER_STACK:-50}" \
        >"$game/soak$i.txt" 2>&1 &
    pids+=($!)
    first=$(( first + count ))
done
status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
failed=0
for ((i = 0; i < jobs; i++)); do
    cat "$game/soak$i.txt"
    f=$(sed -n 's/^soak: [0-9]* games, \([0-9]*\) failed$/\1/p' "$game/soak$i.txt")
    # A process that ended without its total (a fault report) failed all the same.
    [ -n "$f" ] || { f=1; status=1; }
    failed=$(( failed + f ))
done
echo "== soak total: $games games${four:+ of four computer players on S004SC0000} from seed $seed, $failed failed"
exit $status
