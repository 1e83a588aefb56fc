/*
 * Changes single fields of the scenario information through visitors. Each wrapper passes its
 * arguments to RunScenarioVisitor, which is given the visitor class to use. CanApply judges at
 * most the value and never looks at the map; Apply fetches the information for change, and its
 * setter has the last word.
 */
#include "ScenLib/InfoVisitors.h"

#include "ScenLib/CScenarioInfo.h"

bool CVisitorInfoObjective::CanApply() const {
    return m_text.length() <= kMaxText;
}

bool CVisitorInfoObjective::Apply() {
    CScenarioInfo* info = GetScenarioInfoForChange(m_map);
    // The constructor keeps a null text as an empty one, which passes the length check; m_null
    // lets the setter still receive null.
    return info && info->SetBriefing(*this, m_null ? nullptr : m_text.c_str());
}

bool CVisitorInfoCurrentTurn::CanApply() const {
    // Only the range is checked here, so a passed check does not promise that Apply succeeds.
    return TurnValue::IsValidTurnValue(m_turn);
}

bool CVisitorInfoCurrentTurn::Apply() {
    CScenarioInfo* info = GetScenarioInfoForChange(m_map);
    return info && info->SetCurrentTurn(*this, m_turn);
}

bool CVisitorInfoCampaign::Apply() {
    CScenarioInfo* info = GetScenarioInfoForChange(m_map);
    return info && info->SetCampaign(*this, m_campaign);
}

bool CVisitorInfoDifficulty::Apply() {
    CScenarioInfo* info = GetScenarioInfoForChange(m_map);
    return info && info->SetDifficulty(*this, m_difficulty);
}

bool cvsgm::Apply() {
    CScenarioInfo* info = GetScenarioInfoForChange(m_map);
    return info && info->SetFlagO(*this, m_value);
}

bool VisitorInfoObjective(const char* text, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorInfoObjective>(map, mode, text);
}

bool VisitorInfoCurrentTurn(int32_t turn, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorInfoCurrentTurn>(map, mode, turn);
}

bool VisitorInfoCampaign(const CNorvastID& campaign, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorInfoCampaign>(map, mode, campaign);
}

bool VisitorInfoDifficulty(const LDifficultyLevel& difficulty, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorInfoDifficulty>(map, mode, difficulty);
}

bool Visitor_cvsgm(bool value, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<cvsgm>(map, mode, value);
}
