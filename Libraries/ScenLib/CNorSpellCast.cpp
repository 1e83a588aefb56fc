/*
 * Keeps two parallel lists of cast records, one for spells and one for wands, and answers how
 * often a player has used a given origin. Counting, expiry and streaming are each written once as
 * a local helper that takes the list as an argument, so the public methods do little more than
 * choose the list. Entries are appended on a cast, counted on demand and erased by turn. The
 * functions at the end find the scenario's single object through an identifier computed from the
 * scenario's own.
 */
#include "ScenLib/CNorSpellCast.h"

#include "ScenLib/CNorScenException.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

#include <algorithm>

namespace {

// Repeated casts are separate entries, so the result is the number of casts: two entries of one
// player and origin give 2.
int CountCastEntries(const CNorSpellCast::Entries& entries, const CNorvastID& player,
                     const CNorvastID& origin) {
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), [&](const CSpellCastEntry& e) {
        return e.player == player && e.origin == origin;
    }));
}

void EraseExpiredCasts(CNorSpellCast::Entries& entries, const CNorvastID& player, int32_t turn) {
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const CSpellCastEntry& e) {
                                     // The stop turn itself counts as expired: with a stop of 5
                                     // the entry stays at turn 4 and goes at turn 5. Other
                                     // players' entries are kept whatever their turn.
                                     return e.player == player && e.turnStop.Get() <= turn;
                                 }),
                  entries.end());
}

void StreamCastList(INorvastStreamEnv* env, const char* name, int32_t countType, const CNorvastID& owner,
                    CNorSpellCast::Entries& entries) {
    StreamOpener opener(env, name, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    // Taken before the list is cleared. When writing, this is the length that goes out; when
    // reading, StreamListLength supplies the number of records to expect.
    int32_t count = static_cast<int32_t>(entries.size());
    // Records read below are appended, so the old ones must go first or a load would add to them.
    if (s.IsReading()) entries.clear();
    StreamListLength(env, countType, owner, &count);
    // Both directions share this one sequence of fields, which keeps the written and the read
    // record layout the same.
    auto streamEntry = [&s](CSpellCastEntry& entry) {
        s.BegRecord();
        s.StreamId("PLAYER_ID", &entry.player);
        s.StreamId("ORIGIN", &entry.origin);
        StreamTurn(s, "TURN_STOP", &entry.turnStop);
        s.EndRecord();
    };
    if (s.IsWriting()) {
        for (CSpellCastEntry& entry : entries)
            streamEntry(entry);
    } else {
        // The list grows as records come: a count from the data allocates nothing by itself.
        for (int32_t i = 0; i < count; ++i) {
            CSpellCastEntry entry;
            streamEntry(entry);
            entries.push_back(entry);
        }
    }
    opener.Close();
}

} // namespace

CNorSpellCast::CNorSpellCast(const CNorvastID& id) : INorScenarioObject(id) {}

CNorSpellCast::~CNorSpellCast() = default;

// No search for an equal entry: a second cast of the same spell must add a second record for
// CountSpellCasts to see it.
bool CNorSpellCast::AddSpellCast(const CScenarioVisitor&, const CNorvastID& player, const CNorvastID& spell,
                                 const TurnValue& turnStop) {
    m_spells.push_back(CSpellCastEntry{player, spell, turnStop});
    return true;
}

bool CNorSpellCast::AddWandCast(const CScenarioVisitor&, const CNorvastID& player, const CNorvastID& item,
                                const TurnValue& turnStop) {
    m_wands.push_back(CSpellCastEntry{player, item, turnStop});
    return true;
}

// The result is true even when nothing had expired.
bool CNorSpellCast::DeleteCasts(const CScenarioVisitor&, const CNorvastID& player, int32_t turn) {
    EraseExpiredCasts(m_spells, player, turn);
    EraseExpiredCasts(m_wands, player, turn);
    return true;
}

int CNorSpellCast::CountSpellCasts(const CNorvastID& player, const CNorvastID& spell) const {
    return CountCastEntries(m_spells, player, spell);
}

int CNorSpellCast::CountWandCasts(const CNorvastID& player, const CNorvastID& item) const {
    return CountCastEntries(m_wands, player, item);
}

void CNorSpellCast::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    // The two lists share the owner identifier, so the count type is what tells their lengths
    // apart.
    StreamCastList(env, scenstream::kSpellCast, kCountCastSpell, m_id, m_spells);
    StreamCastList(env, scenstream::kWandCast, kCountCastWand, m_id, m_wands);
}

void CNorSpellCast::FillSchemaSample() {
    m_spells.assign(1, CSpellCastEntry{});
    m_wands.assign(1, CSpellCastEntry{});
}

CNorvastID GetSpellCastId(const CNorvastID& scenarioId) {
    return CNorvastID::FromParts(scenarioId.GetCategory(), scenarioId.GetNumber(), kIdTypeSpellCast, 0);
}

CNorSpellCast* GetSpellCast(const INorvastObjectMap* map) {
    return map ? ScenarioObjectCast<CNorSpellCast>(map->FindObject(GetSpellCastId(map->GetId()))) : nullptr;
}

CNorSpellCast* GetSpellCastForChange(INorvastObjectMap* map) {
    // The read-only lookup comes first because it covers a null map, an absent object and one of
    // another class; the static_cast below relies on that check.
    if (!GetSpellCast(map)) return nullptr;
    return static_cast<CNorSpellCast*>(map->FindObjectForChange(GetSpellCastId(map->GetId())));
}
