#!/bin/sh
# Runs RunServer --story on a fresh sample game folder and checks that the scripted single-player game
# told one line per turn of the human up to turn 20 with every column: the thief's look into the
# Sunken Vault on turn 1, the heretic's attacks on stacks and towns told on turns 2 to 10 and 20 (his
# stacks leave his towns and walk into the human's) and his summoned stack's on turns 3 to 6, the
# company's walk out of the capital and its automatic battle against the Vault's guards and its loot on
# turn 3, the heretic's looting of the chapel's ruin on turn 14, the landslide that comes every tenth
# turn
# among the events (the human's on his turn 10 and 20 lines, the heretic's on the line after his turn
# 10); that nothing else happened, that no winner was found, and that the output stays under 30 lines.
#   RunServerStoryCheck.sh <BuildSampleData> <RunServer>
set -eu
game=$(mktemp -d)
trap 'rm -rf "$game"' EXIT
"$1" "$game" >/dev/null
out=$("$2" "$game" --story) || { echo "$out"; echo "RunServer --story failed"; exit 1; }
[ "$(printf '%s\n' "$out" | grep -c '^  turn ')" -eq 20 ] || { echo "$out"; echo "20 turns"; exit 1; }
quiet="battles: -  loot: -  thieves: -  spells: -"
for line in \
    "  turn  1  S001PL0001  events: -  battles: -  loot: -  thieves: S001KC0018 L_SPY_RUIN S001RU0002 succeeded  spells: -" \
    "  turn  2  S001PL0001  events: -  battles: S001KC0012 vs S001KC000c won by S001KC0012 round 4; S001KC0001 vs S001FT0004 won by S001KC0001 round 3; S001KC000e vs S001KC0018 won by S001KC000e round 3  loot: -  thieves: -  spells: -" \
    "  turn  3  S001PL0001  events: -  battles: S001KC0013 vs S001KC0008 won by S001KC0013 round 3; S001KC0000 vs S001RU0002 won by S001KC0000 round 3  loot: S001RU0002 by S001PL0001 G0150:R0000:Y0000:E0000:W0000  thieves: -  spells: -" \
    "  turn  4  S001PL0001  events: -  battles: S001KC0013 vs S001KC0009 won by S001KC0013 round 4; S001KC0001 vs S001FT0003 won by S001KC0001 round 4  loot: -  thieves: -  spells: -" \
    "  turn  5  S001PL0001  events: -  battles: S001KC0013 vs S001KC0015 won by S001KC0013 round 3; S001KC0001 vs S001KC0002 won by S001KC0001 round 4  loot: -  thieves: -  spells: -" \
    "  turn  6  S001PL0001  events: -  battles: S001KC0013 vs S001KC0007 won by S001KC0013 round 3; S001KC000e vs S001KC0017 won by S001KC000e round 3  loot: -  thieves: -  spells: -" \
    "  turn  8  S001PL0001  events: -  battles: S001KC000e vs S001KC0016 won by S001KC000e round 2  loot: -  thieves: -  spells: -" \
    "  turn 10  S001PL0001  events: The landslide (S001PL0001)  battles: S001KC0011 vs S001KC0019 won by S001KC0011 round 2  loot: -  thieves: -  spells: -" \
    "  turn 11  S001PL0001  events: The landslide (S001PL0002)  $quiet" \
    "  turn 14  S001PL0001  events: The chapel's relic (S001PL0002), The chapel's relic (S001PL0002)  battles: S001KC000e vs S001RU0000 won by S001KC000e round 3  loot: S001RU0000 by S001PL0002 G0250:R0000:Y0000:E0000:W0000  thieves: -  spells: -" \
    "  turn 20  S001PL0001  events: The landslide (S001PL0001)  battles: S001KC000e vs S001KC0000 won by S001KC000e round 6  loot: -  thieves: -  spells: -" \
    "  no winner: the scenario did not end by turn 20"; do
    printf '%s\n' "$out" | grep -qxF -- "$line" || { echo "$out"; echo "missing: $line"; exit 1; }
done
[ "$(printf '%s\n' "$out" | grep -c "events: -  $quiet\$")" -eq 9 ] || { echo "$out"; echo "9 quiet turns"; exit 1; }
[ "$(printf '%s\n' "$out" | wc -l)" -lt 30 ] || { echo "$out"; echo "30 lines or more"; exit 1; }
