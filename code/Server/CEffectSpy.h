#pragma once
// One player starts spying on another (allies do so at a turn start), or his spy is discovered and
// removed, which both hear of.
#include "GlobalData/CNorvastID.h"
#include "Server/IEventEffect.h"

class CEffectSpy : public CEventEffectBase {
public:
    CEffectSpy(const CNorvastID& spying, const CNorvastID& spied, bool add)
        : m_spying(spying), m_spied(spied), m_add(add) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    const CNorvastID& GetSpying() const { return m_spying; }
    const CNorvastID& GetSpied() const { return m_spied; }
    bool IsAdd() const { return m_add; }

private:
    CNorvastID m_spying;
    CNorvastID m_spied;
    bool m_add;
};
