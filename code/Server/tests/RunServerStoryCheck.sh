#!/bin/sh
# Runs RunServer --story on a fresh sample game folder and checks that the scripted single-player game
# told one line per turn of the human up to turn 20, the landslide that comes every tenth turn among
# the events (the human's on his turn 10 and 20 lines, the heretic's on the line after his turn 10),
# that no winner was found, and that the output stays under 30 lines.
#   RunServerStoryCheck.sh <BuildSampleData> <RunServer>
set -eu
game=$(mktemp -d)
trap 'rm -rf "$game"' EXIT
"$1" "$game" >/dev/null
out=$("$2" "$game" --story) || { echo "$out"; echo "RunServer --story failed"; exit 1; }
[ "$(printf '%s\n' "$out" | grep -c '^  turn ')" -eq 20 ] || { echo "$out"; echo "20 turns"; exit 1; }
for line in \
    "  turn  9  S001PL0001  events  -" \
    "  turn 10  S001PL0001  events  The landslide (S001PL0001)" \
    "  turn 11  S001PL0001  events  The landslide (S001PL0002)" \
    "  turn 20  S001PL0001  events  The landslide (S001PL0001)" \
    "  no winner: the scenario did not end by turn 20"; do
    printf '%s\n' "$out" | grep -qxF -- "$line" || { echo "$out"; echo "missing: $line"; exit 1; }
done
[ "$(printf '%s\n' "$out" | grep -c 'events  -$')" -eq 17 ] || { echo "$out"; echo "17 turns without events"; exit 1; }
[ "$(printf '%s\n' "$out" | wc -l)" -lt 30 ] || { echo "$out"; echo "30 lines or more"; exit 1; }
