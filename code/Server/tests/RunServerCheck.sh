#!/bin/sh
# Runs RunServer --lobby on a fresh sample game folder, as the README's run command does, and checks
# that both lobbies went through (the loop-back one and the one over TCP with the guest in a second
# process), that each fixed the turn order the host's race leads, and that the output stays short.
#   RunServerCheck.sh <BuildSampleData> <RunServer>
set -eu
game=$(mktemp -d)
trap 'rm -rf "$game"' EXIT
"$1" "$game" >/dev/null
out=$("$2" "$game" --lobby) || { echo "$out"; echo "RunServer failed"; exit 1; }
for line in \
    "== loop-back: host and guest in this process" \
    "== TCP on 127.0.0.1: the host's client in this process, the guest in a second one" \
    "  host  race   CConnectMsg>2, CPlayerListMsg>2, CMenusAnsRaceMsg>2" \
    "  guest race   CConnectMsg>3, CPlayerListMsg>3, CMenusAnsRaceMsg>3"; do
    printf '%s\n' "$out" | grep -qxF -- "$line" || { echo "$out"; echo "missing: $line"; exit 1; }
done
[ "$(printf '%s\n' "$out" | grep -cxF '  turn order: L_HUMAN, L_HERETIC, L_NEUTRAL')" -eq 2 ] || { echo "$out"; echo "turn order"; exit 1; }
[ "$(printf '%s\n' "$out" | grep -c 'CStartScenarioMsg')" -eq 4 ] || { echo "$out"; echo "starts"; exit 1; }
[ "$(printf '%s\n' "$out" | wc -l)" -lt 40 ] || { echo "$out"; echo "40 lines or more"; exit 1; }
