#pragma once
// Rods: a rod planter plants one and turns the land around it to its owner's terrain; a stack breaks
// another player's rod.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "Server/IEventEffect.h"

class CEffectDropRod : public CEventEffectBase {
public:
    CEffectDropRod(const CNorvastID& stack, const CKyPoint& cell) : m_stack(stack), m_cell(cell) {}
    // False, changing nothing, when the planting check refuses.
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

private:
    CNorvastID m_stack;
    CKyPoint m_cell;
};

class CEffectBreakRod : public CEventEffectBase {
public:
    CEffectBreakRod(const CNorvastID& stack, const CNorvastID& rod) : m_stack(stack), m_rod(rod) {}
    // The turn summary records only a rod that was broken.
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

private:
    CNorvastID m_stack;
    CNorvastID m_rod;
};
