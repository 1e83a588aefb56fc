#!/bin/sh
# Runs RunServer --game on a fresh sample game folder, as the README's run command does, and checks
# that the headless game reached turn 20 with one line per turn of the human, the copy always equal
# to the model, and that the output stays under 30 lines.
#   RunServerGameCheck.sh <BuildSampleData> <RunServer>
set -eu
game=$(mktemp -d)
trap 'rm -rf "$game"' EXIT
"$1" "$game" >/dev/null
out=$("$2" "$game" --game) || { echo "$out"; echo "RunServer --game failed"; exit 1; }
[ "$(printf '%s\n' "$out" | grep -c '^  turn ')" -eq 20 ] || { echo "$out"; echo "20 turns"; exit 1; }
printf '%s\n' "$out" | grep -q '^  turn 20  S001PL0001  requests 1 ' || { echo "$out"; echo "turn 20"; exit 1; }
printf '%s\n' "$out" | grep -qxF "  the client's copy equalled the server's model at each turn" ||
    { echo "$out"; echo "copy"; exit 1; }
[ "$(printf '%s\n' "$out" | wc -l)" -lt 30 ] || { echo "$out"; echo "30 lines or more"; exit 1; }
