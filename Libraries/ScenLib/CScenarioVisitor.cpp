/*
 * Checks a visitor before running it, and counts the change on its map only after Apply has
 * succeeded.
 */
#include "ScenLib/CScenarioVisitor.h"

#include "ScenLib/Common/INorvastObjectMap.h"

CScenarioVisitor::~CScenarioVisitor() = default;

bool ApplyScenarioVisitor(CScenarioVisitor& visitor, int mode) {
    if (!visitor.CanApply()) return false;
    if (mode == kVisitorCheck) return true;
    if (mode != kVisitorApply || !visitor.Apply()) return false;
    if (INorvastObjectMap* map = visitor.GetObjectMapForChange()) map->CountAppliedChange();
    return true;
}
