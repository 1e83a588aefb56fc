#pragma once
// The temporary spell and potion effects on the units of a scenario: which unit, what caused it
// (a spell or an item type), who cast it and the turn on which it ends. The modifier itself sits
// on the unit; this list records that it is there and until when. One object per scenario, under
// a fixed identifier made from the scenario's; no two entries share both unit and origin.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyVector.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"

class CScenarioVisitor;

struct CSpellEffectEntry {
    CNorvastID unit;
    // A spell or an item type.
    CNorvastID origin;
    CNorvastID caster;
    TurnValue turnStop{-1};
};

class CNorSpellEffects : public INorScenarioObject {
public:
    static constexpr int kType = kIdTypeSpellEffects;
    using Entries = KyVector<CSpellEffectEntry>;
    using const_iterator = Entries::const_iterator;

    explicit CNorSpellEffects(const CNorvastID& id);
    ~CNorSpellEffects() override;

    const Entries& GetEntries() const { return m_entries; }
    const_iterator Begin() const { return m_entries.begin(); }
    const_iterator End() const { return m_entries.end(); }
    // The entry of that unit and origin, or End.
    const_iterator FindSpellEffect(const CNorvastID& unit, const CNorvastID& origin) const;

    // Refused when an entry of that unit and origin exists; else appended.
    bool AddSpellEffect(const CScenarioVisitor& visitor, const CNorvastID& unit, const CNorvastID& origin,
                        const CNorvastID& caster, const TurnValue& turnStop);
    // Refused when no entry matches.
    bool RemoveSpellEffect(const CScenarioVisitor& visitor, const CNorvastID& unit, const CNorvastID& origin);

    // Stream "SSEffec.dbf": the count (SPELLEFFECTS), then per entry "UNIT_ID", "ORIGIN_ID",
    // "CASTER_ID" and "TURN_STOP". Two entries of one unit and origin fail the load.
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;
    void FillSchemaSample() override;
    // Every entry's unit is a unit of the map.
    bool IsValid(INorvastObjectMap* map) override;

private:
    Entries m_entries;
};

// Category and number of the scenario identifier, type ET, counter 0.
CNorvastID GetSpellEffectsId(const CNorvastID& scenarioId);
// The map's spell effects, for reading or for change; null when absent or of another class.
CNorSpellEffects* GetSpellEffects(const INorvastObjectMap* map);
CNorSpellEffects* GetSpellEffectsForChange(INorvastObjectMap* map);
// The modifier an origin puts on a unit: a spell of category L_LOWER or L_BOOST gives its
// modifier, an item type with the boosting-potion view gives that view's; null for anything else.
const CNorvastID* GetEffectModifier(const CNorvastID& origin);
