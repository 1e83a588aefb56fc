/*
 * Collects the effects that open a player's turn, and the one that opens a new game turn. The map
 * is only read; every change is expressed as an effect appended to the list, in a fixed order that
 * ends with CEffectPlayerTurn. Effects supplied through the makers are optional, and a maker that
 * is not set leaves its part out.
 */
#include "Server/EventMgr/BuildBeginTurnEffects.h"

#include "GlobalData/CCurrency.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "KyBase/KyRandom.h"
#include "Rules/UpkeepRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "Server/CEffectPlayerTurn.h"
#include "Server/CEffectRegenRuins.h"
#include "Server/CEffectRegenUnits.h"
#include "Server/CEffectRemoveSpell.h"
#include "Server/CEffectRmvRiot.h"
#include "Server/CEffectSpy.h"
#include "Server/EventMgr/EffectList.h"

#include <algorithm>

namespace {

// The player's towns, in map order.
KyVector<const CNorVillage*> TurnStartTownsOf(const INorvastObjectMap& map, const CNorvastID& player) {
    KyVector<const CNorVillage*> towns;
    for (iterator_omap walk(&map, kIdTypeFortification); !walk.IsEnd(); walk.Next()) {
        // The walk covers all fortifications; the cast drops those that are not towns.
        const auto* town = dynamic_cast<const CNorVillage*>(walk.GetObject());
        if (town && town->GetOwner() == player) towns.push_back(town);
    }
    return towns;
}

// A riot takes `percent` of each unit's hit points and never kills.
void TurnStartRiotDamage(const INorvastObjectMap& map, EffectList& list, const CNorUnitGroup& group,
                         const CPercent& percent, const TurnStartEffectMakers& makers) {
    for (const CNorvastID& id : group.GetUnits()) {
        const CNorUnit* unit = GetUnit(&map, id);
        if (!unit) continue;
        const int32_t hp = unit->GetHitPoints();
        // At least 1 hit point is kept, and the effect receives the loss, not the remainder. With
        // 50 hit points and 20 percent, 40 are kept and 10 passed on. A unit at 1 or 0 hit points
        // gets no effect, since nothing would be lost.
        const int32_t keep = std::max(hp - percent.Of(hp), 1);
        if (keep < hp && makers.changeHP) list.Push(makers.changeHP(id, hp - keep));
    }
}

const GlobalVariables* TurnStartVariables() {
    const CGlobalData* globals = GlobalDataGet();
    return globals ? globals->GetGlobalVariables() : nullptr;
}

} // namespace

bool BuildBeginTurnEffects(const INorvastObjectMap& map, EffectList& list, const CNorvastID& player,
                           const TurnStartEffectMakers& makers) {
    const CScenarioInfo* info = GetScenarioInfo(&map);
    const int32_t turn = info ? info->GetCurrentTurn().Get() : 0;
    const GlobalVariables* variables = TurnStartVariables();
    const CNorPlayer* self = GetPlayer(&map, player);
    const KyVector<const CNorVillage*> towns = TurnStartTownsOf(map, player);
    // True only in the very turn stored as the town's riot turn, not in later ones. It selects the
    // towns for riot removal, movement and damage alike.
    auto riotEnds = [turn](const CNorVillage* town) { return town->GetRiotTurn().Get() == turn; };

    list.Push(new CEffectRemoveSpell(player, turn));
    for (const CNorVillage* town : towns)
        if (riotEnds(town)) list.Push(new CEffectRmvRiot(town->GetId()));

    if (self) {
        const CNorDiplomacy* diplomacy = GetDiplomacy(&map);
        // Without global variables the chance is 0 and no spy is discovered.
        const int32_t discovery = variables ? variables->SpyDiscovery().Get() : 0;
        for (iterator_omap walk(&map, kIdTypePlayer); !walk.IsEnd(); walk.Next()) {
            const CNorvastID other = *walk.GetId();
            const CNorPlayer* spied = GetPlayer(&map, other);
            if (!spied || other == player) continue;
            const bool allied =
                diplomacy && diplomacy->GetAlliance(self->GetRaceCategory(), spied->GetRaceCategory());
            // Only two of the four cases act: a spy on a player who is no ally may be discovered,
            // and an ally without a spy gets one. A spy on an ally stays, with no draw made.
            const bool spying = self->HasSpy(other);
            if (spying && !allied) {
                // With a discovery value of 30, a draw of 29 finds the spy and 30 does not.
                // Captured players are ruled out first and use up no random number.
                if (!spied->IsCaptured() && int32_t(RandomUniform(100)) < discovery)
                    list.Push(new CEffectSpy(player, other, false));
            } else if (!spying && allied) {
                list.Push(new CEffectSpy(player, other, true));
                list.Push(new CEffectSpy(other, player, true));
            }
        }
    }

    if (makers.unfogCity)
        for (const CNorVillage* town : towns)
            list.Push(makers.unfogCity(town->GetId()));
    list.Push(new CEffectRegenUnits(player));

    KyVector<CNorvastID> expired;
    CollectExpiredSummons(&map, player, turn, expired);
    if (makers.removeStack)
        for (const CNorvastID& stack : expired)
            makers.removeStack(map, list, stack);

    if (makers.changeAP)
        for (const CNorVillage* town : towns) {
            if (!riotEnds(town)) continue;
            // The amount is the leader's full value, not the movement the stack has left.
            if (const CNorStack* inside = GetStack(&map, town->GetVisitingStack()))
                list.Push(makers.changeAP(inside->GetId(), inside->GetLeaderValue(&map)));
        }

    const bool captured = self && self->IsCaptured();
    // Nothing is spread in turn 1, nor for a captured player or one of another race.
    if (!captured && !IsOtherRacePlayer(player, &map) && turn != 1 && makers.terrainCity) {
        KyVector<CNorvastID> owned;
        // The neutral player's fortifications are left out, so only rods can count for him.
        if (!IsNeutralPlayer(player, &map))
            for (iterator_omap walk(&map, kIdTypeFortification); !walk.IsEnd(); walk.Next()) {
                const CFortification* fortification = GetFortification(&map, *walk.GetId());
                if (fortification && fortification->GetOwner() == player) owned.push_back(*walk.GetId());
            }
        for (iterator_omap walk(&map, kIdTypeRod); !walk.IsEnd(); walk.Next()) {
            const CNorRod* rod = GetRod(&map, *walk.GetId());
            if (rod && rod->GetOwner() == player) owned.push_back(*walk.GetId());
        }
        if (!owned.empty()) list.Push(makers.terrainCity(player, owned));
    }

    // The turn is 0 when there is no scenario information, and a town whose riot turn is 0 would
    // then match.
    if (turn > 0) {
        const CPercent percent = variables ? variables->RiotDamage() : CPercent(0);
        for (const CNorVillage* town : towns) {
            if (!riotEnds(town)) continue;
            // The visiting stack and the town's own group are both hurt, each by the same
            // percentage.
            if (const CNorStack* inside = GetStack(&map, town->GetVisitingStack()))
                TurnStartRiotDamage(map, list, inside->GetGroup(), percent, makers);
            TurnStartRiotDamage(map, list, town->GetGroup(), percent, makers);
        }
    }

    list.Push(new CEffectPlayerTurn(player));
    return true;
}

bool BuildBeginNewTurnEffects(const INorvastObjectMap&, EffectList& list) {
    // Belongs to the game turn rather than to a player, so it needs neither the map nor a player
    // id.
    list.Push(new CEffectRegenRuins());
    return true;
}
