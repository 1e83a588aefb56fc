#pragma once
// A player of a scenario: the race and lord it plays, its name and face, its treasury of gold and
// mana and its spell bank, the identifiers of its fog, known spells and buildings, the turns of its
// last research and construction, the players whose spies it has and the player that captured it.
// Its race record is found through its lord. Visitors change it; everything else reads it. Beside
// it the functions that find players in a map, and a player's known spells and buildings in it, and
// classify races.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KySet.h"
#include "KyBase/KyVector.h"
#include "KyBase/b_s.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/ScenarioText.h"

#include <cstdint>

class CPlayerBuildings;
class CPlayerKnownSpells;
class CScenarioVisitor;
class CVisitorPlayerAddSpy;
class CVisitorPlayerCapturedBy;
class CVisitorPlayerChangeDescription;
class CVisitorPlayerChangeFace;
class CVisitorPlayerChangeLord;
class CVisitorPlayerChangeName;
class CVisitorPlayerDelSpy;
class CVisitorPlayerBrAlliance;
class CVisitorChangePlayerType;
class INorvastStream;
class TLordType;
class TRaceType;

// The fields a player is built from in code (a new scenario, the sample builder, tests), with the
// defaults of a new player.
struct CNorPlayerData {
    b_s name;
    b_s description;
    int32_t face = 0;
    CNorvastID race;
    CNorvastID lord;
    LAttitudesCategory attitude = LAttitudesCategory::L_AI_MEDIUM;
    int32_t breaks = 0;
    CNorvastID fog;
    CNorvastID knownSpells;
    CNorvastID buildings;
    TurnValue researchTurn;
    TurnValue constructionTurn;
    KySet<CNorvastID> spies;
    CCurrency bank{"G0000:R0000:Y0000:E0000:W0000"};
    CCurrency spellBank{"G0000:R0000:Y0000:E0000:W0000"};
    bool human = false;
    CNorvastID capturedBy;
};

class CNorPlayer : public INorScenarioObject {
public:
    static constexpr int kType = kIdTypePlayer;
    static constexpr int32_t kMaxName = 15;
    static constexpr int32_t kMaxFace = 3;
    // Files, tables and messages carry three spies ("SPY_1" to "SPY_3").
    static constexpr int32_t kMaxSpies = 3;

    explicit CNorPlayer(const CNorvastID& id);
    // Looks the race record up through the lord when the global data is loaded.
    CNorPlayer(const CNorvastID& id, const CNorPlayerData& data);
    ~CNorPlayer() override;

    const b_s& GetName() const { return m_name.GetText(); }
    const b_s& GetDescription() const { return m_description.GetText(); }
    int32_t GetFace() const { return m_face; }
    const CNorvastID& GetRaceId() const { return m_race; }
    const CNorvastID& GetLordId() const { return m_lord; }
    const LAttitudesCategory& GetAttitude() const { return m_attitude; }
    int32_t GetBreaks() const { return m_breaks; }
    const CNorvastID& GetFogId() const { return m_fog; }
    const CNorvastID& GetKnownSpellsId() const { return m_knownSpells; }
    const CNorvastID& GetBuildingsId() const { return m_buildings; }
    const TurnValue& GetResearchTurn() const { return m_researchTurn; }
    const TurnValue& GetConstructionTurn() const { return m_constructionTurn; }
    const KySet<CNorvastID>& GetSpies() const { return m_spies; }
    const CCurrency& GetBank() const { return m_bank; }
    const CCurrency& GetSpellBank() const { return m_spellBank; }
    bool IsHuman() const { return m_human; }
    const CNorvastID& GetCapturedBy() const { return m_capturedBy; }

    // The race record found through the lord when the player was read or built; null before.
    const TRaceType* GetRaceType() const { return m_raceType; }
    // The category of that race record; unresolved without one.
    LRaceCategory GetRaceCategory() const;
    // The lord record of LORD_ID; null when the global data lacks it.
    const TLordType* GetLordType() const;
    // The category of that lord record; unresolved without one.
    LLordCategory GetLordCategory() const;
    // The race record of the lord's race, looked up now.
    const TRaceType* FindRaceType() const;
    bool HasRace() const { return !m_race.IsEmpty(); }
    bool HasSpy(const CNorvastID& player) const { return m_spies.contains(player); }
    bool IsCaptured() const { return !m_capturedBy.IsEmpty(); }
    // True unless the face is 3: the server picks one of its two lists of leader names by it.
    bool IsFaceNot3() const { return m_face != 3; }

