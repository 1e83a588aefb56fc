#pragma once
// A thief's stack reached a target: the choice of the actions offered opens on its owner's client.
#include "GlobalData/LEnumerations.h"
#include "KyBase/KySet.h"
#include "Server/IEventEffect.h"

class CEffectNobleChoose : public CEventEffectBase {
public:
    using Actions = KySet<LNobleActionCat>;
    CEffectNobleChoose(const CNorvastID& thief, const CNorvastID& target, const Actions& actions)
        : m_thief(thief), m_target(target), m_actions(actions) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

    const CNorvastID& GetThief() const { return m_thief; }
    const CNorvastID& GetTarget() const { return m_target; }
    const Actions& GetActions() const { return m_actions; }

private:
    CNorvastID m_thief;
    CNorvastID m_target;
    Actions m_actions;
};
