#!/bin/sh
# Runs RunServer --four on a fresh sample game folder and checks that the four computer players' game
# went to its end (a race's win, or the long winter at turn 80) with a bank line per turn for each of
# the five players and a line of the stacks' deeds per turn after the first, with battles fought and a
# town taken, the operational and tactical layers' acts told, the copy always equal to the model; over
# the game the lines show thieves acting, sites bought from, mercenaries hired, ruins looted, bags taken,
# rods planted and broken, defenders posted, heal spells cast, attack spells and summons cast on threats
# and stacks of every order the sample gives acted for.
#   RunServerFourCheck.sh <BuildSampleData> <RunServer>
set -eu
game=$(mktemp -d)
trap 'rm -rf "$game"' EXIT
"$1" "$game" >/dev/null
# Seed 13's game is one a race wins by play; a change of the computer players may move it to the long
# winter, which the check accepts, so that it shows the game's end rather than one outcome.
out=$("$2" "$game" --four --seed 13) || { echo "$out"; echo "RunServer --four failed"; exit 1; }
turns=$(printf '%s\n' "$out" | grep -c '^  turn .* S004PL0005  .* bank ')
[ "$(printf '%s\n' "$out" | grep -c '^  turn .* bank ')" -eq $((turns * 5)) ] || { echo "$out"; echo "5 bank lines a turn"; exit 1; }
[ "$(printf '%s\n' "$out" | grep -c '^  turn [ 0-9]*  moves [0-9]*  battles: .*  captures: .*  stacks lost: .*  ruins looted: .*  bags taken: .*  rods broken: ')" -ge $((turns - 1)) ] ||
    { echo "$out"; echo "a line of deeds a turn"; exit 1; }
if printf '%s\n' "$out" | grep -q '^  won in turn [0-9]*: .* takes the crowns (S004PL000[1-4])$'; then
    [ "$turns" -le 80 ] || { echo "$out"; echo "past turn 80"; exit 1; }
    # The winner took the other three capitals by play, each told in the turn it fell.
    winner=$(printf '%s\n' "$out" | sed -n 's/^  won in turn [0-9]*: .* takes the crowns (\(S004PL000[1-4]\))$/\1/p')
    [ "$(printf '%s\n' "$out" | grep -o "the capital of S004PL000[1-4] by $winner" | sort -u | wc -l)" -eq 3 ] ||
        { echo "$out"; echo "the winner did not take three capitals"; exit 1; }
else
    printf '%s\n' "$out" | grep -qxF "  the long winter ended the game in turn 80: nobody won" || { echo "$out"; echo "no end line"; exit 1; }
    printf '%s\n' "$out" | grep -qxF "  event fired: The long winter (S004PL0005)" || { echo "$out"; echo "no long winter"; exit 1; }
    for player in 1 2 3 4 5; do
        printf '%s\n' "$out" | grep -q "^  turn 80  S004PL000$player  .* bank G" || { echo "$out"; echo "turn 80 of $player"; exit 1; }
    done
fi
printf '%s\n' "$out" | grep -q '^  turn .*  battles: .* won by ' || { echo "$out"; echo "no battle"; exit 1; }
printf '%s\n' "$out" | grep -q '^  turn .*  captures: S004FT[0-9a-f]* by S004PL000[1-4]' || { echo "$out"; echo "no capture"; exit 1; }
printf '%s\n' "$out" | grep -qxF "  the client's copy equalled the server's model at each turn" ||
    { echo "$out"; echo "copy"; exit 1; }
# The computer players act from their first full turn on: each playable race's line of turn 2 lists its
# strategic and tactical acts; the operational layer posts defenders.
for player in 1 2 3 4; do
    printf '%s\n' "$out" | grep -q "^  turn  2  S004PL000$player  .* bank .*  strategic: .*  tactical: .*move [1-9]" ||
        { echo "$out"; echo "acts of $player in turn 2"; exit 1; }
done
printf '%s\n' "$out" | grep -q '  operational: .*defender posted [1-9]' || { echo "$out"; echo "no defender posted"; exit 1; }
# Each kind of act, counted from the players' lines ("<act> <n>" summed over the game) or from the lines
# of deeds (turns naming a stack or ruin in their column).
acts() {
    printf '%s\n' "$out" | grep '^  turn .* S004PL000[1-4]  .* bank ' | grep -o "[:,] $1 [0-9]*" |
        awk '{ n += $NF } END { print n + 0 }'
}
deeds() {
    printf '%s\n' "$out" | grep -c "^  turn .*  $1: S004"
}
for act in "noble act" "item bought" "spell bought" "mercenary hired" "unit trained" "rod planted" \
    "defender posted" "heal spell" "spell on a threat" "summon on a threat"; do
    [ "$(acts "$act")" -ge 1 ] || { echo "$out"; echo "no $act"; exit 1; }
done
for deed in "ruins looted" "bags taken" "rods broken"; do
    [ "$(deeds "$deed")" -ge 1 ] || { echo "$out"; echo "no turn with $deed"; exit 1; }
done
for order in L_NORMAL L_STEAL L_DEFEND_CITY L_DEFEND_LOCATION L_MOVE_TO_LOCATION L_DEFEND_STACK L_ASSIST \
    L_BEZERK L_SECURE_CITY L_ATTACK_STACK L_ROAM L_STAND L_GUARD; do
    printf '%s\n' "$out" | grep -q "^  turn .*  orders acted on: \(.*, \)\?$order [1-9]" ||
        { echo "$out"; echo "no act for a stack under $order"; exit 1; }
done
