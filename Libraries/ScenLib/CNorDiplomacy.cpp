/*
 * Keeps the relations between pairs of races as packed words and answers questions about them.
 * Getters and setters go through Find, then shift and mask the one field they need, so the other
 * fields of the word survive a change. The free functions build on this: they locate the single
 * diplomacy object of a map, sort a relation into bands by the global limits, and translate
 * players into races to test an alliance.
 */
#include "ScenLib/CNorDiplomacy.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

namespace {

constexpr uint32_t kAllied = 1u;
constexpr int kCurrentShift = 1;
constexpr int kPreviousShift = 8;
// Seven bits hold 0 to 127, enough for the maximum relation of 100.
constexpr uint32_t kRelationMask = 0x7Fu;
constexpr int kTurnShift = 15;
constexpr uint32_t kTurnMask = 0xFFFFu;
constexpr uint32_t kFlag = 0x80000000u;

// An unresolved category matches nothing, so a lookup with one finds no record and the getters
// fall back to 0 or false.
bool Matches(uint8_t stored, const LRaceCategory& race) {
    return race.IsResolved() && race.GetValue() == stored;
}

int32_t WarLimit() {
    const CGlobalData* globals = GlobalDataGet();
    const GlobalVariables* variables = globals ? globals->GetGlobalVariables() : nullptr;
    return variables ? variables->DiplomacyWar() : 0;
}

int32_t NeutralLimit() {
    const CGlobalData* globals = GlobalDataGet();
    const GlobalVariables* variables = globals ? globals->GetGlobalVariables() : nullptr;
    return variables ? variables->DiplomacyNeutral() : 0;
}

} // namespace

// Each number is masked before it is shifted, so an oversized one loses its high bits instead of
// spilling into its neighbour. Allied, current 50, previous 40, turn 3 and no flag give 1 + 100 +
// 10240 + 98304 = 108645.
uint32_t CDiplomacyRecord::MakeRelation(bool allied, int32_t current, int32_t previous, int32_t turn,
                                        bool flag) {
    return (allied ? kAllied : 0u) | ((static_cast<uint32_t>(current) & kRelationMask) << kCurrentShift) |
           ((static_cast<uint32_t>(previous) & kRelationMask) << kPreviousShift) |
           ((static_cast<uint32_t>(turn) & kTurnMask) << kTurnShift) | (flag ? kFlag : 0u);
}

CNorDiplomacy::CNorDiplomacy(const CNorvastID& id) : INorScenarioObject(id) {}

CNorDiplomacy::CNorDiplomacy(const CNorvastID& id, const KyVector<CDiplomacyRecord>& records)
    : INorScenarioObject(id), m_records(records) {}

CNorDiplomacy::~CNorDiplomacy() = default;

// Both orders are tried, so a record stored as (1, 2) also answers for (2, 1). If a pair is listed
// twice, the earlier record is the one read and changed.
const CDiplomacyRecord* CNorDiplomacy::Find(const LRaceCategory& race1, const LRaceCategory& race2) const {
    for (const CDiplomacyRecord& record : m_records) {
        if ((Matches(record.race1, race1) && Matches(record.race2, race2)) ||
            (Matches(record.race1, race2) && Matches(record.race2, race1)))
            return &record;
    }
    return nullptr;
}

CDiplomacyRecord* CNorDiplomacy::Find(const LRaceCategory& race1, const LRaceCategory& race2) {
    return const_cast<CDiplomacyRecord*>(static_cast<const CNorDiplomacy*>(this)->Find(race1, race2));
}

int32_t CNorDiplomacy::GetRelation(const LRaceCategory& race1, const LRaceCategory& race2) const {
    const CDiplomacyRecord* record = Find(race1, race2);
    return record ? static_cast<int32_t>((record->relation >> kCurrentShift) & kRelationMask) : 0;
}

int32_t CNorDiplomacy::GetPreviousRelation(const LRaceCategory& race1, const LRaceCategory& race2) const {
    const CDiplomacyRecord* record = Find(race1, race2);
    return record ? static_cast<int32_t>((record->relation >> kPreviousShift) & kRelationMask) : 0;
}

bool CNorDiplomacy::GetAlliance(const LRaceCategory& race1, const LRaceCategory& race2) const {
    const CDiplomacyRecord* record = Find(race1, race2);
    return record && (record->relation & kAllied) != 0;
}

int32_t CNorDiplomacy::GetAllianceTurn(const LRaceCategory& race1, const LRaceCategory& race2) const {
    const CDiplomacyRecord* record = Find(race1, race2);
    // The cast to 16 bits restores the sign: a stored 65535 comes back as -1, and turns above
    // 32767 read as negative.
    return record ? static_cast<int16_t>((record->relation >> kTurnShift) & kTurnMask) : 0;
}

bool CNorDiplomacy::SetRelation(const CScenarioVisitor&, const LRaceCategory& race1,
                                const LRaceCategory& race2, int32_t value) {
    CDiplomacyRecord* record = Find(race1, race2);
    if (!record || value < 0 || value > kMaxRelation) return false;
    // Clears the seven bits, then puts in the new value; the range check above guarantees that it
    // fits. Setting 60 in the word 108645 replaces 100 by 120 and gives 108665. The previous
    // relation does not follow by itself; it has its own setter.
    record->relation = (record->relation & ~(kRelationMask << kCurrentShift)) |
                       (static_cast<uint32_t>(value) << kCurrentShift);
    return true;
}

