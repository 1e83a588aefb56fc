#pragma once
// Treasure bags on the map: a stack drops items into a bag beside it, or picks a bag up.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "Server/IEventEffect.h"

class CEffectDropBag : public CEventEffectBase {
public:
    CEffectDropBag(const CNorvastID& stack, const CKyPoint& cell) : m_stack(stack), m_cell(cell) {}
    // Opens the bag on the cell (a new one, or the one lying there) for the stack's owner; a drop
    // the rules refuse opens nothing and the players get a refresh. The items reach the bag through
    // the owner's item exchanges.
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

private:
    CNorvastID m_stack;
    CKyPoint m_cell;
};

class CEffectTakeBag : public CEventEffectBase {
public:
    CEffectTakeBag(const CNorvastID& stack, const CNorvastID& bag) : m_stack(stack), m_bag(bag) {}
    // A pick-up the rules refuse announces nothing: the players get a refresh.
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

private:
    CNorvastID m_stack;
    CNorvastID m_bag;
};
