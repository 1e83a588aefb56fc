/*
 * Hands towns, capitals and stacks to new owners and makes the fog and terrain changes that go
 * with ownership. The map is changed through visitor and rule calls, and the result goes out
 * through the sender, with SendTo addressing a single player. Ids are copied before a change that
 * would overwrite them, and objects are looked up again after changes. The stack handover runs a
 * fog effect and a city exit itself, while town capture and the terrain effect share the helpers
 * that spread terrain and announce it.
 */
#include "Server/CEffectCapture.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/TRaceType.h"
#include "KyBase/KyRandom.h"
#include "Protocol/CmdMapMsgs.h"
#include "Protocol/CmdStackMsgs.h"
#include "Rules/CStackMovePath.h"
#include "Rules/FogReveal.h"
#include "Rules/ItemRules.h"
#include "Rules/TerrainSpread.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CPlayerKnownSpells.h"
#include "ScenLib/CTurnSummary.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/RuinRodVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "ScenLib/VillageVisitors.h"
#include "Server/CEffectMove.h"
#include "Server/EffectSupport.h"
#include "Server/INorMsgSender.h"

namespace {

const GlobalVariables* CaptureVariables() {
    const CGlobalData* globals = GlobalDataGet();
    return globals ? globals->GetGlobalVariables() : nullptr;
}

// A player that is not found yields a default terrain category instead of an error.
LTerrainCategory TerrainOfPlayer(const INorvastObjectMap& map, const CNorvastID& player) {
    const CNorPlayer* owner = GetPlayer(&map, player);
    return owner ? RaceToSubRaceCategory(owner->GetRaceCategory()) : LTerrainCategory();
}

// Empties the holder's group from its first unit on; stops at the first refusal.
void RemoveEveryUnit(INorvastObjectMap& map, const CNorvastID& holder, bool emptying) {
    // The group is fetched anew on each pass because the last removal changed it, and index 0 is
    // then the next unit left.
    for (;;) {
        const CNorUnitGroup* group = GetUnitGroupOf(&map, holder);
        if (!group || group->GetUnitCount() == 0) return;
        // A refused unit would stay at index 0, so without this return the loop would never end.
        if (!VisitorRmvUnitFromGroup(group->GetUnitIdByIndex(0), holder, false, emptying, &map,
                                     kVisitorApply))
            return;
    }
}

// A fortification's own cells, then the cells its spread converts; a limit of 0 converts none (the
// spread rule takes 0 for no limit at all).
KyVector<CKyPoint> SpreadAroundFortification(INorvastObjectMap& map, const LTerrainCategory& terrain,
                                             const CNorvastID& fortification, int32_t limit) {
    // The fortification's own cells are listed whatever the limit, so the terrain message names
    // them even when nothing around is converted.
    KyVector<CKyPoint> cells;
    ListFortificationCells(&map, fortification, &cells);
    if (limit > 0) ConvertTerrainAroundFort(&map, terrain, fortification, limit, &cells);
    return cells;
}

// Sends one spread per message and takes over the cell list, so the caller must not rely on its
// contents afterwards.
void SendTerrain(INorMsgSender& sender, KyVector<CKyPoint>&& cells, const LTerrainCategory& terrain,
                 const CKyPoint& centre, const CNorvastID& player) {
    CCmdTerrainChangeMsg changed;
    changed.spreads.push_back(std::move(cells));
    changed.terrain = terrain;
    changed.centre = centre;
    changed.spreadingPlayer = player;
    sender.SendCommand(changed, true);
}

// Dead units do not count as defence, so a garrison that passes this test may still hold bodies;
// both captures clear them with RemoveEveryUnit.
bool HasLivingDefender(const INorvastObjectMap& map, const CFortification& fortification) {
    return CountLivingUnits(&map, &fortification.GetGroup()) > 0;
}

} // namespace

