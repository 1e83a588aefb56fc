/*
 * Keeps a scenario event's conditions and effects, carries the event through its streams, and
 * answers which events win or lose the scenario. The event's own fields and its two list counts
 * share one record, while conditions and effects go to streams of their own, keyed by the event's
 * id. Reading builds each list aside and puts it in place once complete. Effects end up ordered by
 * number, which matters because the win queries look at the last effect alone. The free functions
 * at the end walk the map's events and turn the conditions of the deciding ones into target ids.
 */
#include "ScenLib/CNorEvent.h"

#include "ScenLib/CFortification.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CStreamKeys.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ItemQueries.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

#include <algorithm>
#include <typeinfo>

namespace {

// One race with the field names of its two flags. The race is held by reference, so a lookup sees
// the constant as it is at that moment, not a copy taken when the table was initialised.
struct EventRaceField {
    const char* field;
    const char* verifierField;
    const LRaceCategory& race;
};

// The race flags in the order they are streamed.
const EventRaceField kEventRaceFields[] = {
    {"HUMAN", "VERHUMAN", LRaceCategory::L_HUMAN},       {"DWARF", "VERDWARF", LRaceCategory::L_DWARF},
    {"UNDEAD", "VERUNDEAD", LRaceCategory::L_UNDEAD},    {"HERETIC", "VERHERETIC", LRaceCategory::L_HERETIC},
    {"NEUTRAL", "VERNEUTRAL", LRaceCategory::L_NEUTRAL},
};

// One flag per race; reading replaces the set with the races whose flag is set.
void StreamEventRaces(INorvastStream& s, bool verifier, CNorEvent::RaceSet& races) {
    CNorEvent::RaceSet read;
    for (const EventRaceField& row : kEventRaceFields) {
        // When writing, this value goes out; when reading, the stream overwrites it, and the line
        // after the call collects the result.
        bool set = races.count(row.race) != 0;
        s.StreamBool(verifier ? row.verifierField : row.field, &set);
        if (set) read.insert(row.race);
    }
    // Replaced only after the last flag was read, so an exception halfway leaves the caller's set
    // as it was.
    if (s.IsReading()) races = std::move(read);
}

CStreamKeys EventKeys(const CNorvastID& event) {
    CStreamKeys keys;
    keys.AddId("ID", event);
    return keys;
}

// Decides both the count and the records in StreamEffects, so the two cannot disagree. Outside the
// network every effect is carried.
bool IsEventCarried(const INorvastStreamEnv* env, const CNorEvEffect& effect) {
    return env->GetEnvType() != kStreamEnvNetwork || IsEvEffectInMessages(effect);
}

// By class: the categories of the kinds are all alike while the global data is not loaded. The
// class is final, so comparing the type answers what a cast would, without the cast's search.
int CountUnfogEffects(const std::vector<std::unique_ptr<CNorEvEffect>>& effects) {
    return static_cast<int>(std::count_if(effects.begin(), effects.end(), [](const auto& effect) {
        return effect && typeid(*effect) == typeid(CNorEffectUnfog);
    }));
}

// Null unless the very last effect is a win effect: with a win effect followed by a popup, the
// event does not count as one that ends the scenario.
const CNorEffectWin* LastWinEffect(const CNorEvent& event) {
    const int32_t count = event.GetEffectCount();
    return count > 0 ? dynamic_cast<const CNorEffectWin*>(event.GetEffect(count - 1)) : nullptr;
}

// The id a target stands for: a stack inside a fortification is the fortification when asked.
CNorvastID EventStackTarget(const INorvastObjectMap* map, const CNorvastID& stack, bool toFortification) {
    const CNorStack* found = GetStack(map, stack);
    // A stack the map does not hold falls through and keeps its own id.
    if (toFortification && found && found->IsInside()) return found->GetInside();
    return stack;
}

// Every holder of an item of the type: fortifications, merchants that sell it, ruins that give it,
// stacks (a stack inside a fortification as the fortification) and bags.
void AddItemTypeHolders(const INorvastObjectMap* map, const CNorvastID& itemType,
                        KySet<CNorvastID>& targets) {
    for (iterator_omap it(map, kIdTypeFortification); !it.IsEnd(); it.Next())
        if (HolderHasItemOfType(map, itemType, *it.GetId())) targets.insert(*it.GetId());
    for (iterator_omap it(map, kIdTypeSite); !it.IsEnd(); it.Next()) {
        // Sites that are not merchants give null here and are skipped.
        const auto* merchant = ScenarioObjectCast<CNorSiteMerchant>(map->FindObject(*it.GetId()));
        if (merchant && merchant->FindGoods(itemType) != merchant->SiteGoodsEnd())
            targets.insert(*it.GetId());
    }
    for (iterator_omap it(map, kIdTypeRuin); !it.IsEnd(); it.Next()) {
        const CNorRuin* ruin = GetRuin(map, *it.GetId());
        if (ruin && ruin->GetItem() == itemType) targets.insert(*it.GetId());
    }
    for (iterator_omap it(map, kIdTypeStack); !it.IsEnd(); it.Next())
        if (HolderHasItemOfType(map, itemType, *it.GetId()))
            targets.insert(EventStackTarget(map, *it.GetId(), true));
    for (iterator_omap it(map, kIdTypeBag); !it.IsEnd(); it.Next())
        if (HolderHasItemOfType(map, itemType, *it.GetId())) targets.insert(*it.GetId());
}

} // namespace

