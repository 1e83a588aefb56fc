#pragma once
// A player builds in his capital when the building rule allows it; a free building costs nothing.
#include "GlobalData/CNorvastID.h"
#include "Server/IEventEffect.h"

class CEffectCapitalBuild : public CEventEffectBase {
public:
    CEffectCapitalBuild(const CNorvastID& player, const CNorvastID& building, bool free)
        : m_player(player), m_building(building), m_free(free) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

private:
    CNorvastID m_player;
    CNorvastID m_building;
    bool m_free;
};
