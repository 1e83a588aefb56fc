#pragma once
// A new game turn: the guards of every ruin heal.
#include "Server/IEventEffect.h"

class CEffectRegenRuins : public CEventEffectBase {
public:
    CEffectRegenRuins() = default;
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
};
