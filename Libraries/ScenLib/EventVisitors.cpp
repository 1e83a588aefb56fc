/*
 * Looks the event up twice: the check only reads it, while Apply fetches it for change and fails
 * when there is none.
 */
#include "ScenLib/EventVisitors.h"

#include "ScenLib/CNorEvent.h"

bool CVisitorEnableEvent::CanApply() const {
    return GetEvent(m_map, m_event) != nullptr;
}

bool CVisitorEnableEvent::Apply() {
    CNorEvent* event = GetEventForChange(m_map, m_event);
    return event && event->SetEnabled(*this, m_enable);
}

bool VisitorEnableEvent(const CNorvastID& event, bool enable, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorEnableEvent>(map, mode, event, enable);
}
