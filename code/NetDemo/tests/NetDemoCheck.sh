#!/bin/sh
# Runs the network demonstration on a fresh sample game folder, as the README's run command does,
# and checks that every part went through: the loop-back exchange, every command and request across
# the loop-back transport (with the server's check of a request for both sample players), and the
# host and client processes. How many commands and requests must cross comes from the protocol's
# table (NetDemo --table).
#   NetDemoCheck.sh <BuildSampleData> <NetDemo>
set -eu
game=$(mktemp -d)
trap 'rm -rf "$game"' EXIT
"$1" "$game" >/dev/null
crossed=$("$2" --table | sed -n 's/^protocol table: \([0-9]*\) commands, \([0-9]*\) requests, .*/messages: \1 commands and \2 requests crossed the loop-back exchange/p')
[ -n "$crossed" ] || { echo "no counts from NetDemo --table"; exit 1; }
out=$("$2" "$game") || { echo "$out"; echo "NetDemo failed"; exit 1; }
for line in \
    "server: .?AVCCmdUpdateObjMsg@@ to all, sequence number 1" \
    "client Bren: .?AVCCmdUpdateObjMsg@@ from 1, sequence number 2" \
    "  all                           279        279        279" \
    "client Alda: session lost (player 1 destroyed)" \
    "client Bren: session lost (player 1 destroyed)" \
    "  .?AVCCmdMoveStackMsg@@               105 bytes" \
    "  .?AVCStackMoveMsg@@                   92 bytes  human  0 ok                          heretic  2 not the player's stack" \
    "  .?AVCStackBattleActionMsg@@         1512 bytes  human  0 ok                          heretic 11 not the player's side" \
    "$crossed" \
    "client: join with a wrong password refused" \
    "client: .?AVCRefreshInfo@@ from 1, scenario S001SC0000, 279 objects" \
    "client:  all                           279" \
    "client: session lost (player 1 destroyed)"; do
    printf '%s\n' "$out" | grep -qxF -- "$line" || { echo "$out"; echo "missing: $line"; exit 1; }
done
