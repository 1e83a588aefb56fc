#pragma once
// A list of stacks ordered by the strength of their unit groups, stronger first (equal strengths by
// the stack's identifier as an unsigned number, smaller first): a player's own stacks free for
// action, or the strongest stacks of every other player.
#include "GlobalData/CNorvastID.h"

#include <cstdint>
#include <vector>

class INorvastObjectMap;

class AiStackList {
public:
    // Empties the list, then: without `others`, the player's stacks whose effective order (the AI
    // order while the order is L_NORMAL, else the order) is L_NORMAL (mode 0) or L_ASSIST (mode 1),
    // stacks led by a summoned unit left out, the two strongest unless `keepAll`; with `others`, the
    // two strongest L_NORMAL stacks of every other player that is not neutral, all sorted again.
    void Rebuild(bool others, const INorvastObjectMap* map, const CNorvastID& player, bool keepAll,
                 int32_t mode);
    // Removes every occurrence of the stack.
    void Remove(const CNorvastID& stack);
    const std::vector<CNorvastID>& GetStacks() const { return m_stacks; }

private:
    std::vector<CNorvastID> m_stacks;
};

// A stack's strength as the lists weigh it: the sum over the living units of its group.
double AiStackStrength(const INorvastObjectMap* map, const CNorvastID& stack);
