/*
 * Holds the identifiers of one player's known spells and moves them between memory and a record
 * stream. Additions are checked only for duplicates; whether a spell exists is tested when the
 * list is streamed, in both directions, after the records have passed and the list has been
 * sorted. A failed test throws with the list already replaced or reordered.
 */
#include "ScenLib/CPlayerKnownSpells.h"

#include "GlobalData/CGlobalData.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

#include <algorithm>

CPlayerKnownSpells::CPlayerKnownSpells(const CNorvastID& id) : INorScenarioObject(id) {}

CPlayerKnownSpells::CPlayerKnownSpells(const CNorvastID& id, const KyVector<CNorvastID>& spells)
    : INorScenarioObject(id), m_spells(spells) {}

CPlayerKnownSpells::~CPlayerKnownSpells() = default;

CPlayerKnownSpells::const_iterator CPlayerKnownSpells::Find(const CNorvastID& spell) const {
    return std::find(m_spells.begin(), m_spells.end(), spell);
}

bool CPlayerKnownSpells::AddKnownSpell(const CScenarioVisitor&, const CNorvastID& spell) {
    if (IsKnown(spell)) return false;
    m_spells.push_back(spell);
    return true;
}

void CPlayerKnownSpells::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    int32_t count = static_cast<int32_t>(m_spells.size());
    // Gives the reading loop its bound, so it runs before the records are opened; zero leaves the
    // list empty.
    StreamListLength(env, kCountKnownSpells, m_id, &count);
    CStreamKeys keys;
    keys.AddId("KSPELLS_ID", m_id);
    StreamOpener opener(env, scenstream::kKnownSpells, keys);
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    if (s.IsWriting()) {
        for (CNorvastID& spell : m_spells) {
            s.BegRecord();
            s.StreamId("SPELL_ID", &spell);
            s.EndRecord();
        }
    } else {
        m_spells.clear();
        for (int32_t i = 0; i < count; ++i) {
            CNorvastID spell;
            s.BegRecord();
            s.StreamId("SPELL_ID", &spell);
            s.EndRecord();
            m_spells.push_back(spell);
        }
    }
    opener.Close();

    // adjacent_find compares neighbours only, hence the sort first.
    std::sort(m_spells.begin(), m_spells.end());
    if (std::adjacent_find(m_spells.begin(), m_spells.end()) != m_spells.end())
        ThrowScenarioError("KnownSpell: Duplicate entries");
    const CGlobalData* globals = GlobalDataGet();
    const CGlobalObjectTable* table = globals ? globals->GetSpells() : nullptr;
    for (const CNorvastID& spell : m_spells) {
        // Without a spell table every listed spell counts as invalid, though an empty list still
        // passes. A schema recording is exempt because FillSchemaSample lists a default identifier
        // that need not name a spell.
        if ((!table || !table->Find(spell)) && !env->IsRecordingSchema()) {
            char text[CNorvastID::kTextSize];
            ThrowScenarioFormatted("KnownSpell: invalid spell '%s'", spell.ToString(text));
        }
    }
}

void CPlayerKnownSpells::FillSchemaSample() {
    m_spells.assign(1, CNorvastID());
}
