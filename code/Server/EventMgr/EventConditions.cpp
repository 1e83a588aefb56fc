/*
 * Decides whether a scenario event's conditions hold on the current map. CreateTestCondition
 * matches a condition's category to a row of EVENT_TEST_CONDITIONS, casts the record to that row's
 * class and builds the test for it. A test keeps only a reference to its record, so the record
 * must outlive it, and it looks up the map's objects anew on each call of Test. Many tests ask
 * through EventRaceIncludesPlayer whether an owner, killer or looter belongs to the event's races;
 * only the leader-to-zone test reads the player passed in.
 */
#include "Server/EventMgr/EventConditions.h"

#include "GlobalData/CCurrency.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyMap.h"
#include "KyBase/KySet.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorEvCondition.h"
#include "ScenLib/CNorEvent.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackDestroyed.h"
#include "ScenLib/CNorStackTemplate.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ItemQueries.h"
#include "ScenLib/ScenIdTypes.h"

#include <type_traits>

namespace {

// Some stack of the map made from the template passes `accept`.
template <class F>
bool CondAnyStackOfTemplate(const INorvastObjectMap& map, const CNorvastID& stackTemplate, F accept) {
    // Stacks that carry no source template would otherwise all match an empty id.
    if (stackTemplate.IsEmpty()) return false;
    for (iterator_omap it(&map, kIdTypeStack); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(&map, *it.GetId());
        if (stack && stack->GetSourceTemplate() == stackTemplate && accept(*stack)) return true;
    }
    return false;
}

// The id must be of the template type and also be found in the map; the type alone is not enough.
bool CondIsTemplateId(const INorvastObjectMap& map, const CNorvastID& id) {
    return id.GetType() == kIdTypeStackTemplate && GetStackTemplate(&map, id) != nullptr;
}

// The stack carries an item of the type, in an equipment slot or in its inventory.
bool CondStackCarries(const INorvastObjectMap& map, const CNorStack& stack, const CNorvastID& itemType) {
    // An empty type asks for no item, so the answer is no before any slot is read.
    if (itemType.IsEmpty()) return false;
    for (int32_t slot = 0; slot < CNorStack::kSlotCount; ++slot) {
        const CNorItem* item = GetItem(&map, stack.GetEquippedItem(slot));
        if (item && item->GetItemType() == itemType) return true;
    }
    return HolderHasItemOfType(&map, itemType, stack.GetId());
}

// The relation bands of the rule variables: war, neutrality, peace.
int CondRelationBand(int32_t relation) {
    // The bands are 0, 1 and 2 in the order named above. This limit is asked first, so what is
    // left for band 2 is a relation that passes neither check.
    if (RelationWithinGlobalLimit(relation)) return 0;
    return RelationBetweenGlobalLimits(relation) ? 1 : 2;
}

// The triggering stack, null when the triggerer is empty or names no stack.
const CNorStack* CondTriggeringStack(const INorvastObjectMap& map, const CNorvastID& triggerer) {
    return triggerer.IsEmpty() ? nullptr : GetStack(&map, triggerer);
}

// Holds on each turn that the frequency divides, and only for the player whose turn is starting.
// With a frequency of 3, turn 6 holds (6 % 3 is 0) and turn 7 does not (remainder 1).
class CTestFrequency : public ITestCondition {
public:
    CTestFrequency(const CNorCondFrequency& record, bool turnStart)
        : m_record(record), m_turnStart(turnStart) {}
    bool Test(const INorvastObjectMap& map, const CNorvastID&, const CNorvastID&) override {
        const int32_t frequency = m_record.GetFrequency();
        const CScenarioInfo* info = GetScenarioInfo(&map);
        // A frequency below 1 never holds (it would divide by zero or count backwards).
        if (!m_turnStart || frequency < 1 || !info) return false;
        return info->GetCurrentTurn().Get() % frequency == 0;
    }

private:
    const CNorCondFrequency& m_record;
    // Set by the evaluator for the turn's own player only; false in every evaluation outside a
    // turn start.
    bool m_turnStart;
};

// Holds when the triggering stack stands in the record's location and its owner is of the event's
// races. The owner is judged, not the player being tested, and without a triggering stack it is
// false.
class CTestLocation : public ITestCondition {
public:
    CTestLocation(const CNorCondLocation& record, const CNorvastID& triggerer)
        : m_record(record), m_triggerer(triggerer) {}
    bool Test(const INorvastObjectMap& map, const CNorvastID&, const CNorvastID& event) override {
        const CNorStack* stack = CondTriggeringStack(map, m_triggerer);
        return stack && EventRaceIncludesPlayer(map, stack->GetOwner(), event) &&
               IsStackInLocation(map, m_record.GetLocation(), m_triggerer);
    }

private:
    const CNorCondLocation& m_record;
    CNorvastID m_triggerer;
};

// Holds while some stack is visiting the city and the city's owner is of the event's races. The
// race check is on the owner of the city; the visiting stack only has to be there.
class CTestEnterCity : public ITestCondition {
public:
    explicit CTestEnterCity(const CNorCondEnterCity& record) : m_record(record) {}
    bool Test(const INorvastObjectMap& map, const CNorvastID&, const CNorvastID& event) override {
        const CFortification* city = GetFortification(&map, m_record.GetCity());
        return city && EventRaceIncludesPlayer(map, city->GetOwner(), event) &&
               !city->GetVisitingStack().IsEmpty();
    }

private:
    const CNorCondEnterCity& m_record;
};

// Holds when the city is in the hands of a player of the event's races, where a capital has its
// own rule for what that means.
class CTestOwnCity : public ITestCondition {
public:
    explicit CTestOwnCity(const CNorCondOwnCity& record) : m_record(record) {}
    bool Test(const INorvastObjectMap& map, const CNorvastID&, const CNorvastID& event) override {
        const CFortification* city = GetFortification(&map, m_record.GetCity());
        if (!city) return false;
        // A capital is judged by capture and not by its owner field: its owner must be captured,
        // and the captor must be of the event's races. A capital whose owner is not captured never
        // holds, even if the owner's race is in the event.
        if (city->GetCategory() == LFortCategory::L_CAPITAL) {
            const CNorPlayer* owner = GetPlayer(&map, city->GetOwner());
            return owner && owner->IsCaptured() &&
                   EventRaceIncludesPlayer(map, owner->GetCapturedBy(), event);
        }
        return EventRaceIncludesPlayer(map, city->GetOwner(), event);
    }

private:
    const CNorCondOwnCity& m_record;
};

// Reads the record of destroyed stacks instead of the map's living ones, so it can hold after the
// stack itself is gone.
class CTestKillStack : public ITestCondition {
public:
    explicit CTestKillStack(const CNorCondKillStack& record) : m_record(record) {}
    bool Test(const INorvastObjectMap& map, const CNorvastID&, const CNorvastID& event) override {
        const CNorStackDestroyed* destroyed = GetStackDestroyed(&map);
        const CNorvastID& subject = m_record.GetStack();
        // An empty subject must stop here, since it would match any entry that has no source
        // template.
        if (!destroyed || subject.IsEmpty()) return false;
        for (const CStackDestroyedEntry& entry : destroyed->GetEntries()) {
            // The subject may be a stack or a template. Each entry is compared by both ids, and
            // either match is enough.
            if (entry.stack != subject && entry.sourceTemplate != subject) continue;
            CNorvastID killer = entry.killer;
            // A death without a killer is credited to the neutral player, so it holds only for
            // events that include the neutral race. On a map without that player the entry is
            // passed over and the search goes on.
            if (killer.IsEmpty()) {
                const CNorPlayer* neutral = FindPlayerByRace(LRaceCategory::L_NEUTRAL, &map);
                if (!neutral) continue;
                killer = neutral->GetId();
            }
            if (EventRaceIncludesPlayer(map, killer, event)) return true;
        }
        return false;
    }

private:
    const CNorCondKillStack& m_record;
};

// Holds when at least one owner of such an item is of the event's races. The owners are gathered
// in a set, so a player with several of these items is checked once.
class CTestOwnItem : public ITestCondition {
public:
    explicit CTestOwnItem(const CNorCondOwnItem& record) : m_record(record) {}
    bool Test(const INorvastObjectMap& map, const CNorvastID&, const CNorvastID& event) override {
        if (m_record.GetItemType().IsEmpty()) return false;
        KySet<CNorvastID> owners;
        CollectOwnersOfItemType(&map, m_record.GetItemType(), owners);
        for (const CNorvastID& owner : owners)
            if (EventRaceIncludesPlayer(map, owner, event)) return true;
        return false;
    }

private:
    const CNorCondOwnItem& m_record;
};

// Holds when the named stack has an item of the type, or, for a template, when any stack made from
// it has one. Neither the tested player nor the event's races play a part, so the stack may belong
// to anyone.
class CTestLeaderOwnItem : public ITestCondition {
public:
    explicit CTestLeaderOwnItem(const CNorCondLeaderOwnItem& record) : m_record(record) {}
    bool Test(const INorvastObjectMap& map, const CNorvastID&, const CNorvastID&) override {
        const CNorvastID& type = m_record.GetItemType();
        const CNorvastID& subject = m_record.GetStack();
        if (type.IsEmpty()) return false;
        if (subject.GetType() == kIdTypeStack) {
            const CNorStack* stack = GetStack(&map, subject);
            return stack && HolderHasItemOfType(&map, type, subject);
        }
        // Any subject that is not a stack id is treated as a template; an empty one is turned down
        // inside the helper.
        return CondAnyStackOfTemplate(map, subject, [&](const CNorStack& stack) {
            return HolderHasItemOfType(&map, type, stack.GetId());
        });
    }

private:
    const CNorCondLeaderOwnItem& m_record;
};

// Compares how two fixed players stand to each other with the state the record asks for, whichever
// player or event is being tested.
class CTestDiplomacy : public ITestCondition {
public:
    explicit CTestDiplomacy(const CNorCondDiplomacy& record) : m_record(record) {}
    bool Test(const INorvastObjectMap& map, const CNorvastID&, const CNorvastID&) override {
        const CNorPlayer* first = GetPlayer(&map, m_record.GetPlayer1());
        const CNorPlayer* second = GetPlayer(&map, m_record.GetPlayer2());
        if (!first || !second) return false;
        const CNorDiplomacy* diplomacy = GetDiplomacy(&map);
        // Without a diplomacy object the relation counts as 0 and is put into a band like any
        // other number.
        const int32_t relation =
            diplomacy ? diplomacy->GetRelation(first->GetRaceCategory(), second->GetRaceCategory()) : 0;
        // Bands are compared, not numbers, so two different relations hold as equal when both fall
        // within, say, the neutral band.
        return CondRelationBand(relation) == CondRelationBand(m_record.GetDiplomacy().Get());
    }

private:
    const CNorCondDiplomacy& m_record;
};

// Asks only about the two players named in the record; the tested player and the event do not
// matter.
class CTestAlliance : public ITestCondition {
public:
    explicit CTestAlliance(const CNorCondAlliance& record) : m_record(record) {}
    bool Test(const INorvastObjectMap& map, const CNorvastID&, const CNorvastID&) override {
        return ArePlayersAllied(&map, m_record.GetPlayer1(), m_record.GetPlayer2());
    }

private:
    const CNorCondAlliance& m_record;
};

class CTestLootRuin : public ITestCondition {
public:
    explicit CTestLootRuin(const CNorCondLootRuin& record) : m_record(record) {}
    bool Test(const INorvastObjectMap& map, const CNorvastID&, const CNorvastID& event) override {
        const CNorRuin* ruin = GetRuin(&map, m_record.GetRuin());
        // An empty looter means there is nobody to judge, so the condition fails before the race
        // check.
        return ruin && !ruin->GetLooter().IsEmpty() && EventRaceIncludesPlayer(map, ruin->GetLooter(), event);
    }

private:
    const CNorCondLootRuin& m_record;
};

// Holds when a single race of the event covers at least the asked share of the land. The races are
// measured one by one and their shares are not added up.
class CTestTransformLand : public ITestCondition {
public:
    explicit CTestTransformLand(const CNorCondTerraform& record) : m_record(record) {}
    bool Test(const INorvastObjectMap& map, const CNorvastID&, const CNorvastID& event) override {
        const CNorEvent* tested = GetEvent(&map, event);
        const CNorvastMap* grid = GetNorvastMap(&map);
        if (!tested || !grid) return false;
        KyMap<LTerrainCategory, int32_t> counts;
        int32_t total = 0;
        // Fills both the count for each terrain and the total the percentage is taken from; if it
        // fails, neither can be used.
        if (!grid->CollectFromBlocks(counts, total, &map)) return false;
        // The percentage becomes a count once, before the loop, and reaching it exactly is enough:
        // with a threshold of 250, a count of 250 passes and 249 does not.
        const int32_t threshold = m_record.GetLandPercent().Of(total);
        for (const LRaceCategory& race : tested->GetRaces()) {
            // The neutral race, and a race nobody plays on this map, cannot meet the condition
            // even if its terrain is widespread.
            if (IsNeutralRace(race) || !FindPlayerByRace(race, &map)) continue;
            auto found = counts.find(RaceToTerrainCategory(race));
            // A terrain missing from the map of counts means the race has no land, not an error.
            const int32_t count = found != counts.end() ? found->second : 0;
            if (count >= threshold) return true;
        }
        return false;
    }

private:
    const CNorCondTerraform& m_record;
};

// Holds when the player of at least one of the event's races is among the site's visitors. A race
// without a player on the map is skipped.
class CTestVisitSite : public ITestCondition {
public:
    explicit CTestVisitSite(const CNorCondVisitSite& record) : m_record(record) {}
    bool Test(const INorvastObjectMap& map, const CNorvastID&, const CNorvastID& event) override {
        const CNorEvent* tested = GetEvent(&map, event);
        const CNorSite* site = GetSite(&map, m_record.GetSite());
        if (!tested || !site) return false;
        for (const LRaceCategory& race : tested->GetRaces()) {
            const CNorPlayer* player = FindPlayerByRace(race, &map);
            if (player && site->HasVisiter(player->GetId())) return true;
        }
        return false;
    }

private:
    const CNorCondVisitSite& m_record;
};

// Holds when the named stack, or a stack made from the named template, is in the location. It
// needs a triggerer, so it cannot hold at a turn start.
class CTestLeaderToZone : public ITestCondition {
public:
    CTestLeaderToZone(const CNorCondLeaderToZone& record, const CNorvastID& triggerer)
        : m_record(record), m_triggerer(triggerer) {}
    bool Test(const INorvastObjectMap& map, const CNorvastID& player, const CNorvastID&) override {
        if (m_triggerer.IsEmpty()) return false;
        const CNorvastID& subject = m_record.GetStack();
        // For a stack id, the triggering stack must exist, but the position checked is that of the
        // record's stack, which may be a different one. Its owner is not asked about.
        if (subject.GetType() == kIdTypeStack)
            return CondTriggeringStack(map, m_triggerer) &&
                   IsStackInLocation(map, m_record.GetLocation(), subject);
        // For a template, the stack must also belong to the player being tested, so the answer can
        // differ from one candidate to the next.
        return CondAnyStackOfTemplate(map, subject, [&](const CNorStack& stack) {
            return stack.GetOwner() == player &&
                   IsStackInLocation(map, m_record.GetLocation(), stack.GetId());
        });
    }

private:
    const CNorCondLeaderToZone& m_record;
    CNorvastID m_triggerer;
};

// Holds when the stack visiting the city is the named one or was made from the named template. Who
// owns the city or the stack does not matter.
class CTestLeaderToCity : public ITestCondition {
public:
    explicit CTestLeaderToCity(const CNorCondLeaderToCity& record) : m_record(record) {}
    bool Test(const INorvastObjectMap& map, const CNorvastID&, const CNorvastID&) override {
        const CFortification* city = GetFortification(&map, m_record.GetCity());
        const CNorvastID& subject = m_record.GetStack();
        if (!city || subject.IsEmpty() || city->GetVisitingStack().IsEmpty()) return false;
        // A direct match on the id settles it; only a template subject needs the visiting stack to
        // be looked up for its source.
        if (city->GetVisitingStack() == subject) return true;
        if (subject.GetType() != kIdTypeStackTemplate) return false;
        const CNorStack* inside = GetStack(&map, city->GetVisitingStack());
        return inside && inside->GetSourceTemplate() == subject;
    }

private:
    const CNorCondLeaderToCity& m_record;
};

// Makes the same checks as CTestLocation and then asks that the triggering stack carry the item.
// An item worn in an equipment slot counts as well as one in the inventory.
class CTestItemToLocation : public ITestCondition {
public:
    CTestItemToLocation(const CNorCondItemToLocation& record, const CNorvastID& triggerer)
        : m_record(record), m_triggerer(triggerer) {}
    bool Test(const INorvastObjectMap& map, const CNorvastID&, const CNorvastID& event) override {
        const CNorStack* stack = CondTriggeringStack(map, m_triggerer);
        return stack && EventRaceIncludesPlayer(map, stack->GetOwner(), event) &&
               IsStackInLocation(map, m_record.GetLocation(), m_triggerer) &&
               CondStackCarries(map, *stack, m_record.GetItemType());
    }

private:
    const CNorCondItemToLocation& m_record;
    CNorvastID m_triggerer;
};

// Holds when a stack is on the map, or when it is not, as the record chooses. A template stands
// for any stack made from it.
class CTestStackExists : public ITestCondition {
public:
    explicit CTestStackExists(const CNorCondStackExists& record) : m_record(record) {}
    bool Test(const INorvastObjectMap& map, const CNorvastID&, const CNorvastID&) override {
        const CNorvastID& subject = m_record.GetStack();
        bool exists = false;
        if (subject.GetType() == kIdTypeStack && !subject.IsEmpty())
            exists = GetStack(&map, subject) != nullptr;
        else if (CondIsTemplateId(map, subject))
            exists = CondAnyStackOfTemplate(map, subject, [](const CNorStack&) { return true; });
        else
            return false; // neither a stack id nor a template of the map: nothing to ask about
        // Zero asks for presence and any other number for absence: with 1, a stack id that finds
        // no stack holds. An id of neither kind has already answered false above, even where
        // absence is asked for.
        return m_record.GetMiscInt() == 0 ? exists : !exists;
    }

private:
    const CNorCondStackExists& m_record;
};

// What a test may take from the evaluation besides its record.
struct CondTestContext {
    bool turnStart;
    CNorvastID triggerer;
};

// Chooses what to pass by the constructor the test offers: CTestFrequency takes the turn-start
// flag, CTestLocation the triggerer, CTestOwnCity the record alone. A new test therefore gets its
// context by declaring the matching constructor, but one that needs both values would need a
// branch of its own.
template <class T, class R>
std::unique_ptr<ITestCondition> CondMake(const R& record, const CondTestContext& context) {
    if constexpr (std::is_constructible_v<T, const R&, bool>)
        return std::make_unique<T>(record, context.turnStart);
    else if constexpr (std::is_constructible_v<T, const R&, const CNorvastID&>)
        return std::make_unique<T>(record, context.triggerer);
    else
        return std::make_unique<T>(record);
}

// One row per condition kind: its constant, its record class and its test.
#define EVENT_TEST_CONDITIONS(X)                                                                             \
    X(L_FREQUENCY, CNorCondFrequency, CTestFrequency)                                                        \
    X(L_LOCATION, CNorCondLocation, CTestLocation)                                                           \
    X(L_ENTER_CITY, CNorCondEnterCity, CTestEnterCity)                                                       \
    X(L_OWN_CITY, CNorCondOwnCity, CTestOwnCity)                                                             \
    X(L_KILL_STACK, CNorCondKillStack, CTestKillStack)                                                       \
    X(L_OWN_ITEM, CNorCondOwnItem, CTestOwnItem)                                                             \
    X(L_LEADER_OWN_ITEM, CNorCondLeaderOwnItem, CTestLeaderOwnItem)                                          \
    X(L_DIPLOMACY, CNorCondDiplomacy, CTestDiplomacy)                                                        \
    X(L_ALLIANCE, CNorCondAlliance, CTestAlliance)                                                           \
    X(L_LOOT_RUIN, CNorCondLootRuin, CTestLootRuin)                                                          \
    X(L_TRANSFORM_LAND, CNorCondTerraform, CTestTransformLand)                                               \
    X(L_VISIT_SITE, CNorCondVisitSite, CTestVisitSite)                                                       \
    X(L_LEADER_TO_ZONE, CNorCondLeaderToZone, CTestLeaderToZone)                                             \
    X(L_LEADER_TO_CITY, CNorCondLeaderToCity, CTestLeaderToCity)                                             \
    X(L_ITEM_TO_LOCATION, CNorCondItemToLocation, CTestItemToLocation)                                       \
    X(L_STACK_EXISTS, CNorCondStackExists, CTestStackExists)

} // namespace