// A missing stack, a visiting stack or a living defender ends the capture with true and no change.
// Past those tests the order matters: garrison out, former owner recorded, owner changed, then
// messages and terrain based on the new state.
bool CEffectCapture::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    const CNorStack* stack = GetStack(&map, m_stack);
    if (!stack) return true;
    const auto* town = dynamic_cast<const CNorVillage*>(map.FindObject(m_town));
    if (!town) return false;
    if (!town->GetVisitingStack().IsEmpty() || HasLivingDefender(map, *town)) return true;
    // A summoned or noble leader cannot take a town unless the capture is forced. The refusal goes
    // to the would-be owner alone, with `taken` false, and the effect still counts as done.
    if (!m_forced) {
        const IUsUnit* leader = StackLeaderType(map, *stack);
        if (leader && (CastToIUsSummon(leader) || CastToIUsNoble(leader))) {
            CCmdOccupyCityMsg refused;
            refused.city = m_town;
            refused.capturer = m_newOwner;
            refused.taken = false;
            sender.SendTo(refused, m_newOwner, true);
            return true;
        }
    }
    RemoveEveryUnit(map, m_town, false);

    // Copied before the owner changes, since the turn summary entry and the terrain test below
    // both need the former owner.
    const CNorvastID oldOwner = town->GetOwner();
    const bool hadOwner = !IsNeutralPlayer(oldOwner, &map);
    if (hadOwner) {
        const CNorPlayer* old = GetPlayer(&map, oldOwner);
        // The former owner is recorded only if its race is not yet among the town's previous
        // owners; neutral owners are not recorded.
        if (old && !town->HasPreviousOwner(old->GetRaceCategory()))
            VisitorChangePreviousOwner(m_town, oldOwner, true, &map, kVisitorApply);
    }
    VisitorChangeVillageOwner(m_town, m_newOwner, m_subRace, &map, kVisitorApply);
    if (sender.IsTurnSummaryOn() && hadOwner) AddCaptureEntry(&map, oldOwner, m_town);

    // Looked up again so that the tests below read the town as it stands after the owner change.
    town = dynamic_cast<const CNorVillage*>(map.FindObject(m_town));
    const CNorPlayer* taker = GetPlayer(&map, m_newOwner);
    // The capture is announced only when the taker's race is not among the previous owners. If
    // race A loses the town to race B and later retakes it, A is already recorded and no message
    // is sent.
    if (town && !(taker && town->HasPreviousOwner(taker->GetRaceCategory()))) {
        CCmdOccupyCityMsg taken;
        taken.city = m_town;
        taken.capturer = m_newOwner;
        taken.taken = true;
        sender.SendCommand(taken, true);
    }
    // Terrain spreads only if the owner really changed; a town taken by its own owner, or a
    // refused change, leaves the land alone.
    if (town && oldOwner != town->GetOwner()) {
        // With a TerrainCapture of 250 the factor is 2, with 100 it is 1 and with 99 it is 0. A
        // limit of 0, also used when the global variables are absent, converts nothing beyond the
        // town's own cells.
        const GlobalVariables* vars = CaptureVariables();
        // The percentage is divided first, in whole numbers, as the rule has always done.
        const int32_t limit =
            vars ? vars->CityTerrainSpread(town->GetSize()) * (vars->TerrainCapture() / 100) : 0;
        const LTerrainCategory terrain = TerrainOfPlayer(map, m_newOwner);
        CKyPoint entrance;
        GetFortificationEntrance(m_town, &map, entrance);
        SendTerrain(sender, SpreadAroundFortification(map, terrain, m_town, limit), terrain, entrance,
                    CNorvastID());
    }
    return true;
}

