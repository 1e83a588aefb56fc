#!/bin/sh
# Runs RunServer --campaign on a fresh sample game folder and checks that the campaign save of quest 3
# lists the running game and quests 4 and 5, that quest 4 opened with the carried leader and the two
# items in the capital, and that the output stays under 8 lines. The game folder is given relative to
# the working folder, as the run command gives it.
#   RunServerCampaignCheck.sh <BuildSampleData> <RunServer>
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run"
"$1" "$work/run/game" >/dev/null
out=$(cd "$work" && "$2" run/game --campaign) || { echo "$out"; echo "RunServer --campaign failed"; exit 1; }
for line in \
    "== campaign: Campaign/Sample.csg, quest 3 of 5" \
    "  campaign save SaveGame/CampaignRun.csg written: yes" \
    "  members: K2CC_Current.sg, Quest4.sg, Quest5.sg (save flag 1)" \
    "  next quest opened: S104SC0000 (quest 4 of 5)" \
    "  capital stack leader: Veteran, XP 7, 6 battles, full movement: yes"; do
    printf '%s\n' "$out" | grep -qxF -- "$line" || { echo "$out"; echo "missing: $line"; exit 1; }
done
printf '%s\n' "$out" | grep -q '^  capital items: .*G000IG0005.*G000IG0001' || { echo "$out"; echo "items"; exit 1; }
[ "$(printf '%s\n' "$out" | wc -l)" -lt 8 ] || { echo "$out"; echo "8 lines or more"; exit 1; }
