#!/bin/sh
# Runs RunServer --story on a fresh sample game folder and checks that the scripted single-player game
# told one line per turn of the human up to turn 20 with every column: the thief's look into the
# Sunken Vault on turn 1, the company's walk out of the capital and its automatic battle against the
# Vault's guards and its loot on turn 3, the heretic's summoned stack's attacks on turns 3 to 6, his
# stacks leaving his towns to attack the human's, his looting of the chapel's ruin in the second ten
# turns, the landslide that comes every tenth turn among the events (the human's on his turn 10 and 20
# lines, the heretic's on the line after his turn 10); that no winner was found, and that the output
# stays under 30 lines.
#   RunServerStoryCheck.sh <BuildSampleData> <RunServer>
set -eu
game=$(mktemp -d)
trap 'rm -rf "$game"' EXIT
"$1" "$game" >/dev/null
out=$("$2" "$game" --story) || { echo "$out"; echo "RunServer --story failed"; exit 1; }
[ "$(printf '%s\n' "$out" | grep -c '^  turn ')" -eq 20 ] || { echo "$out"; echo "20 turns"; exit 1; }
has() { printf '%s\n' "$out" | grep -q -- "$1" || { echo "$out"; echo "missing: $1"; exit 1; }; }
# The human's own part is told whole; the heretic's attacks come as his computer player meets the
# human's moves, which may shift by a turn with the threads' timing, so only what he does is checked.
printf '%s\n' "$out" | grep -qxF -- "  turn  1  S001PL0001  events: -  battles: -  loot: -  thieves: S001KC0018 L_SPY_RUIN S001RU0002 succeeded  spells: -" ||
    { echo "$out"; echo "the thief's look into the Vault on turn 1"; exit 1; }
has '^  turn  3  S001PL0001  .*S001KC0000 vs S001RU0002 won by S001KC0000 round [0-9]*  loot: S001RU0002 by S001PL0001 G0150:R0000:Y0000:E0000:W0000  '
for turn in 3 4 5 6; do has "^  turn  $turn  S001PL0001  .*battles: .*S001KC0013 vs S001KC00[0-9a-f]* won by "; done
has '^  turn  [2-9]  S001PL0001  .*battles: .*S001KC00[0-9a-f]* vs S001FT00[0-9a-f]* won by '
has '^  turn 10  S001PL0001  events: The landslide (S001PL0001)  '
has '^  turn 11  S001PL0001  events: The landslide (S001PL0002)  '
has '^  turn 20  S001PL0001  events: The landslide (S001PL0001)  '
has "^  turn 1[0-9]  S001PL0001  events: The chapel's relic (S001PL0002).*loot: S001RU0000 by S001PL0002 G0250:R0000:Y0000:E0000:W0000  "
printf '%s\n' "$out" | grep -qxF "  no winner: the scenario did not end by turn 20" || { echo "$out"; echo "no winner line"; exit 1; }
[ "$(printf '%s\n' "$out" | wc -l)" -lt 30 ] || { echo "$out"; echo "30 lines or more"; exit 1; }
