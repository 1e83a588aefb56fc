#pragma once
// The steps of a thief's action once its owner has chosen: the result the owner is told, the cancel
// that closes the choice, and what the actions change: an item taken from its holder, a good taken
// from a merchant or a mage tower, and a town set rioting.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "Server/IEventEffect.h"

#include <cstdint>

// The action's outcome: its owner hears of it; a success against a stack or a fortification worsens
// the relation with the target's owner.
class CEffectNobleAction : public CEventEffectBase {
public:
    CEffectNobleAction(const CNorvastID& thief, const CNorvastID& target, const CNorvastID& resultId,
                       int32_t resultValue, const LNobleActionCat& category, bool success)
        : m_thief(thief), m_target(target), m_resultId(resultId), m_resultValue(resultValue),
          m_category(category), m_success(success) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

    const CNorvastID& GetThief() const { return m_thief; }
    const CNorvastID& GetTarget() const { return m_target; }
    const CNorvastID& GetResultId() const { return m_resultId; }
    int32_t GetResultValue() const { return m_resultValue; }
    const LNobleActionCat& GetCategory() const { return m_category; }
    bool IsSuccess() const { return m_success; }

private:
    CNorvastID m_thief;
    CNorvastID m_target;
    CNorvastID m_resultId;
    int32_t m_resultValue;
    LNobleActionCat m_category;
    bool m_success;
};

// Closes the choice on the clients.
class CEffectNobleActionCancel : public CEventEffectBase {
public:
    explicit CEffectNobleActionCancel(const CNorvastID& thief) : m_thief(thief) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    const CNorvastID& GetThief() const { return m_thief; }

private:
    CNorvastID m_thief;
};

// An item passes from one holder to another, unequipped first.
class CEffectExchange : public CEventEffectBase {
public:
    CEffectExchange(const CNorvastID& from, const CNorvastID& to, const CNorvastID& item)
        : m_from(from), m_to(to), m_item(item) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    const CNorvastID& GetFrom() const { return m_from; }
    const CNorvastID& GetTo() const { return m_to; }
    const CNorvastID& GetItem() const { return m_item; }

private:
    CNorvastID m_from;
    CNorvastID m_to;
    CNorvastID m_item;
};

// A spell taken from a mage tower's stock. False, changing and sending nothing, when the tower does
// not offer the spell, so that no step after it hands out a spell nobody held.
class CEffectStealMage : public CEventEffectBase {
public:
    CEffectStealMage(const CNorvastID& thief, const CNorvastID& site, const CNorvastID& spell)
        : m_thief(thief), m_site(site), m_spell(spell) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    const CNorvastID& GetThief() const { return m_thief; }
    const CNorvastID& GetSite() const { return m_site; }
    const CNorvastID& GetSpell() const { return m_spell; }

private:
    CNorvastID m_thief;
    CNorvastID m_site;
    CNorvastID m_spell;
};

// An item type taken from a merchant's goods; false, as above, when the merchant lacks it.
class CEffectStealMerchant : public CEventEffectBase {
public:
    CEffectStealMerchant(const CNorvastID& thief, const CNorvastID& site, const CNorvastID& itemType)
        : m_thief(thief), m_site(site), m_itemType(itemType) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    const CNorvastID& GetThief() const { return m_thief; }
    const CNorvastID& GetSite() const { return m_site; }
    const CNorvastID& GetItemType() const { return m_itemType; }

private:
    CNorvastID m_thief;
    CNorvastID m_site;
    CNorvastID m_itemType;
};

// A town riots until the given turn; false when the town refuses.
class CEffectRiot : public CEventEffectBase {
public:
    CEffectRiot(const CNorvastID& town, int32_t lastTurn) : m_town(town), m_lastTurn(lastTurn) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    const CNorvastID& GetTown() const { return m_town; }
    int32_t GetLastTurn() const { return m_lastTurn; }

private:
    CNorvastID m_town;
    int32_t m_lastTurn;
};
