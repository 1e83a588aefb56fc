#pragma once
// The visitor of scenario events, with its wrapper.
#include "GlobalData/CNorvastID.h"
#include "ScenLib/CScenarioVisitor.h"

// Enables or disables an event.
class CVisitorEnableEvent : public CScenarioVisitor {
public:
    CVisitorEnableEvent(const CNorvastID& event, bool enable, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_event(event), m_enable(enable) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_event;
    bool m_enable;
};

bool VisitorEnableEvent(const CNorvastID& event, bool enable, INorvastObjectMap* map, int mode);
