/*
 * Starts a battle on the map, tidies up after one, and hands out a ruin's reward. The start
 * settles who attacks, checks that both sides stand close enough, updates relation and facing, and
 * only then asks the sender for the battle. The end works from the battle's own record of its two
 * groups. Looting tests its changes first, applies them in a batch and sends its messages last.
 * Starting and ending answer true even when nothing happens, while a refused looting answers
 * false.
 */
#include "Server/CEffectBattle.h"

#include "GlobalData/CCurrency.h"
#include "Protocol/CmdMapMsgs.h"
#include "Rules/DiplomacyRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/CTurnSummary.h"
#include "ScenLib/Common/CChangeBatch.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/RuinRodVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupHolders.h"
#include "Server/INorMsgSender.h"

#include <cstdlib>
#include <vector>

namespace {

// Where a side of a battle on the map stands: a stack on its cell or at its fortification's
// entrance, a fortification or ruin at its last cell; false for anything else.
bool BattlePartyCell(const INorvastObjectMap& map, const CNorvastID& party, CKyPoint& cell) {
    if (GetStack(&map, party)) {
        cell = GetStackPosition(&map, party);
        return true;
    }
    if (GetFortification(&map, party)) return GetFortificationEntrance(party, &map, cell);
    if (GetRuin(&map, party)) return GetRuinEntrance(&map, party, cell);
    return false;
}

bool LeadsIllusion(const INorvastObjectMap& map, const CNorvastID& id) {
    const CNorStack* stack = GetStack(&map, id);
    return stack && stack->IsLeaderIllusion(&map);
}

} // namespace

bool CEffectBattle::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    std::vector<CNorvastID> firsts;
    CollectStacksOf(firsts, map, m_first, true);
    if (firsts.empty()) return true;
    const CNorvastID a = firsts.front();
    const CNorvastID b = m_second;
    if (!map.FindObject(a) || !map.FindObject(b)) return true;
    if (LeadsIllusion(map, a) || LeadsIllusion(map, b)) return true;
    if (sender.IsTurnSummaryOn()) AddBattleEntry(&map, a, b);

    // The attacker must be a stack whichever way the roles fall, so a swap that puts a
    // fortification or ruin in that role starts nothing.
    const CNorvastID attacker = m_swap ? b : a;
    const CNorvastID defender = m_swap ? a : b;
    const CNorStack* attacking = GetStack(&map, attacker);
    CKyPoint from, to;
    if (!attacking || !BattlePartyCell(map, attacker, from) || !BattlePartyCell(map, defender, to))
        return true;
    // Diagonal neighbours and the same cell pass: (5,5) to (6,6) differs by 1 on each axis, while
    // (5,5) to (7,5) differs by 2 and stops here.
    if (std::abs(from.x - to.x) > 1 || std::abs(from.y - to.y) > 1) return true;

    AttackRelation(&map, attacking->GetOwner(), defender);
    const int32_t facing = FacingTowards(from, to);
    if (attacking->GetFacing() != facing)
        if (CNorStack* changing = GetStackForChange(&map, attacker)) changing->SetFacing(facing);
    sender.SendRefresh();
    // The relation, the facing and the refresh stand even when this query answers below 1 and no
    // battle follows.
    if (QueryUnitGroupOf(&map, defender) >= 1) sender.StartBattle(m_duel, attacker, defender);
    return true;
}

bool CEffectEndBattle::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    for (const CNorvastID& group : {m_battle.GetAttackerGroupId(), m_battle.GetDefenderGroupId()}) {
        const CNorStack* stack = GetStack(&map, group);
        // A group that is not a stack gives null here and is passed over, as is a stack whose
        // leader lives.
        if (!stack || stack->IsLeaderAlive()) continue;
        for (int32_t slot = CNorStack::kSlotBanner; slot <= CNorStack::kSlotBoots; ++slot)
            VisitorUnEquipItem(group, slot, &map, kVisitorApply);
    }
    KyVector<CNorvastID> lent;
    m_battle.GetResultIds(lent);
    for (const CNorvastID& modifier : lent)
        RemoveModifierFromAllUnits(&map, m_battle.GetDefenderGroupId(), modifier);
    sender.SendRefresh();
    return true;
}

bool CEffectLootRuin::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    const CNorStack* stack = GetStack(&map, m_looter);
    if (!stack) return true;
    const CNorRuin* ruin = ::GetRuin(&map, m_ruin);
    const CNorvastID owner = stack->GetOwner();
    const CNorPlayer* player = GetPlayer(&map, owner);
    // Both changes are asked before anything is made or paid, so a refusal leaves the ruin's reward
    // where it is; a ruin that has its looter takes no second one.
    if (!ruin || !player || !ruin->GetLooter().IsEmpty()) return false;
    // The visitor takes the new total, not the gain: a bank of 100 and 50 in the ruin ask for 150.
    CCurrency bank = player->GetBank();
    bank += ruin->GetCash();
    if (!VisitorChangePlayerBank(owner, bank, &map, kVisitorCheck) ||
        !VisitorChangeRuinLootState(m_ruin, owner, &map, kVisitorCheck))
        return false;

    CCmdLootRuinMsg loot;
    loot.ruin = m_ruin;
    loot.looter = owner;
    loot.gold = ruin->GetCash();
    CNorvastID item;
    {
        CChangeBatch batch(&map);
        if (!ruin->GetItem().IsEmpty()) {
            // The id is noted before the creation because the new item will take it and the
            // message below needs it.
            item = map.GetNextId(kIdTypeItem);
            // A failed item does not stop the looting: the id is emptied, which drops only the
            // item message.
            if (!VisitorCreateItem(m_looter, ruin->GetItem(), &map, kVisitorApply)) item = CNorvastID();
        }
        // The batch finishes as a success only when both the payment and the looter's mark went
        // through; after a failed payment the mark is not tried.
        if (!batch.Finish(VisitorChangePlayerBank(owner, bank, &map, kVisitorApply) &&
                          VisitorChangeRuinLootState(m_ruin, owner, &map, kVisitorApply)))
            return false;
    }
    sender.SendCommand(loot, true);
    if (!item.IsEmpty()) {
        CCmdGiveItemMsg given;
        given.items.insert(item);
        sender.SendTo(given, owner, true);
    }
    return true;
}
