/*
 * Holds the list of temporary effects on units, keyed by the pair of unit and origin, and works
 * out which modifier an origin stands for. Adding, removing and loading all keep that pair unique,
 * so a lookup can stop at its first match. Loading builds a separate list and puts it in place
 * only once every record has passed. The list does not touch the units themselves:
 * GetEffectModifier only names the modifier, and applying or removing it is left to the caller.
 */
#include "ScenLib/CNorSpellEffects.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/IItem.h"
#include "GlobalData/TStrategicSpell.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

#include <algorithm>

CNorSpellEffects::CNorSpellEffects(const CNorvastID& id) : INorScenarioObject(id) {}

CNorSpellEffects::~CNorSpellEffects() = default;

// A linear search on both fields; the caster plays no part, so one unit cannot hold the same
// origin twice even from two casters.
CNorSpellEffects::const_iterator CNorSpellEffects::FindSpellEffect(const CNorvastID& unit,
                                                                   const CNorvastID& origin) const {
    return std::find_if(m_entries.begin(), m_entries.end(), [&](const CSpellEffectEntry& entry) {
        return entry.unit == unit && entry.origin == origin;
    });
}

bool CNorSpellEffects::AddSpellEffect(const CScenarioVisitor&, const CNorvastID& unit,
                                      const CNorvastID& origin, const CNorvastID& caster,
                                      const TurnValue& turnStop) {
    // An existing entry is left as it was, with its caster and stop turn: adding the pair again
    // with a later turn does not prolong the effect. A caller that wants this has to remove the
    // entry first.
    if (FindSpellEffect(unit, origin) != End()) return false;
    m_entries.push_back(CSpellEffectEntry{unit, origin, caster, turnStop});
    return true;
}

bool CNorSpellEffects::RemoveSpellEffect(const CScenarioVisitor&, const CNorvastID& unit,
                                         const CNorvastID& origin) {
    const_iterator it = FindSpellEffect(unit, origin);
    if (it == End()) return false;
    // The search gives a const iterator, which is turned into a mutable one through its distance
    // from the start: a match at index 2 erases begin() + 2. Later entries move down and keep
    // their order, and iterators to them become invalid.
    m_entries.erase(m_entries.begin() + (it - m_entries.begin()));
    return true;
}

void CNorSpellEffects::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    StreamOpener opener(env, scenstream::kSpellEffects, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    // Matters for writing; when reading, the streamed length replaces it and sets how many records
    // the loop below takes.
    int32_t count = static_cast<int32_t>(m_entries.size());
    StreamListLength(env, kCountSpellEffects, m_id, &count);
    auto streamEntry = [&s](CSpellEffectEntry& entry) {
        s.BegRecord();
        s.StreamId("UNIT_ID", &entry.unit);
        s.StreamId("ORIGIN_ID", &entry.origin);
        s.StreamId("CASTER_ID", &entry.caster);
        StreamTurn(s, "TURN_STOP", &entry.turnStop);
        s.EndRecord();
    };
    if (s.IsWriting()) {
        for (CSpellEffectEntry& entry : m_entries)
            streamEntry(entry);
        opener.Close();
        return;
    }
    // The list grows as records come: a count from the data allocates nothing by itself.
    Entries entries;
    for (int32_t i = 0; i < count; ++i) {
        CSpellEffectEntry entry;
        streamEntry(entry);
        // Each record is compared with those already accepted, so the third is checked against
        // two. This upholds on load the same rule that AddSpellEffect keeps in play.
        const bool duplicate =
            std::any_of(entries.begin(), entries.end(), [&](const CSpellEffectEntry& other) {
                return other.unit == entry.unit && other.origin == entry.origin;
            });
        if (duplicate) ThrowScenarioError("CNorSpellEffects::Stream: duplicate");
        entries.push_back(entry);
    }
    opener.Close();
    // Reached only after all records are read and the stream is closed, so a duplicate that throws
    // above leaves the former entries in place.
    m_entries = std::move(entries);
}

void CNorSpellEffects::FillSchemaSample() {
    m_entries.assign(1, CSpellEffectEntry{});
}

// Only the unit is looked up here; origin and caster are not checked. An empty list is valid.
bool CNorSpellEffects::IsValid(INorvastObjectMap* map) {
    for (const CSpellEffectEntry& entry : m_entries)
        if (!GetUnit(map, entry.unit)) return false;
    return true;
}

CNorvastID GetSpellEffectsId(const CNorvastID& scenarioId) {
    return CNorvastID::FromParts(scenarioId.GetCategory(), scenarioId.GetNumber(), kIdTypeSpellEffects, 0);
}

CNorSpellEffects* GetSpellEffects(const INorvastObjectMap* map) {
    return map ? ScenarioObjectCast<CNorSpellEffects>(map->FindObject(GetSpellEffectsId(map->GetId())))
               : nullptr;
}

CNorSpellEffects* GetSpellEffectsForChange(INorvastObjectMap* map) {
    // Settles null map, absence and class before the object is requested for change, which makes
    // the static_cast below sound.
    if (!GetSpellEffects(map)) return nullptr;
    return static_cast<CNorSpellEffects*>(map->FindObjectForChange(GetSpellEffectsId(map->GetId())));
}

// The pointer leads into the global spell or item data, not to a copy, so it must not outlive that
// data. The type of the identifier decides which table is searched.
const CNorvastID* GetEffectModifier(const CNorvastID& origin) {
    if (origin.GetType() == kIdTypeSpell) {
        const CGlobalData* globals = GlobalDataGet();
        const CGlobalObjectTable* spells = globals ? globals->GetSpells() : nullptr;
        // Null when the global data or its spell table is absent, or when the object found is not
        // a TStrategicSpell; all these cases leave by the same return.
        const auto* spell = spells ? dynamic_cast<const TStrategicSpell*>(spells->Find(origin)) : nullptr;
        if (!spell) return nullptr;
        const LSpellCategory& category = spell->GetCategory();
        // The category must be resolved before it is compared. Spells of other categories give
        // null even if they carry a modifier identifier.
        if (!category.IsResolved() ||
            !(category == LSpellCategory::L_LOWER || category == LSpellCategory::L_BOOST))
            return nullptr;
        return &spell->GetModifierId();
    }
    if (origin.GetType() == kIdTypeItemType) {
        const IItemExPotionBoost* boost = QueryIItemExPotionBoost(FindItemType(origin));
        return boost ? &boost->GetModifierId() : nullptr;
    }
    return nullptr;
}
