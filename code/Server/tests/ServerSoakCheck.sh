#!/bin/sh
# The soak runner in short and RunServer's saved game, on a fresh sample game folder: one seed played
# twice prints the same lines and passes (no hang, no desync, the reload re-saving the same bytes); a
# step bound below a computer turn's steps is reported as a hang, and a bound that grows with the stacks
# the player owns lets the same turn pass; bad arguments are refused; the saved
# game prints one line per turn and "same bytes: yes" in under 22 lines.
#   ServerSoakCheck.sh <BuildSampleData> <ServerSoak> <RunServer>
set -eu
game=$(mktemp -d)
trap 'rm -rf "$game"' EXIT
"$1" "$game" >/dev/null

first=$("$2" "$game" --games 1 --first-seed 2 --turns 5) || { printf '%s\n' "$first"; echo "the soak failed"; exit 1; }
second=$("$2" "$game" --games 1 --first-seed 2 --turns 5) || { printf '%s\n' "$second"; echo "the soak failed"; exit 1; }
[ "$first" = "$second" ] || { printf '%s\n---\n%s\n' "$first" "$second"; echo "one seed printed other lines"; exit 1; }
printf '%s\n' "$first" | grep -q '^game seed 2  S001SC0000  5 turns  saved at turn 3 .*no crash, no hang, no desync$' ||
    { printf '%s\n' "$first"; echo "no verdict for seed 2"; exit 1; }
[ "$(printf '%s\n' "$first" | grep -c '^  turn ')" -eq 5 ] || { printf '%s\n' "$first"; echo "not 5 turns"; exit 1; }

if hung=$("$2" "$game" --games 1 --first-seed 4 --turns 5 --step-bound 2 --steps-per-stack 0); then
    printf '%s\n' "$hung"; echo "a step bound of 2 passed"; exit 1
fi
printf '%s\n' "$hung" |
    grep -q '^game seed 4 FAILED: hang: S001PL000[12] took more than 2 steps in one turn (2 and 0 for each of its [0-9]* stacks)$' ||
    { printf '%s\n' "$hung"; echo "the hang was not reported"; exit 1; }
scaled=$("$2" "$game" --games 1 --first-seed 4 --turns 5 --step-bound 2 --steps-per-stack 1000) ||
    { printf '%s\n' "$scaled"; echo "a bound of 1000 steps per stack did not pass"; exit 1; }

for args in "--turns 2" "--games 0" "--games x" "--first-seed -1" "--step-bound" "--steps-per-stack -1" "--colour 3"; do
    # shellcheck disable=SC2086
    if "$2" "$game" $args >/dev/null 2>&1; then echo "accepted: $args"; exit 1; fi
    # shellcheck disable=SC2086
    status=0; "$2" "$game" $args >/dev/null 2>&1 || status=$?
    [ "$status" -eq 2 ] || { echo "$args: status $status, 2 expected"; exit 1; }
done

saved=$("$3" "$game" --saved) || { printf '%s\n' "$saved"; echo "RunServer --saved failed"; exit 1; }
lines=$(printf '%s\n' "$saved" | wc -l)
[ "$lines" -lt 22 ] || { printf '%s\n' "$saved"; echo "$lines lines, fewer than 22 expected"; exit 1; }
[ "$(printf '%s\n' "$saved" | grep -c '^  turn .* S001PL0001  requests ')" -eq 10 ] ||
    { printf '%s\n' "$saved"; echo "not ten turns of the human"; exit 1; }
for line in "  saved at turn 5 as Headless.sg" "  reloaded and saved again: same bytes: yes"; do
    printf '%s\n' "$saved" | grep -qxF -- "$line" || { printf '%s\n' "$saved"; echo "missing: $line"; exit 1; }
done