// Defeats the capital's owner in a fixed order: garrison out, player marked as captured, stacks
// and rods dealt with, spies rearranged, then items, treasury and perhaps spells passed to the
// taker. The capital's owner is not changed here, so `defeated` stays valid as the key for each
// step.
bool CEffectCaptureCapital::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    if (!GetStack(&map, m_stack)) return true;
    const CFortification* capital = GetFortification(&map, m_capital);
    if (!capital || capital->GetCategory() != LFortCategory::L_CAPITAL ||
        !capital->GetVisitingStack().IsEmpty() || HasLivingDefender(map, *capital))
        return false;
    RemoveEveryUnit(map, m_capital, true);

    const CNorvastID defeated = capital->GetOwner();
    VisitorPlayerCapturedBy(defeated, m_takerOwner, &map, kVisitorApply);

    // Ids are gathered during the walk and acted on afterwards, so that orders and rod removals do
    // not alter the map under a running iterator.
    std::vector<CNorvastID> stacks, rods;
    for (iterator_omap walk(&map, kIdTypeStack); !walk.IsEnd(); walk.Next()) {
        const auto* stack = dynamic_cast<const CNorStack*>(walk.GetObject());
        // Stacks already under this order are left out, which spares them a second order change
        // and message.
        if (stack && stack->GetOwner() == defeated && stack->GetOrder() != LOrderCategory::L_BEZERK)
            stacks.push_back(*walk.GetId());
    }
    for (const CNorvastID& id : stacks) {
        VisitorChangeStackOrder(id, LOrderCategory::L_BEZERK, CNorvastID(), false, &map, kVisitorApply);
        CCmdChangeOrderMsg order;
        order.stack = id;
        order.order = LOrderCategory::L_BEZERK;
        sender.SendCommand(order, true);
    }
    for (iterator_omap walk(&map, kIdTypeRod); !walk.IsEnd(); walk.Next()) {
        const auto* rod = dynamic_cast<const CNorRod*>(walk.GetObject());
        if (rod && rod->GetOwner() == defeated) rods.push_back(*walk.GetId());
    }
    for (const CNorvastID& rod : rods)
        VisitorDestroyRod(rod, &map, kVisitorApply);

    // Applies only to a non-neutral loser. The players gathered are those still in the game: not
    // the loser, not neutral and not captured; a non-neutral taker is among them if it meets the
    // same tests.
    if (!IsNeutralPlayer(defeated, &map)) {
        std::vector<CNorvastID> others;
        for (iterator_omap walk(&map, kIdTypePlayer); !walk.IsEnd(); walk.Next()) {
            const auto* player = dynamic_cast<const CNorPlayer*>(walk.GetObject());
            if (player && *walk.GetId() != defeated && !IsNeutralPlayer(*walk.GetId(), &map) &&
                !player->IsCaptured())
                others.push_back(*walk.GetId());
        }
        // Each remaining player loses its spy on the defeated one. The visitor takes the player
        // spied on first and the spy's master second.
        for (const CNorvastID& other : others) {
            const CNorPlayer* player = GetPlayer(&map, other);
            if (player && player->HasSpy(defeated)) VisitorPlayerDelSpy(defeated, other, &map, kVisitorApply);
        }
        // The other way round, the defeated player gains a spy on each remaining player it does
        // not watch yet. The loser is fetched on each pass because the previous one may have
        // changed its list.
        for (const CNorvastID& other : others) {
            const CNorPlayer* loser = GetPlayer(&map, defeated);
            if (loser && !loser->HasSpy(other)) VisitorPlayerAddSpy(other, defeated, &map, kVisitorApply);
        }
    }

    CCmdCaptureCapitalMsg captured;
    captured.stack = m_stack;
    captured.previousOwner = defeated;
    sender.SendTo(captured, m_takerOwner, true);

    // The item ids are copied before MoveAllItems takes them out of the capital, as the message
    // could not be filled from it afterwards. A neutral taker leaves the items where they are.
    if (!IsNeutralPlayer(m_takerOwner, &map)) {
        CCmdGiveItemMsg items;
        for (const CNorvastID& item : capital->GetInventory().GetItems())
            items.items.insert(item);
        MoveAllItems(&map, m_capital, m_stack);
        if (!items.items.empty()) sender.SendTo(items, m_takerOwner, true);
    }

    // The loser's bank is copied into `former` before it is emptied, because both the payment and
    // the message need the old amounts. A taker holding 120 of a resource against the loser's 80
    // is given a bank of 200. If the taker is missing, the loser is still emptied.
    const CNorPlayer* taker = GetPlayer(&map, m_takerOwner);
    const CNorPlayer* loser = GetPlayer(&map, defeated);
    const CCurrency former = loser ? loser->GetBank() : CCurrency();
    if (taker) {
        CCurrency sum = taker->GetBank();
        for (int resource = 0; resource < 5; ++resource)
            sum.Set(resource, sum.Get(resource) + former.Get(resource));
        VisitorChangePlayerBank(m_takerOwner, sum, &map, kVisitorApply);
    }
    if (loser)
        VisitorChangePlayerBank(defeated, CCurrency("G0000:R0000:Y0000:E0000:W0000"), &map, kVisitorApply);
    CCmdCaptureResourcesMsg resources;
    resources.treasury = former;
    resources.defeated = defeated;
    sender.SendTo(resources, m_takerOwner, true);

    // Drawn before the conditions are looked at, so one random number is used up whether or not
    // spells can be gained. With a GainSpell of 30, a draw of 29 succeeds and a draw of 30 fails.
    const uint32_t draw = RandomUniform(100);
    const GlobalVariables* vars = CaptureVariables();
    // Both players are looked up again because their banks were just changed.
    taker = GetPlayer(&map, m_takerOwner);
    loser = GetPlayer(&map, defeated);
    if (vars && taker && loser && static_cast<int32_t>(draw) < vars->GainSpell().Get()) {
        // Collects the loser's spells that the taker lacks; if the taker has no spell record, all
        // of the loser's spells qualify.
        std::vector<CNorvastID> learnt;
        const CPlayerKnownSpells* theirs = GetKnownSpells(loser, &map);
        const CPlayerKnownSpells* ours = GetKnownSpells(taker, &map);
        if (theirs)
            for (auto spell = theirs->Begin(); spell != theirs->End(); ++spell)
                if (!ours || !ours->IsKnown(*spell)) learnt.push_back(*spell);
        const int32_t turn = EffectCurrentTurn(map);
        CCmdGiveSpellMsg spells;
        // A spell goes into the message only if the visitor accepted it, so the taker is not told
        // of a refused one.
        for (const CNorvastID& spell : learnt)
            if (VisitorPlayerAddKnownSpell(m_takerOwner, spell, turn, &map, kVisitorApply))
                spells.spells.insert(spell);
        spells.fromCapital = true;
        if (!spells.spells.empty()) sender.SendTo(spells, m_takerOwner, true);
    }
    return true;
}

