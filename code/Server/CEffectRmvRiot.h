#pragma once
// A town's riot ends; the clients hear of it at the town's entrance cell. Stops the chain when the
// town cannot end its riot.
#include "GlobalData/CNorvastID.h"
#include "Server/IEventEffect.h"

class CEffectRmvRiot : public CEventEffectBase {
public:
    explicit CEffectRmvRiot(const CNorvastID& town) : m_town(town) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    const CNorvastID& GetTown() const { return m_town; }

private:
    CNorvastID m_town;
};
