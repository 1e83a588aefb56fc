/*
 * Carries part of a player's state across a change of scenario map. Capture copies it from the old
 * map into the record, and Apply writes it into the new map through visitors and then empties the
 * record. The race links the two: Apply looks for a player of the captured race rather than for
 * the old player id.
 */
#include "Server/CarryOverRecord.h"

#include "ScenLib/CFortification.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitVisitors.h"

const CNorStack* CarryStackHolding(const INorvastObjectMap& map, const CNorvastID& unit) {
    for (iterator_omap walk(&map, kIdTypeStack); !walk.IsEnd(); walk.Next()) {
        const auto* stack = dynamic_cast<const CNorStack*>(walk.GetObject());
        if (stack && stack->GetGroup().HasUnit(unit)) return stack;
    }
    return nullptr;
}

void CarryOverRecord::Capture(const CNorvastScenarioMap& map, const CNorvastID& player,
                              const CNorvastID& leader, const KyVector<CNorvastID>& items) {
    // Nothing is reset first: items are appended, and a value whose source is not found keeps its
    // earlier content. A record used again must therefore be cleared before this call.
    if (const CNorPlayer* object = GetPlayer(&map, player)) {
        m_description = object->GetDescription().c_str();
        m_race = object->GetRaceId();
    }
    if (!leader.IsEmpty()) {
        if (const CNorStack* stack = CarryStackHolding(map, leader)) {
            m_upgradeCount = stack->GetUpgradeCount();
            m_battleCount = stack->GetBattleCount();
        }
        // A shared reference, because the unit must outlive the map it came from. An object that
        // is not a unit is not kept.
        refcount_ptr<INorScenarioObject> unit = map.FindObjectShared(leader);
        if (dynamic_cast<const CNorUnit*>(unit.get())) m_leader = unit;
    }
    for (const CNorvastID& item : items)
        if (const CNorItem* object = GetItem(&map, item)) m_items.push_back(object->GetItemType());
}

void CarryOverRecord::Apply(INorvastObjectMap& map) {
    CNorvastID player;
    for (iterator_omap walk(&map, kIdTypePlayer); !walk.IsEnd(); walk.Next()) {
        const auto* object = dynamic_cast<const CNorPlayer*>(walk.GetObject());
        if (object && object->GetRaceId() == m_race) {
            // The first player of the race in map order is taken.
            player = *walk.GetId();
            break;
        }
    }
    if (!player.IsEmpty()) VisitorPlayerChangeDescription(player, m_description.c_str(), &map, kVisitorApply);
    const CFortification* capital = player.IsEmpty() ? nullptr : GetPlayerCapital(player, &map);
    if (capital) {
        const CNorvastID capitalId = capital->GetId();
        const CNorvastID stackId = capital->GetVisitingStack();
        const auto* carried = dynamic_cast<const CNorUnit*>(m_leader.get());
        if (const CNorStack* stack = GetStack(&map, stackId); carried && stack) {
            VisitorOverlayUnit(stack->GetLeader(), carried, &map, kVisitorApply);
            // The stack is fetched again after the overlay, and its leader value is read only now
            // because the new leader may have a different one. The argument is a difference, not a
            // new total: 5 moves left and a leader value of 20 give -15.
            if ((stack = GetStack(&map, stackId)))
                VisitorChangeStackMoveAllowance(stackId, stack->GetMove() - stack->GetLeaderValue(&map), &map,
                                                kVisitorApply);
            if (m_upgradeCount > 0) VisitorLeaderUpgradeCount(stackId, m_upgradeCount, &map, kVisitorApply);
            if (m_battleCount > 0) VisitorSetStackBattleNumber(stackId, m_battleCount, &map, kVisitorApply);
        }
        // Needs only the capital, so the items arrive even when no leader was carried or no stack
        // is there.
        for (const CNorvastID& type : m_items)
            VisitorCreateItem(capitalId, type, &map, kVisitorApply);
    }
    // Runs even if no player or capital was found, so whatever could not be applied is dropped.
    Clear();
}

void CarryOverRecord::Clear() {
    m_description.clear();
    m_upgradeCount = 0;
    m_battleCount = 0;
    m_leader = refcount_ptr<INorScenarioObject>();
    m_items.clear();
}
