#pragma once
// Items made for a stack or fortification, and items destroyed.
#include "GlobalData/CNorvastID.h"
#include "Server/IEventEffect.h"

class CEffectGiveItem : public CEventEffectBase {
public:
    CEffectGiveItem(const CNorvastID& owner, const CNorvastID& itemType)
        : m_owner(owner), m_itemType(itemType) {}
    // The owner's player hears of the item only when it was made.
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    const CNorvastID& GetOwner() const { return m_owner; }
    const CNorvastID& GetItemType() const { return m_itemType; }

private:
    CNorvastID m_owner;
    CNorvastID m_itemType;
};

class CEffectDestroyItem : public CEventEffectBase {
public:
    CEffectDestroyItem(const CNorvastID& owner, const CNorvastID& item) : m_owner(owner), m_item(item) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    const CNorvastID& GetOwner() const { return m_owner; }
    const CNorvastID& GetItem() const { return m_item; }

private:
    CNorvastID m_owner;
    CNorvastID m_item;
};
