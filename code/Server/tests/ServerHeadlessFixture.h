#pragma once
// A whole game headless: one scripted human who ends each turn at once, every other seat a computer
// player, until game turn 20. At each of the human's turns the client's copy equals the model; every
// computer turn ends with exactly one "EndTurn".
#include "ServerTestKit.h"

// Plays the game on a started rig and checks it; fails the test at the first fault.
void ServerHeadlessPlay(ServerRig& rig);
