#pragma once
// A town grows one size for its owner when the growth rule allows it. The growth message goes out
// either way: it releases the client's pending request.
#include "GlobalData/CNorvastID.h"
#include "Server/IEventEffect.h"

class CEffectGrowCity : public CEventEffectBase {
public:
    explicit CEffectGrowCity(const CNorvastID& town) : m_town(town) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

private:
    CNorvastID m_town;
};
