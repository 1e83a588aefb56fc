/*
 * Plants and breaks rods. Planting runs in two stages: the payment and the new rod form one change
 * that holds or fails as a whole, and the terrain is converted only once that has succeeded. Each
 * stage sends its own command. Breaking leaves the map change to the rod rules and then reports
 * the cell.
 */
#include "Server/CEffectRod.h"

#include "GlobalData/CCurrency.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "Protocol/CmdMapMsgs.h"
#include "Rules/RodRules.h"
#include "Rules/TerrainSpread.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/CTurnSummary.h"
#include "ScenLib/Common/CChangeBatch.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/RuinRodVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackVisitors.h"
#include "Server/INorMsgSender.h"

bool CEffectDropRod::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    const CNorStack* stack = GetStack(&map, m_stack);
    if (!stack) return true;
    // Zero means the planting is allowed; any other answer stops the chain before anything is
    // paid.
    if (CheckDropRod(&map, m_stack, m_cell, false) != 0) return false;
    const CNorvastID owner = stack->GetOwner();
    const CNorPlayer* player = GetPlayer(&map, owner);
    const CGlobalData* globals = GlobalDataGet();
    const GlobalVariables* variables = globals ? globals->GetGlobalVariables() : nullptr;
    if (!player || !variables) return false;
    const LTerrainCategory terrain = RaceToTerrainCategory(player->GetRaceCategory());
    CNorvastID rod;
    // The check passed, so every step succeeds; should one not, nothing of the planting stays.
    const bool planted = RunAsOneChange(&map, [&] {
        if (!VisitorChangeStackMoveAllowance(m_stack, stack->GetMove(), &map, kVisitorApply)) return false;
        CCurrency bank = player->GetBank();
        bank -= variables->RodCost();
        if (!VisitorChangePlayerBank(owner, bank, &map, kVisitorApply)) return false;
        if (!VisitorCreateRod(owner, m_cell, &map, kVisitorApply)) return false;
        const CNorvastPlan* plan = GetNorvastPlan(&map);
        // The visitor reports only success, so the new rod's id is looked up on the plan at its
        // cell. An empty id fails the whole change, which takes back the movement and the payment
        // too.
        rod = plan ? plan->GetObjectAt(m_cell, kIdTypeRod) : CNorvastID();
        return !rod.IsEmpty();
    });
    if (!planted) return false;
    CCmdDropRodMsg dropped;
    dropped.cell = m_cell;
    dropped.stack = m_stack;
    dropped.rod = rod;
    sender.SendCommand(dropped, true);
    // The rod's own cell turns first, then the land within the rod range. The cells collected from
    // the second step go out as one spread, with the rod's cell as centre.
    ConvertRodCell(&map, terrain, rod, nullptr);
    KyVector<CKyPoint> cells;
    ConvertTerrainAroundRod(&map, terrain, rod, variables->RodRange(), &cells);
    CCmdTerrainChangeMsg change;
    change.centre = m_cell;
    change.spreads.push_back(cells);
    change.terrain = terrain;
    sender.SendCommand(change, true);
    return true;
}

bool CEffectBreakRod::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    const CNorRod* rod = GetRod(&map, m_rod);
    if (!rod) return true;
    // Owner and cell are copied while the rod still exists, because the summary entry and the
    // message need them after the break.
    const CNorvastID owner = rod->GetOwner();
    const CKyPoint cell = rod->GetPosition();
    const bool broken = ApplyBreakRod(&map, m_stack, m_rod);
    if (broken && sender.IsTurnSummaryOn()) AddRodEntry(&map, owner, cell);
    CCmdBreakRodMsg message;
    message.cell = cell;
    message.stack = m_stack;
    sender.SendCommand(message, true);
    return true;
}
