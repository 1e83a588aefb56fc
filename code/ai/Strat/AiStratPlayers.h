#pragma once
// Which goals a player has: none for the neutral player; for a race's player the eight goals in
// their run order, and at each turn's start the reorder of its unvisited fortifications' garrisons.
#include "ai/Strat/IAiStratAction.h"
#include "GlobalData/CNorvastID.h"

#include <memory>
#include <vector>

class IAiServerActions;
class INorvastObjectMap;

class IAiStratPlayer {
public:
    virtual ~IAiStratPlayer() = default;
    virtual void BuildLists(AiStratLists& lists, const INorvastObjectMap* map, const CNorvastID& player) = 0;
    virtual void BeginTurn(const INorvastObjectMap* map, IAiServerActions& actions,
                           const CNorvastID& player) = 0;
};

class CAiStratPlayerNeutral : public IAiStratPlayer {
public:
    void BuildLists(AiStratLists&, const INorvastObjectMap*, const CNorvastID&) override {}
    void BeginTurn(const INorvastObjectMap*, IAiServerActions&, const CNorvastID&) override {}
};

class CAiStratPlayerRace : public IAiStratPlayer {
public:
    // Nothing for a captured player, nor for one whose attitude category has no record.
    void BuildLists(AiStratLists& lists, const INorvastObjectMap* map, const CNorvastID& player) override;
    void BeginTurn(const INorvastObjectMap* map, IAiServerActions& actions,
                   const CNorvastID& player) override;
};

// The neutral or the race's player, as the player is.
std::unique_ptr<IAiStratPlayer> MakeAiStratPlayer(const INorvastObjectMap* map, const CNorvastID& player);
