#pragma once
// The builders of the move actions, one row per action: "StackMove" and "LeaderDropRod" pass their
// arguments on to the move builders, and "EndBattle", whose removals and captures read the same
// context, to the battle's end. An action without a row is not a move.
#include "Server/EventMgr/StackMoveBuilders.h"
#include "Server/ServerActionRows.h"
#include "Server/ServerActionSeams.h"

class EffectList;

// Appends the action's effects and answers whether the action goes ahead.
using MoveActionBuilder = bool (*)(MoveBuildContext& context, EffectList& effects,
                                   const ServerActionArgs& args);

struct MoveActionBuilderRow {
    ServerActionId action;
    MoveActionBuilder build;
};

// The builder of the action; null when it is not a move.
MoveActionBuilder FindMoveActionBuilder(ServerActionId action);