// Builds the test for one condition, or null when none fits. The evaluator takes null as a
// condition that does not hold, so the whole event then fails for that player.
std::unique_ptr<ITestCondition> CreateTestCondition(const CNorEvCondition& condition, bool turnStart,
                                                    const CNorvastID& triggerer) {
    const LEventCondCategory& category = condition.GetCategory();
    if (!category.IsResolved()) return nullptr;
    const CondTestContext context{turnStart, triggerer};
// Each row becomes one comparison and an early return. The checked cast gives null when the
// record's class does not fit its category, so a mismatched record yields no test instead of being
// read as the wrong class.
#define EVENT_TEST_CONDITION_ROW(constant, Record, Test)                                                     \
    if (category == LEventCondCategory::constant) {                                                          \
        const auto* record = dynamic_cast<const Record*>(&condition);                                        \
        return record ? CondMake<Test>(*record, context) : nullptr;                                          \
    }
    // Adding a row to the table is enough to make a new kind known here; a category without a row
    // falls through to the null below.
    EVENT_TEST_CONDITIONS(EVENT_TEST_CONDITION_ROW)
#undef EVENT_TEST_CONDITION_ROW
    return nullptr;
}

// False when either id finds nothing on the map, so callers can pass an owner or captor without
// checking first that he exists.
bool EventRaceIncludesPlayer(const INorvastObjectMap& map, const CNorvastID& player,
                             const CNorvastID& event) {
    const CNorPlayer* found = GetPlayer(&map, player);
    const CNorEvent* tested = GetEvent(&map, event);
    return found && tested && tested->AppliesToRace(found->GetRaceCategory());
}

// Tells whether a stack stands on the map within a location's rectangle. A missing stack or
// location gives false.
bool IsStackInLocation(const INorvastObjectMap& map, const CNorvastID& location, const CNorvastID& stack) {
    const CNorStack* found = stack.IsEmpty() ? nullptr : GetStack(&map, stack);
    // A stack that is inside another object does not count, even if that object lies in the
    // rectangle. The location is looked up here because its rectangle is asked for right after.
    if (!found || !found->GetInside().IsEmpty() || !GetLocation(&map, location)) return false;
    return GetLocationRect(&map, location).Contains(found->GetPosition());
}