    // The changes, each made by a visitor. False refuses and changes nothing.
    // An amount with a part outside 0..9999 is refused.
    bool SetBank(const CScenarioVisitor& visitor, const CCurrency& amount);
    bool SetSpellBank(const CScenarioVisitor& visitor, const CCurrency& amount);
    // Refused without a race, for a lord the global data lacks and for a lord of another race.
    bool ChangeLord(const CVisitorPlayerChangeLord& visitor, const CNorvastID& lord);
    // Refused for the player itself and for a fourth spy: only three are ever saved.
    bool AddSpy(const CVisitorPlayerAddSpy& visitor, const CNorvastID& player);
    // Refused when the player is no spy.
    bool DelSpy(const CVisitorPlayerDelSpy& visitor, const CNorvastID& player);
    // Refused outside 0..3.
    bool SetFace(const CVisitorPlayerChangeFace& visitor, int32_t face);
    // Keeps the first 15 characters; refused for null.
    bool SetName(const CVisitorPlayerChangeName& visitor, const char* text);
    // Refused for null.
    bool SetDescription(const CVisitorPlayerChangeDescription& visitor, const char* text);
    // Refused once a captor is set.
    bool SetCapturedBy(const CVisitorPlayerCapturedBy& visitor, const CNorvastID& captor);
    bool SetHuman(const CVisitorChangePlayerType& visitor, bool human);
    // Refused below 0.
    bool SetBreaks(const CVisitorPlayerBrAlliance& visitor, int32_t breaks);
    // Refused for a value that is no turn (-1 or 0..999): it could not be saved.
    bool SetResearchTurn(const CScenarioVisitor& visitor, int32_t turn);
    bool SetConstructionTurn(const CScenarioVisitor& visitor, int32_t turn);

    // Stream "SPlayer.dbf", one record.
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;
    // True when KNOWN_ID names a CPlayerKnownSpells and BUILDS_ID a CPlayerBuildings.
    bool IsValid(INorvastObjectMap* map) override;

private:
    void StreamSpies(INorvastStream& stream);
    void CheckLord(bool reading);

    ScenarioText m_name;
    ScenarioText m_description;
    int32_t m_face = 0;
    CNorvastID m_race;
    CNorvastID m_lord;
    const TRaceType* m_raceType = nullptr;
    LAttitudesCategory m_attitude = LAttitudesCategory::L_AI_MEDIUM;
    int32_t m_breaks = 0;
    CNorvastID m_fog;
    CNorvastID m_knownSpells;
    CNorvastID m_buildings;
    TurnValue m_researchTurn;
    TurnValue m_constructionTurn;
    KySet<CNorvastID> m_spies;
    CCurrency m_bank;
    CCurrency m_spellBank;
    bool m_human = false;
    CNorvastID m_capturedBy;
};

// The player under `id`, for reading or for change; null when absent or of another class.
CNorPlayer* GetPlayer(const INorvastObjectMap* map, const CNorvastID& id);
CNorPlayer* GetPlayerForChange(INorvastObjectMap* map, const CNorvastID& id);
// The known spells and the buildings object of the player, for reading or for change; null when the
// player is missing (null) or its object is missing or of another class.
CPlayerKnownSpells* GetKnownSpells(const CNorPlayer* player, const INorvastObjectMap* map);
CPlayerKnownSpells* GetKnownSpellsForChange(const CNorPlayer* player, INorvastObjectMap* map);
CPlayerBuildings* GetPlayerBuildings(const INorvastObjectMap* map, const CNorvastID& player);
CPlayerBuildings* GetPlayerBuildingsForChange(INorvastObjectMap* map, const CNorvastID& player);
// The buildings the player may build next (CPlayerBuildings::CollectBuildable over its lord's list
// and the scenario's highest unit level). False, with `result` empty, without the scenario
// information, the player, its buildings or its lord.
bool GetBuildableBuildings(KyVector<CNorvastID>& result, const INorvastObjectMap* map,
                           const CNorvastID& player);

// The players of a map in the map's order: the first whose race has the category, or whose RACE_ID
// is the identifier; null when none.
CNorPlayer* FindPlayerByRace(const LRaceCategory& race, const INorvastObjectMap* map);
CNorPlayer* FindPlayerByRaceId(const CNorvastID& race, const INorvastObjectMap* map);
// IS_HUMAN of the player; false when there is no such player.
bool IsHumanPlayer(const CNorvastID& player, const INorvastObjectMap* map);
// True for the empty identifier, for an identifier that names no player and for a player of a race
// other than the four playable ones.
bool IsNeutralPlayer(const CNorvastID& player, const INorvastObjectMap* map);
// False for L_HUMAN, L_HERETIC, L_UNDEAD and L_DWARF; true for every other race.
bool IsNeutralRace(const LRaceCategory& race);
// True for the empty identifier, for an identifier that names no player and for a player whose race
// is none of L_HUMAN, L_HERETIC, L_UNDEAD, L_DWARF and L_NEUTRAL.
bool IsOtherRacePlayer(const CNorvastID& player, const INorvastObjectMap* map);
// The home terrain of a race: L_HU, L_HE, L_UN, L_DW for the four playable races, L_NE otherwise;
// and back, L_NEUTRAL for every terrain but those four.
LTerrainCategory RaceToTerrainCategory(const LRaceCategory& race);
LRaceCategory TerrainToRaceCategory(const LTerrainCategory& terrain);