CNorEvent::CNorEvent(const CNorvastID& id) : INorScenarioObject(id), m_name(id) {
    m_conditions.reserve(1);
    m_effects.reserve(1);
}

// Destroys effects before conditions, each list from its last entry to its first; a vector's own
// destructor leaves the order of its elements unspecified.
CNorEvent::~CNorEvent() {
    while (!m_effects.empty())
        m_effects.pop_back();
    while (!m_conditions.empty())
        m_conditions.pop_back();
}

// The visitor's value is not used. The result is true even when the flag already had the wanted
// value.
bool CNorEvent::SetEnabled(const CScenarioVisitor&, bool enabled) {
    m_enabled = enabled;
    return true;
}

const CNorEvCondition* CNorEvent::GetCondition(int32_t index) const {
    // With two conditions, indexes -1 and 2 both give null. The event keeps ownership of what it
    // returns, and reading the event from a stream destroys the old entries.
    if (index < 0 || index >= GetConditionCount()) return nullptr;
    return m_conditions[static_cast<size_t>(index)].get();
}

const CNorEvEffect* CNorEvent::GetEffect(int32_t index) const {
    if (index < 0 || index >= GetEffectCount()) return nullptr;
    return m_effects[static_cast<size_t>(index)].get();
}

// Gives the position of the first effect with the number, or -1. Number and position can differ:
// if effects 0 and 1 were not carried over the network, effect 2 arrives at position 0, and
// looking for 2 returns 0.
int32_t CNorEvent::FindEffectIndex(int32_t number) const {
    for (size_t i = 0; i < m_effects.size(); ++i)
        if (m_effects[i]->GetNumber() == number) return static_cast<int32_t>(i);
    return -1;
}

void CNorEvent::AddCondition(std::unique_ptr<CNorEvCondition> condition) {
    // Null is dropped because streaming and target collection use each entry without testing it.
    if (condition) m_conditions.push_back(std::move(condition));
}

void CNorEvent::AddEffect(std::unique_ptr<CNorEvEffect> effect) {
    // The effect keeps the number its owner gave it; adding does not number it by position. Since
    // reading sorts by number, effects must be numbered in list order for the last one to stay
    // last.
    if (effect) m_effects.push_back(std::move(effect));
}

void CNorEvent::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    StreamOpener opener(env, scenstream::kEvent, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    // The tables list an unfog effect's players under the event's id, with one count per id: a
    // second list would collide with the first. A file keeps its lists in order and holds both.
    if (s.IsWriting() && env->GetEnvType() == kStreamEnvDatabase && CountUnfogEffects(m_effects) > 1)
        ThrowScenarioFieldError(m_id.ToString().c_str(), "Event: more than one unfog effect");
    s.BegRecord();
    // Streams a copy, so that reading cannot change the id under which the map holds this object.
    CNorvastID id = m_id;
    s.StreamId("ID", &id);
    // The map keys the object by its identifier: a record of another one cannot be this object.
    if (id != m_id) ThrowInvalidValue("ID", id.ToString().c_str());
    s.StreamText("NAME_TXT", &m_name);
    StreamEventRaces(s, false, m_races);
    // This one field decides for the whole group of verifier flags. A record without it is read as
    // having all five races set, which also satisfies the non-empty test in IsValid.
    if (s.HasField("VERHUMAN")) {
        StreamEventRaces(s, true, m_verifierRaces);
    } else if (s.IsReading()) {
        m_verifierRaces.clear();
        for (const EventRaceField& row : kEventRaceFields)
            m_verifierRaces.insert(row.race);
    }
    s.StreamBool("ENABLED", &m_enabled);
    s.StreamBool("OCCUR_ONCE", &m_occursOnce);
    StreamPercent(s, "CHANCE", &m_chance);
    if (s.HasField("ORDER"))
        s.StreamInt("ORDER", &m_order);
    else if (s.IsReading())
        m_order = 0;
    // Both lists are streamed while the event's record is still open, because their counts are
    // fields of that record.
    StreamConditions(env, s);
    StreamEffects(env, s);
    s.EndRecord();
    opener.Close();
}

