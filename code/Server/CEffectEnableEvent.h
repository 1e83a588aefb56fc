#pragma once
// An event is switched on or off: by an effect of another event, or when a single-occurrence event
// fires. The clients learn of it through the refresh that follows.
#include "Server/IEventEffect.h"

#include "GlobalData/CNorvastID.h"

class CEffectEnableEvent : public CEventEffectBase {
public:
    // `interruptsMove` is what InterruptsMove answers: the switch of a single-occurrence event that
    // fires on a move cell rides along with the move.
    CEffectEnableEvent(const CNorvastID& event, bool enable, bool interruptsMove)
        : m_event(event), m_enable(enable), m_interruptsMove(interruptsMove) {}
    // An event that no longer exists is left alone; the refresh goes out all the same.
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    bool InterruptsMove() const override { return m_interruptsMove; }

    const CNorvastID& GetEvent() const { return m_event; }
    bool GetEnable() const { return m_enable; }

private:
    CNorvastID m_event;
    bool m_enable;
    bool m_interruptsMove;
};
