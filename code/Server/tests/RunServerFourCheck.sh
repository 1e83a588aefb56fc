#!/bin/sh
# Runs RunServer --four on a fresh sample game folder and checks that the four computer players' game
# reached turn 30 with a bank line per turn for each of the five players, the copy always equal to
# the model.
#   RunServerFourCheck.sh <BuildSampleData> <RunServer>
set -eu
game=$(mktemp -d)
trap 'rm -rf "$game"' EXIT
"$1" "$game" >/dev/null
out=$("$2" "$game" --four) || { echo "$out"; echo "RunServer --four failed"; exit 1; }
[ "$(printf '%s\n' "$out" | grep -c '^  turn .* bank ')" -eq 150 ] || { echo "$out"; echo "150 bank lines"; exit 1; }
for player in 1 2 3 4 5; do
    printf '%s\n' "$out" | grep -q "^  turn 30  S004PL000$player  .* bank G" || { echo "$out"; echo "turn 30 of $player"; exit 1; }
done
printf '%s\n' "$out" | grep -qxF "  the client's copy equalled the server's model at each turn" ||
    { echo "$out"; echo "copy"; exit 1; }
# The computer players act from their first full turn on: each playable race's line of turn 2 lists acts.
for player in 1 2 3 4; do
    printf '%s\n' "$out" | grep -q "^  turn  2  S004PL000$player  .* bank .*  acts " ||
        { echo "$out"; echo "acts of $player in turn 2"; exit 1; }
done