// Adds one condition and one effect of each kind, so that streaming the sample passes through the
// fields of every kind. The unfog effect gets one empty player id so that its separate player list
// has a record too. One unfog effect is also the most a database write accepts.
void CNorEvent::FillSchemaSample() {
#define SCENLIB_SAMPLE_CONDITION(category, cls) m_conditions.push_back(std::make_unique<cls>());
    SCENLIB_EV_CONDITIONS(SCENLIB_SAMPLE_CONDITION)
#undef SCENLIB_SAMPLE_CONDITION
#define SCENLIB_SAMPLE_EFFECT(category, cls)                                                                 \
    m_effects.push_back(std::make_unique<cls>(m_id));                                                        \
    if (auto* unfog = dynamic_cast<CNorEffectUnfog*>(m_effects.back().get()))                                \
        unfog->players.insert(CNorvastID());
    SCENLIB_EV_EFFECTS(SCENLIB_SAMPLE_EFFECT)
#undef SCENLIB_SAMPLE_EFFECT
}

void CNorEvent::StreamConditions(INorvastStreamEnv* env, INorvastStream& s) {
    // The count goes into the event's record, not into the conditions' stream; when reading, it
    // alone tells how many records to take.
    const int32_t count = StreamRecordListLength(s, "COND_QTY", m_conditions.size());
    StreamOpener opener(env, scenstream::kEventConditions, EventKeys(m_id));
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& records = *opener;
    if (s.IsWriting()) {
        for (auto& condition : m_conditions) {
            records.BegRecord();
            StreamEvConditionRecord(records, condition);
            records.EndRecord();
        }
    } else {
        // The list grows as records come: a count from the data allocates nothing by itself.
        std::vector<std::unique_ptr<CNorEvCondition>> read;
        read.reserve(1);
        for (int32_t i = 0; i < count; ++i) {
            std::unique_ptr<CNorEvCondition> condition;
            records.BegRecord();
            StreamEvConditionRecord(records, condition);
            records.EndRecord();
            read.push_back(std::move(condition));
        }
        // Reached only when every record was read; an exception before this keeps the old
        // conditions.
        m_conditions = std::move(read);
    }
    opener.Close();
}

void CNorEvent::StreamEffects(INorvastStreamEnv* env, INorvastStream& s) {
    // The count must match the records written below. Of five effects with one win and one popup,
    // a network stream announces and writes 2, any other stream 5.
    size_t carried = 0;
    for (const auto& effect : m_effects)
        if (IsEventCarried(env, *effect)) ++carried;
    const int32_t count = StreamRecordListLength(s, "EFFECT_QTY", carried);
    StreamOpener opener(env, scenstream::kEventEffects, EventKeys(m_id));
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& records = *opener;
    if (s.IsWriting()) {
        for (auto& effect : m_effects) {
            if (!IsEventCarried(env, *effect)) continue;
            records.BegRecord();
            StreamEvEffectRecord(env, records, m_id, effect);
            records.EndRecord();
        }
    } else {
        std::vector<std::unique_ptr<CNorEvEffect>> read;
        read.reserve(1);
        for (int32_t i = 0; i < count; ++i) {
            // A new, empty pointer for each record, which the call fills or else throws.
            std::unique_ptr<CNorEvEffect> effect;
            records.BegRecord();
            StreamEvEffectRecord(env, records, m_id, effect);
            records.EndRecord();
            read.push_back(std::move(effect));
        }
        // Effects of equal numbers keep the order they were stored in. A list written by this
        // routine comes sorted already, and the sort would only take a buffer for nothing.
        auto byNumber = [](const auto& a, const auto& b) { return a->GetNumber() < b->GetNumber(); };
        // Stored numbers 2, 0, 1 become 0, 1, 2, so effect 2 is the last one, which LastWinEffect
        // examines.
        if (!std::is_sorted(read.begin(), read.end(), byNumber))
            std::stable_sort(read.begin(), read.end(), byNumber);
        m_effects = std::move(read);
        // Remembers that effects may have been left out, so IsValid accepts an empty list. Reading
        // from another kind of stream clears the flag again.
        m_effectsFiltered = env->GetEnvType() == kStreamEnvNetwork;
    }
    opener.Close();
}

