#pragma once
// The builder of each chain action: one row per action, which passes the action's arguments on to
// its builder. An action without a row builds nothing.
#include "Server/ServerActionRows.h"
#include "Server/ServerActionSeams.h"

class EffectList;
class INorvastObjectMap;

// Reads the map, appends the action's effects and answers whether the action goes ahead.
using DiplomacyBuilder = bool (*)(const INorvastObjectMap& map, EffectList& effects,
                                  const ServerActionArgs& args);

struct DiplomacyBuilderRow {
    ServerActionId action;
    DiplomacyBuilder build;
};

// The builder of the action; null when it has no row.
DiplomacyBuilder FindDiplomacyBuilder(ServerActionId action);
