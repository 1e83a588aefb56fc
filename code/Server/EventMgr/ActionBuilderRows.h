#pragma once
// The builder of each chain action: one row per action, which passes the action's arguments on to
// its builder. An action without a row builds nothing.
#include "Server/ServerActionRows.h"
#include "Server/ServerActionSeams.h"

class EffectList;
class INorvastObjectMap;

// Reads the map, appends the action's effects and answers whether the action goes ahead.
using ActionBuilder = bool (*)(const INorvastObjectMap& map, EffectList& effects,
                               const ServerActionArgs& args);

struct ActionBuilderRow {
    ServerActionId action;
    ActionBuilder build;
};

// The builder of the action; null when it has no row.
ActionBuilder FindActionBuilder(ServerActionId action);
