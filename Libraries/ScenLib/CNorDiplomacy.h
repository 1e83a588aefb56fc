#pragma once
// The diplomacy of a scenario: for pairs of race categories, whether they are allied, their current
// and previous relation (0..100) and the turn of their last change of alliance, packed in one
// relation word per pair. A pair is unordered; a pair without a record has relation 0, no alliance
// and turn 0. Visitors change it; the rules, the server, the computer players and the screens read
// it.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyVector.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"

#include <cstdint>

class CScenarioVisitor;

// One pair: the two race categories' values and the relation word: bit 0 allied, bits 1-7 the
// current relation, bits 8-14 the previous relation, bits 15-30 the alliance turn, bit 31 the
// alliance flag.
struct CDiplomacyRecord {
    uint8_t race1 = 0;
    uint8_t race2 = 0;
    uint32_t relation = 0;

    static uint32_t MakeRelation(bool allied, int32_t current, int32_t previous, int32_t turn, bool flag);
};

class CNorDiplomacy : public INorScenarioObject {
public:
    static constexpr int kType = kIdTypeDiplomacy;
    static constexpr int32_t kMaxRelation = 100;

    explicit CNorDiplomacy(const CNorvastID& id);
    // The records of a scenario built in code.
    CNorDiplomacy(const CNorvastID& id, const KyVector<CDiplomacyRecord>& records);
    ~CNorDiplomacy() override;

    const KyVector<CDiplomacyRecord>& GetRecords() const { return m_records; }

    // The pair's fields; 0 (false) without a record.
    int32_t GetRelation(const LRaceCategory& race1, const LRaceCategory& race2) const;
    int32_t GetPreviousRelation(const LRaceCategory& race1, const LRaceCategory& race2) const;
    bool GetAlliance(const LRaceCategory& race1, const LRaceCategory& race2) const;
    // Bits 15-30 as a signed 16-bit number.
    int32_t GetAllianceTurn(const LRaceCategory& race1, const LRaceCategory& race2) const;

    // Refused for a value outside 0..100 and for a pair without a record.
    bool SetRelation(const CScenarioVisitor& visitor, const LRaceCategory& race1, const LRaceCategory& race2,
                     int32_t value);
    bool SetPreviousRelation(const CScenarioVisitor& visitor, const LRaceCategory& race1,
                             const LRaceCategory& race2, int32_t value);
    // Refused for a pair without a record and when both `allied` and `flag` are set; the turn keeps
    // its low 16 bits.
    bool SetAlliance(const CScenarioVisitor& visitor, const LRaceCategory& race1, const LRaceCategory& race2,
                     bool allied, int32_t turn, bool flag);

    // Stream "SRel.dbf", its length under the count type DIPLO.
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;
    void FillSchemaSample() override;

private:
    // The first record of the pair in either order, or null.
    const CDiplomacyRecord* Find(const LRaceCategory& race1, const LRaceCategory& race2) const;
    CDiplomacyRecord* Find(const LRaceCategory& race1, const LRaceCategory& race2);

    KyVector<CDiplomacyRecord> m_records;
};

// Category and number of the scenario identifier, type DP, counter 0.
CNorvastID GetDiplomacyId(const CNorvastID& scenarioId);
// The diplomacy of the map, for reading or for change; null when absent or of another class.
CNorDiplomacy* GetDiplomacy(const INorvastObjectMap* map);
CNorDiplomacy* GetDiplomacyForChange(INorvastObjectMap* map);

// The relation bands of the rule variables: war up to D_WAR, neutrality above it up to D_NEUTRAL,
// peace above D_NEUTRAL. Without loaded global data both limits are 0.
bool RelationWithinGlobalLimit(int32_t relation);
bool RelationBetweenGlobalLimits(int32_t relation);
bool RelationAboveGlobalLimit(int32_t relation);
// The current relation minus the previous one; 0 without a diplomacy.
int32_t RelationChange(const INorvastObjectMap* map, const LRaceCategory& race1, const LRaceCategory& race2);
// False when either player is neutral or both are the same player; otherwise the alliance of their
// races (false without a diplomacy).
bool ArePlayersAllied(const INorvastObjectMap* map, const CNorvastID& player1, const CNorvastID& player2);
