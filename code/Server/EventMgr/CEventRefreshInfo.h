#pragma once
// A point in an effect chain at which the objects changed so far reach the clients: an empty
// object update, the refresh following it. A spell's outcome puts it between its steps.
#include "Server/IEventEffect.h"

class CEventRefreshInfo : public CEventEffectBase {
public:
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
};
