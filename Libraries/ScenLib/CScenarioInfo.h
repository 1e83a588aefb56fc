#pragma once
// The scenario information: the one object that describes the scenario as a whole (its texts,
// campaign, current turn, limits, map size, difficulties, races and the random map's seed). It lives
// under the identifier of category S, the scenario's number, type IF and counter 0. Visitors change
// it; everything else reads it.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyVector.h"
#include "KyBase/b_s.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"

#include <cstdint>

class CVisitorInfoCampaign;
class CVisitorInfoCurrentTurn;
class CVisitorInfoDifficulty;
class CVisitorInfoObjective;
class cvsgm;
class INorvastStream;

// The fields of the scenario information in declaration order, with their defaults; a scenario
// built in code fills one of these.
struct CScenarioInfoData {
    b_s name;
    b_s description;
    b_s briefing;     // at most 254 characters when set by a visitor
    b_s longBriefing; // up to 1265 characters
    b_s winText;      // up to 1265 characters
    b_s loseText;
    TurnValue currentTurn{0};
    bool flagO = false;
    bool sourceM = false;
    b_s creator;
    int32_t mapSize = 48;
    int32_t cityCount = 0;
    LDifficultyLevel scenarioDifficulty = LDifficultyLevel::L_AVERAGE;
    LDifficultyLevel gameDifficulty = LDifficultyLevel::L_AVERAGE;
    KyVector<LRaceCategory> races; // 2 to 13, none twice
    CNorvastID campaign = CNorvastID::MakeInvalid();
    int32_t maxSpell = 5;
    int32_t maxUnit = 5;
    int32_t maxLeader = 99;
    int32_t maxCity = 5;
    int32_t suggestedLevel = 1;
    int32_t mapSeed = 60000;
};

class CScenarioInfo : public INorScenarioObject {
public:
    static constexpr int kType = kIdTypeScenarioInfo;
    static constexpr int32_t kMinMapSeed = 60000;
    static constexpr int32_t kMaxBriefing = 254;
    static constexpr int32_t kLongTextPart = 253;
    static constexpr int32_t kLongTextParts = 5;
    static constexpr int32_t kMaxRaces = 13;
    // The byte of a race field that holds no race.
    static constexpr uint8_t kNoRace = 99;

    explicit CScenarioInfo(const CNorvastID& id);
    CScenarioInfo(const CNorvastID& id, const CScenarioInfoData& data);
    ~CScenarioInfo() override;

    // The identifier of the scenario information of a scenario.
    static CNorvastID MakeId(const CNorvastID& scenarioId);

    const b_s& GetName() const { return m_data.name; }
    const b_s& GetDescription() const { return m_data.description; }
    const b_s& GetBriefing() const { return m_data.briefing; }
    const b_s& GetLongBriefing() const { return m_data.longBriefing; }
    // The win text when `won`, else the lose text.
    const b_s& GetDebunk(bool won) const { return won ? m_data.winText : m_data.loseText; }
    const TurnValue& GetCurrentTurn() const { return m_data.currentTurn; }
    bool GetFlagO() const { return m_data.flagO; }
    bool GetSourceM() const { return m_data.sourceM; }
    const b_s& GetCreator() const { return m_data.creator; }
    int32_t GetMapSize() const { return m_data.mapSize; }
    int32_t GetCityCount() const { return m_data.cityCount; }
    const LDifficultyLevel& GetScenarioDifficulty() const { return m_data.scenarioDifficulty; }
    const LDifficultyLevel& GetGameDifficulty() const { return m_data.gameDifficulty; }
    // Copies the race list into `races`.
    void GetRaces(KyVector<LRaceCategory>& races) const { races = m_data.races; }
    const CNorvastID& GetCampaignId() const { return m_data.campaign; }
    int32_t GetMaxSpell() const { return m_data.maxSpell; }
    int32_t GetMaxUnit() const { return m_data.maxUnit; }
    int32_t GetMaxLeader() const { return m_data.maxLeader; }
    int32_t GetMaxCity() const { return m_data.maxCity; }
    int32_t GetSuggestedLevel() const { return m_data.suggestedLevel; }
    int32_t GetMapSeed() const { return m_data.mapSeed; }
    const CScenarioInfoData& GetData() const { return m_data; }

    // The changes, each made by its visitor.
    bool SetCampaign(const CVisitorInfoCampaign& visitor, const CNorvastID& campaign);
    // False for -1 and for anything that is no turn 0..999 (it could not be saved).
    bool SetCurrentTurn(const CVisitorInfoCurrentTurn& visitor, int32_t turn);
    // False for a constant that belongs to no table.
    bool SetDifficulty(const CVisitorInfoDifficulty& visitor, const LDifficultyLevel& difficulty);
    // False for null; a longer text keeps its first 254 characters.
    bool SetBriefing(const CVisitorInfoObjective& visitor, const char* text);
    bool SetFlagO(const cvsgm& visitor, bool value);

    // Stream "SInfo.dbf", one record.
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;

private:
    void StreamLongText(INorvastStream& stream, const char* base, bool numberFirst, b_s& text);
    void StreamRaces(INorvastStream& stream);

    CScenarioInfoData m_data;
};

// The scenario information of the map, for reading (FindObject) or for change
// (FindObjectForChange); null when absent or of another class.
CScenarioInfo* GetScenarioInfo(const INorvastObjectMap* map);
CScenarioInfo* GetScenarioInfoForChange(INorvastObjectMap* map);
