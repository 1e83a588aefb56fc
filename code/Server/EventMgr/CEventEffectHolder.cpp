/*
 * Forwards each operation to the held effect, or gives a neutral answer when there is none.
 */
#include "Server/EventMgr/CEventEffectHolder.h"

// An empty holder answers true, so a place that was never filled does not read as a failed effect.
bool CEventEffectHolder::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) {
    return m_effect ? m_effect->Apply(map, sender, triggers) : true;
}

bool CEventEffectHolder::AfterApply(INorvastObjectMap& map, INorMsgSender& sender, bool stopped) {
    return m_effect ? m_effect->AfterApply(map, sender, stopped) : true;
}

bool CEventEffectHolder::InterruptsMove() const {
    return m_effect && m_effect->InterruptsMove();
}

bool CEventEffectHolder::StopsEvents() const {
    return m_effect && m_effect->StopsEvents();
}