// Works on ids collected beforehand and skips a stack that has vanished by its turn. For each
// stack the new owner's fog is lifted first, then a stack inside a fortification is moved out, and
// only then does the owner change.
bool CEffectChangeOwner::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) {
    std::vector<CNorvastID> stacks;
    CollectStacksOf(stacks, map, m_subject, m_firstOnly);
    for (const CNorvastID& id : stacks) {
        const CNorStack* stack = GetStack(&map, id);
        if (!stack) continue;
        const IUsUnit* leader = StackLeaderType(map, *stack);
        const IUsStackLeader* leaderView = leader ? QueryIUsStackLeader(leader) : nullptr;
        // The radius is the leader's scout value, or 0 when no leader type is found. These inner
        // effects are not queued, so Apply and AfterApply are called here by hand.
        CEffectFog fog(m_newOwner, stack->GetPosition(), id, leaderView ? leaderView->GetScout() : 0, true,
                       false);
        fog.Apply(map, sender, triggers);
        fog.AfterApply(map, sender, false);

        stack = GetStack(&map, id);
        if (stack && stack->IsInside()) {
            CKyPoint entrance;
            GetFortificationEntrance(stack->GetInside(), &map, entrance);
            // Cells are tried in this order and the first usable one wins: for an entrance at (10,
            // 10) they are (11, 11), (10, 11), (11, 10), (9, 11) and (11, 9). If none serves, the
            // stack stays inside and still changes owner.
            const CKyPoint offsets[] = {{1, 1}, {0, 1}, {1, 0}, {-1, 1}, {1, -1}};
            for (const CKyPoint& offset : offsets) {
                const CKyPoint cell = entrance + offset;
                // The exit check, not the plain move's: a stack inside moves only onto its own cell.
                if (!VisitorExitFortification(id, cell, &map, kVisitorCheck)) continue;
                CStackMovePath route(&map, id, cell, false, false, CStackMovePath::kModePlain, false, false,
                                     false, false);
                // A cell may pass the exit check and yet have no route to it; the next offset is
                // then tried.
                if (!route.HasRoute()) continue;
                CEffectExitCity exit(id, cell, true);
                exit.Apply(map, sender, triggers);
                exit.AfterApply(map, sender, false);
                break;
            }
        }
        if (CNorStack* changing = GetStackForChange(&map, id)) changing->SetFacing(7);
        stack = GetStack(&map, id);
        if (!stack) continue;
        // Both old ids are copied before the change, since the summary entry and the messages
        // still name the former owner.
        const CNorvastID oldOwner = stack->GetOwner();
        const CNorvastID oldSubRace = stack->GetSubRace();
        VisitorChangeStackOwner(id, m_newOwner, m_newSubRace, &map, kVisitorApply);
        if (sender.IsTurnSummaryOn()) {
            AddOwnerChangeEntry(&map, m_newOwner, id, true);
            AddOwnerChangeEntry(&map, oldOwner, id, false);
        }
        CCmdChangeOwnerMsg changed;
        changed.stack = id;
        changed.newOwner = m_newOwner;
        changed.oldOwner = oldOwner;
        changed.newSubRace = m_newSubRace;
        changed.oldSubRace = oldSubRace;
        changed.playAnim = m_playAnimation;
        sender.SendCommand(changed, true);
        // Besides the general message, the new owner is told of a gain and the former owner of a
        // loss, each privately.
        CCmdStackActionMsg gained;
        gained.stack = id;
        gained.action = CCmdStackActionMsg::kActionGained;
        sender.SendTo(gained, m_newOwner, true);
        CCmdStackActionMsg lost;
        lost.stack = id;
        lost.action = CCmdStackActionMsg::kActionLost;
        sender.SendTo(lost, oldOwner, true);
    }
    return true;
}

