/*
 * Applies bonuses to the host's action map and then sends one refresh. Experience records are
 * worked through one by one, a unit's growth following directly on its own experience. What the
 * single changes answer does not alter the result.
 */
#include "Server/AiBonusActions.h"

#include "GlobalData/IUsUnit.h"
#include "Rules/ExperienceRules.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "Server/INorMsgSender.h"

bool AiBonusActions::UnitExperience(const KyVector<ServerXpBonus>& bonuses) {
    INorvastObjectMap* map = &m_host.GetActionMap();
    const CScenarioInfo* info = GetScenarioInfo(map);
    for (const ServerXpBonus& bonus : bonuses) {
        if (bonus.amount <= 0) continue;
        ApplyAiCheatUnitXP(map, bonus.unit, bonus.amount);
        // Asked only after the experience is in, since that may be what makes the unit ready.
        const IUsUnit* upgrade = GetReadyUpgrade(map, bonus.unit);
        const CNorUnit* unit = GetUnit(map, bonus.unit);
        if (!upgrade || !unit) continue;
        const IUsSoldier* soldier = QueryIUsSoldier(unit->GetType());
        // The limit is held against the present type: with a highest level of 3, a level 3 leader
        // still grows and a level 4 leader does not.
        const bool leaderTooHigh = QueryIUsStackLeader(unit->GetType()) && soldier && info &&
                                   soldier->GetLevel() > info->GetMaxLeader();
        if (!leaderTooHigh) VisitorUpgradeUnit(bonus.unit, upgrade->GetId(), bonus.stack, map, kVisitorApply);
    }
    m_host.GetActionSender().SendRefresh();
    return true;
}

bool AiBonusActions::Resources(const CNorvastID& player, const CCurrency& bank) {
    VisitorChangePlayerBank(player, bank, &m_host.GetActionMap(), kVisitorApply);
    m_host.GetActionSender().SendRefresh();
    return true;
}
