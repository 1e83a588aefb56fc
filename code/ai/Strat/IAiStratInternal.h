#pragma once
// What the strategic layer gives its goal lists, evaluations and actions: the shared records, the
// budget, the server's actions, the player, chat and the free stacks.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"

class AiStackList;
class AiStratBudget;
class CAiBlockingStacks;
class IAiServerActions;

class IAiStratInternal {
public:
    virtual CAiBlockingStacks& GetBlockingStacks() = 0;
    virtual AiStratBudget& GetBudget() = 0;
    virtual IAiServerActions& GetServerActions() = 0;
    virtual const CNorvastID* GetPlayerId() const = 0;
    // A chat line of the category to the other player.
    virtual void Say(const CNorvastID& to, const LAiMsgCategory& category) = 0;
    virtual AiStackList& GetFreeStacks() = 0;
    // The game turn (the scenario's current turn).
    virtual int32_t GetTurn() const = 0;

protected:
    ~IAiStratInternal() = default;
};
