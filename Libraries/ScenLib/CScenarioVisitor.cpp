#include "ScenLib/CScenarioVisitor.h"

CScenarioVisitor::~CScenarioVisitor() = default;

bool ApplyScenarioVisitor(CScenarioVisitor& visitor, int mode) {
    if (!visitor.CanApply()) return false;
    if (mode == kVisitorCheck) return true;
    if (mode == kVisitorApply) return visitor.Apply();
    return false;
}
