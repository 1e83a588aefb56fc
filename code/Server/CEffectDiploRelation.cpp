/*
 * Writes two relation values for a pair of players, first the previous and then the current one,
 * and sends a refresh; when either player is missing it does neither.
 */
#include "Server/CEffectDiploRelation.h"

#include "GlobalData/CCurrency.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/DiplomacyVisitors.h"
#include "Server/INorMsgSender.h"

bool CEffectDiploRelation::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    if (!GetPlayer(&map, m_a) || !GetPlayer(&map, m_b)) return true;
    VisitorDiploPrevious(m_a, m_b, CPercent(m_previous), &map, kVisitorApply);
    VisitorDiploCurrent(m_a, m_b, CPercent(m_current), &map, kVisitorApply);
    sender.SendRefresh();
    return true;
}