bool CNorDiplomacy::SetPreviousRelation(const CScenarioVisitor&, const LRaceCategory& race1,
                                        const LRaceCategory& race2, int32_t value) {
    CDiplomacyRecord* record = Find(race1, race2);
    if (!record || value < 0 || value > kMaxRelation) return false;
    record->relation = (record->relation & ~(kRelationMask << kPreviousShift)) |
                       (static_cast<uint32_t>(value) << kPreviousShift);
    return true;
}

bool CNorDiplomacy::SetAlliance(const CScenarioVisitor&, const LRaceCategory& race1,
                                const LRaceCategory& race2, bool allied, int32_t turn, bool flag) {
    CDiplomacyRecord* record = Find(race1, race2);
    if (!record || (allied && flag)) return false;
    // Only the two relations are kept. The alliance bit, the turn and the flag are rewritten
    // together, so ending an alliance also replaces the turn stored when it began.
    const uint32_t kept =
        record->relation & ((kRelationMask << kCurrentShift) | (kRelationMask << kPreviousShift));
    record->relation = kept | CDiplomacyRecord::MakeRelation(allied, 0, 0, turn, flag);
    return true;
}

void CNorDiplomacy::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    StreamOpener opener(env, scenstream::kDiplomacy, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    // The size is taken before the list is cleared. Writing passes it on as the length, while
    // reading uses the count that comes back to know how many records follow.
    int32_t count = static_cast<int32_t>(m_records.size());
    if (s.IsReading()) m_records.clear();
    StreamListLength(env, kCountDiplomacy, m_id, &count);

    auto streamRecord = [&s](CDiplomacyRecord& record) {
        s.BegRecord();
        s.StreamByte("RACE_1", &record.race1);
        s.StreamByte("RACE_2", &record.race2);
        // The stream carries a signed integer, so a word with the flag in bit 31 travels as a
        // negative number. The cast back restores the same bits.
        int32_t word = static_cast<int32_t>(record.relation);
        s.StreamInt("RELATION", &word);
        record.relation = static_cast<uint32_t>(word);
        s.EndRecord();
    };
    if (s.IsWriting()) {
        for (CDiplomacyRecord& record : m_records)
            streamRecord(record);
    } else {
        for (int32_t i = 0; i < count; ++i) {
            CDiplomacyRecord record;
            streamRecord(record);
            m_records.push_back(record);
        }
    }
    opener.Close();
}

void CNorDiplomacy::FillSchemaSample() {
    // A single default record replaces whatever the list held, so that writing the sample passes
    // through every field of a record once.
    m_records.assign(1, CDiplomacyRecord{});
}

// The identifier is computed from the scenario's own, so a scenario has one diplomacy object and
// it can be found without searching.
CNorvastID GetDiplomacyId(const CNorvastID& scenarioId) {
    return CNorvastID::FromParts(scenarioId.GetCategory(), scenarioId.GetNumber(), kIdTypeDiplomacy, 0);
}

CNorDiplomacy* GetDiplomacy(const INorvastObjectMap* map) {
    return map ? ScenarioObjectCast<CNorDiplomacy>(map->FindObject(GetDiplomacyId(map->GetId()))) : nullptr;
}

CNorDiplomacy* GetDiplomacyForChange(INorvastObjectMap* map) {
    if (!GetDiplomacy(map)) return nullptr;
    return static_cast<CNorDiplomacy*>(map->FindObjectForChange(GetDiplomacyId(map->GetId())));
}

// With limits of 30 and 60, a relation of 30 falls in this band, 31 to 60 in the next and 61 in
// the last. Each limit belongs to the band below it.
bool RelationWithinGlobalLimit(int32_t relation) {
    return relation <= WarLimit();
}

bool RelationBetweenGlobalLimits(int32_t relation) {
    return relation > WarLimit() && relation <= NeutralLimit();
}

bool RelationAboveGlobalLimit(int32_t relation) {
    return relation > NeutralLimit();
}

// Negative when relations have worsened: current 40 after previous 55 gives -15. A pair without a
// record gives 0, since both getters return 0.
int32_t RelationChange(const INorvastObjectMap* map, const LRaceCategory& race1, const LRaceCategory& race2) {
    const CNorDiplomacy* diplomacy = GetDiplomacy(map);
    return diplomacy ? diplomacy->GetRelation(race1, race2) - diplomacy->GetPreviousRelation(race1, race2)
                     : 0;
}

// Alliances are stored by race, so both players must be found to obtain their categories; an
// identifier that names no player gives false.
bool ArePlayersAllied(const INorvastObjectMap* map, const CNorvastID& player1, const CNorvastID& player2) {
    if (IsNeutralPlayer(player1, map) || IsNeutralPlayer(player2, map) || player1 == player2) return false;
    const CNorDiplomacy* diplomacy = GetDiplomacy(map);
    const CNorPlayer* a = GetPlayer(map, player1);
    const CNorPlayer* b = GetPlayer(map, player2);
    return diplomacy && a && b && diplomacy->GetAlliance(a->GetRaceCategory(), b->GetRaceCategory());
}