// Checks the event's own make-up only. The map is not used, and the ids inside conditions and
// effects are not checked here.
bool CNorEvent::IsValid(INorvastObjectMap*) {
    return !m_races.empty() && !m_verifierRaces.empty() && !m_chance.IsNegative() && !m_conditions.empty() &&
           (!m_effects.empty() || m_effectsFiltered) && CountUnfogEffects(m_effects) <= 1;
}

CNorEvent* GetEvent(const INorvastObjectMap* map, const CNorvastID& event) {
    return map ? ScenarioObjectCast<CNorEvent>(map->FindObject(event)) : nullptr;
}

CNorEvent* GetEventForChange(INorvastObjectMap* map, const CNorvastID& event) {
    // Looks the event up for reading first, so a change is requested only for an id known to be an
    // event, and the cast below relies on that test.
    if (!GetEvent(map, event)) return nullptr;
    return static_cast<CNorEvent*>(map->FindObjectForChange(event));
}

// For a win, the player named by the effect must exist and be of the race. For a loss, the
// effect's player is ignored: an enabled event that applies to the race is enough.
bool IsWinEventFor(const INorvastObjectMap* map, const CNorEvent& event, const LRaceCategory& race,
                   bool win) {
    if (!event.IsEnabled() || !event.AppliesToRace(race)) return false;
    const CNorEffectWin* effect = LastWinEffect(event);
    if (!effect || effect->winScenario != win) return false;
    if (!win) return true;
    const CNorPlayer* player = GetPlayer(map, effect->player);
    return player && player->GetRaceCategory() == race;
}

void CollectObjectiveTargets(const INorvastObjectMap* map, const CNorvastID& player,
                             bool stackToFortification, KySet<CNorvastID>& targets) {
    // Cleared before the player is looked up, so an empty or unknown player leaves no old targets
    // behind.
    targets.clear();
    const CNorPlayer* found = player.IsEmpty() ? nullptr : GetPlayer(map, player);
    if (!found) return;
    const LRaceCategory race = found->GetRaceCategory();
    std::vector<const CNorEvent*> taken;
    // Losing events are searched only when no winning event was found. With two winning events and
    // one losing event, the targets come from the two winning ones.
    for (bool win : {true, false}) {
        for (iterator_omap it(map, kIdTypeEvent); !it.IsEnd(); it.Next()) {
            const CNorEvent* event = GetEvent(map, *it.GetId());
            if (event && IsWinEventFor(map, *event, race, win)) taken.push_back(event);
        }
        if (!taken.empty()) break;
    }
    for (const CNorEvent* event : taken)
        for (int32_t i = 0; i < event->GetConditionCount(); ++i) {
            KySet<CNorvastID> ids;
            event->GetCondition(i)->CollectIds(ids);
            for (const CNorvastID& id : ids) {
                if (id.IsEmpty()) continue;
                // A stack may be replaced by the fortification it stands in, an item type by
                // whatever holds such an item, and other ids are taken as they are.
                if (id.GetType() == kIdTypeStack)
                    targets.insert(EventStackTarget(map, id, stackToFortification));
                else if (id.GetType() == kIdTypeItemType)
                    AddItemTypeHolders(map, id, targets);
                else
                    targets.insert(id);
            }
        }
}

// Broader than IsWinEventFor: the player argument is not used, and disabled events, events of any
// race and both values of winScenario count. The last effect must still be a win effect.
bool HasWinEventWithCondition(const INorvastObjectMap* map, const CNorvastID&,
                              const LEventCondCategory& category) {
    if (!map) return false;
    for (iterator_omap it(map, kIdTypeEvent); !it.IsEnd(); it.Next()) {
        const CNorEvent* event = GetEvent(map, *it.GetId());
        if (!event || !LastWinEffect(*event)) continue;
        for (int32_t i = 0; i < event->GetConditionCount(); ++i)
            if (event->GetCondition(i)->GetCategory() == category) return true;
    }
    return false;
}