// A followed stack's current position overrides the stored centre; if that stack no longer exists,
// the stored centre is used.
bool CEffectFog::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    CKyPoint centre = m_centre;
    if (!m_follow.IsEmpty())
        if (const CNorStack* stack = GetStack(&map, m_follow)) centre = stack->GetPosition();
    // The area is the single centre cell, and the radius widens it. SetAreaFog takes the opposite
    // flag, true to cover, hence the negation. A silent effect changes the map but sends nothing.
    const CKyRect square = CKyRect::FromPosSize(centre.x, centre.y, 1, 1);
    SetAreaFog(&map, m_player, !m_unfog, square, m_radius);
    if (!m_silent) {
        CCmdChangeFogMsg fog;
        fog.centre = centre;
        fog.reveal = m_unfog;
        fog.area = square;
        fog.radius = m_radius;
        sender.SendTo(fog, m_player, true);
    }
    return true;
}

bool CEffectUnfogCity::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    RevealAroundFortificationOf(&map, m_fortification);
    sender.SendRefresh();
    return true;
}

// Gathers the cells of all the player's listed objects into one message. Objects that belong to
// someone else by now are skipped.
bool CEffectTerrainCity::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    const LTerrainCategory terrain = TerrainOfPlayer(map, m_player);
    const GlobalVariables* vars = CaptureVariables();
    KyVector<CKyPoint> cells;
    CKyPoint centre(0, 0);
    for (const CNorvastID& id : m_objects) {
        if (const CFortification* fortification = GetFortification(&map, id)) {
            if (fortification->GetOwner() != m_player) continue;
            const auto* town = dynamic_cast<const CNorVillage*>(fortification);
            // A fortification that is not a village, such as a capital, uses the spread for size
            // 0.
            const int32_t limit = vars ? vars->CityTerrainSpread(town ? town->GetSize() : 0) : 0;
            for (const CKyPoint& cell : SpreadAroundFortification(map, terrain, id, limit))
                cells.push_back(cell);
            if (m_objects.size() == 1) GetFortificationEntrance(id, &map, centre);
        } else if (const CNorRod* rod = GetRod(&map, id)) {
            if (rod->GetOwner() != m_player) continue;
            // The rod rule is called only for a positive range, so a range of 0 converts nothing.
            if (vars && vars->RodRange() > 0)
                ConvertTerrainAroundRod(&map, terrain, id, vars->RodRange(), &cells);
            if (m_objects.size() == 1) centre = rod->GetPosition();
        }
    }
    // A single object supplies its own centre above. For several objects, or none, the entrance of
    // the player's race capital is used, and (0, 0) remains if there is no such capital.
    if (m_objects.size() != 1) {
        const CNorPlayer* player = GetPlayer(&map, m_player);
        const CFortification* capital = player ? FindCapitalOfRace(player->GetRaceCategory(), &map) : nullptr;
        if (capital) GetFortificationEntrance(capital->GetId(), &map, centre);
    }
    SendTerrain(sender, std::move(cells), terrain, centre, m_player);
    return true;
}
