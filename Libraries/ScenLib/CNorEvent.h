#pragma once
// A scenario event: the races it applies to, whether it is enabled and how often and how likely it
// fires, the conditions that must hold and the effects that then run in the order of their numbers.
// The event owns its conditions and effects. It streams one record of "SEvent.dbf", its conditions
// as records of "SEvCond.dbf" and its effects as records of "SEvEffec.dbf", both keyed by "ID" = the
// event. A message carries only the win and popup effects.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KySet.h"
#include "ScenLib/CNorEvCondition.h"
#include "ScenLib/CNorEvEffect.h"
#include "ScenLib/IEventEffects.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/ScenarioText.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class CScenarioVisitor;

class CNorEvent : public INorScenarioObject, public IEventEffects {
public:
    static constexpr int kType = kIdTypeEvent;
    using RaceSet = std::set<LRaceCategory>;

    explicit CNorEvent(const CNorvastID& id);
    // Deletes the effects and then the conditions, each list last first.
    ~CNorEvent() override;

    // See the file comment. Writing to the tables refuses an event with two unfog effects: their player
    // lists would share the event's key and count there.
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;
    // One condition and one effect of each kind, in the order of their lists.
    void FillSchemaSample() override;
    // Both race sets hold a race, the chance is not negative, there is a condition and an effect, and
    // at most one effect unfogs (the tables hold no more). An event read from a message may hold no
    // effect: the message leaves out all but the win and popup effects.
    bool IsValid(INorvastObjectMap* map) override;

    const char* GetName() const { return m_name.c_str(); }
    void SetName(const char* name) { m_name.SetText(name); }
    const RaceSet& GetRaces() const { return m_races; }
    void SetRaces(const RaceSet& races) { m_races = races; }
    // Stored and streamed only.
    const RaceSet& GetVerifierRaces() const { return m_verifierRaces; }
    void SetVerifierRaces(const RaceSet& races) { m_verifierRaces = races; }
    bool IsEnabled() const { return m_enabled; }
    // For building an event; a scenario in play changes it through its visitor.
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool SetEnabled(const CScenarioVisitor& visitor, bool enabled);
    bool OccursOnce() const { return m_occursOnce; }
    void SetOccursOnce(bool once) { m_occursOnce = once; }
    // Stored and streamed only.
    int32_t GetOrder() const { return m_order; }
    void SetOrder(int32_t order) { m_order = order; }
    const CPercent& GetChance() const { return m_chance; }
    // False, and nothing changes, for a value outside -100..100.
    bool SetChance(int32_t chance) { return m_chance.Set(chance); }
    bool AppliesToRace(const LRaceCategory& race) const { return m_races.count(race) != 0; }

    int32_t GetConditionCount() const { return static_cast<int32_t>(m_conditions.size()); }
    // Null for an index outside the list.
    const CNorEvCondition* GetCondition(int32_t index) const;
    int32_t GetEffectCount() const override { return static_cast<int32_t>(m_effects.size()); }
    // Null for an index outside the list.
    const CNorEvEffect* GetEffect(int32_t index) const override;
    // The index of the first effect of the number; -1 when none has it.
    int32_t FindEffectIndex(int32_t number) const;

    // Appends; a null one is ignored. The effects keep the order they are added in until a load sorts
    // them by number.
    void AddCondition(std::unique_ptr<CNorEvCondition> condition);
    void AddEffect(std::unique_ptr<CNorEvEffect> effect);

private:
    void StreamConditions(INorvastStreamEnv* env, INorvastStream& s);
    void StreamEffects(INorvastStreamEnv* env, INorvastStream& s);

    ScenarioText m_name;
    RaceSet m_races;
    RaceSet m_verifierRaces;
    bool m_enabled = true;
    bool m_occursOnce = true;
    int32_t m_order = 0;
    CPercent m_chance{100};
    // The effects were read from a message, which carries only some of them.
    bool m_effectsFiltered = false;
    std::vector<std::unique_ptr<CNorEvCondition>> m_conditions;
    std::vector<std::unique_ptr<CNorEvEffect>> m_effects;
};

// The event under the id, for reading or for change; null when absent or of another class.
CNorEvent* GetEvent(const INorvastObjectMap* map, const CNorvastID& event);
CNorEvent* GetEventForChange(INorvastObjectMap* map, const CNorvastID& event);

// The event is enabled, applies to the race and its last effect is a win whose "WIN_SCEN" is `win`;
// a winning one must also name a player of the race.
bool IsWinEventFor(const INorvastObjectMap* map, const CNorEvent& event, const LRaceCategory& race, bool win);
// Replaces `targets` with the ids the conditions of the player's objective events name: the events
// that win the scenario for the player's race, or when there are none those that end it without a
// win. A stack inside a fortification counts as the fortification when `stackToFortification`; an
// item type counts as every holder of an item of the type. Empty for no player or a missing one.
void CollectObjectiveTargets(const INorvastObjectMap* map, const CNorvastID& player,
                             bool stackToFortification, KySet<CNorvastID>& targets);
// Some event whose last effect is a win has a condition of the category.
bool HasWinEventWithCondition(const INorvastObjectMap* map, const CNorvastID& player,
                              const LEventCondCategory& category);
