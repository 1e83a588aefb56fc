#pragma once
// The sample scenarios, built in code: "S001SC0000", what the sample data set ships as its scenario
// file and, with "S002SC0000", in its scenario tables, and what the tests load, change and save. The
// content holds one member per kind of object; the builder turns it into an object map, one function
// per kind, all called from Build, so that a kind added later is a member, a function and a line
// there.
//
// The content's enumeration constants (races, difficulties, attitudes, sub-races) take their values
// from the loaded global data: make the content and build once the global data is loaded.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyVector.h"
#include "SampleData/CSampleScenarioMap.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A player with its known spells and capital buildings. Players refer to each other by counter: the
// player of counter c in scenario n is "S<n>PL<c>", its known spells "S<n>KS<c>", its buildings
// "S<n>PB<c>" and its fog "S<n>FG<c>".
struct CSamplePlayer {
    int counter = 0;
    // Everything but the identifiers of fog, known spells and buildings, which the builder makes, and
    // the spies, which come from `spies`.
    CNorPlayerData data;
    // Learnt through the player visitor in this order, each at the research turn of `data`.
    std::vector<CNorvastID> spells;
    // Built through the player visitor in this order, each at the construction turn of `data`.
    std::vector<CNorvastID> buildings;
    // The counters of the players whose spies it holds, added through the player visitor.
    std::vector<int> spies;
};

struct CSampleSubRace {
    int counter = 0;
    LSubRaceCategory category;
    int player = 0; // its player's counter
    std::string name;
    int32_t banner = 0;
};

// One pair of the diplomacy.
struct CSampleRelation {
    LRaceCategory race1;
    LRaceCategory race2;
    bool allied = false;
    int32_t current = 0;
    int32_t previous = 0;
    int32_t turn = 0;
    bool flag = false;
};

// One entry of the quest log: the player by counter, the event "S<n>EV<event>".
struct CSampleQuestEntry {
    int player = 0;
    int32_t sequence = 0;
    int32_t turn = 0;
    int32_t type = 0;
    int event = 0;
    int32_t effect = 0;
};

// What a sample scenario is made of; a test changes a member and builds. The diplomacy and the quest
// log are made only when they hold something.
struct CSampleScenarioContent {
    CNorvastID scenarioId;
    CScenarioInfoData info;
    std::vector<CSamplePlayer> players;
    std::vector<CSampleSubRace> subRaces;
    std::vector<CSampleRelation> diplomacy;
    std::vector<CSampleQuestEntry> questLog;
    // The counters of the players a saved file's summary names, the saving player first.
    std::vector<int> summaryPlayers;
    // Built last, with a fog for each player.
    CSampleMapContent map;
    // The map objects of the first sample (CSampleScenarioObjects), built on its map.
    bool mapObjects = false;
    // The plots of the large scenario's objects (CSampleLargeObjects), built on its map; 0: none.
    int largePlots = 0;
    // The objects of the four-player scenario (CSampleFourObjects), built on its map.
    bool fourObjects = false;
};

class CSampleScenarioBuilder {
public:
    // "S001SC0000" and "S002SC0000".
    static CNorvastID SampleScenarioId();
    static CNorvastID SecondScenarioId();
    // The sample scenario as the data set ships it: a human player of L_HUMAN and a computer player of
    // L_HERETIC, each with known spells, capital buildings and the other's spy, and the neutral player
    // of L_NEUTRAL; a sub-race for each and a custom one; the diplomacy of the three races; a quest log
    // with entries of the two playable players; the map objects of CSampleScenarioObjects. Its information:
    // difficulties of the data's own values, the empty campaign identifier and a long briefing of three parts
    // with underscores inside a part and at the end of the first one.
    static CSampleScenarioContent SampleContent();
    // The second scenario of the sample tables: its information and two players, of L_DWARF and
    // L_UNDEAD.
    static CSampleScenarioContent SecondContent();
    // The large scenario "S003SC0000" (CSampleLargeObjects): the sample's players, sub-races and
    // diplomacy on a map of the largest side holding `plots` plots of objects (all of them by default).
    static CNorvastID LargeScenarioId();
    static CSampleScenarioContent LargeContent(int plots = -1);
    // The four-player scenario "S004SC0000" (CSampleFourObjects): players of L_HUMAN, L_DWARF,
    // L_HERETIC, L_UNDEAD and L_NEUTRAL (counters 1 to 5, none human), a sub-race for each, every pair
    // of races in the diplomacy, on a map of 72 cells a side.
    static CNorvastID FourScenarioId();
    static CSampleScenarioContent FourContent();

    // "S<n>PL<counter>" of the scenario.
    static CNorvastID PlayerId(const CNorvastID& scenarioId, int counter);

    CSampleScenarioBuilder() : m_content(SampleContent()) {}
    explicit CSampleScenarioBuilder(const CSampleScenarioContent& content) : m_content(content) {}

    const CSampleScenarioContent& Content() const { return m_content; }
    CSampleScenarioContent& Content() { return m_content; }

    // The one place that assembles the scenario: each kind of object in turn. Null, with the
    // reason in `error`, when the global data is not loaded or an object cannot be made.
    std::unique_ptr<CNorvastScenarioMap> Build(std::string& error) const;

    // The identifiers of the content's summary players.
    KyVector<CNorvastID> SummaryPlayers() const;

private:
    // The kinds of object, one function each.
    bool AddInfo(CNorvastScenarioMap& map, std::string& error) const;
    bool AddPlayers(CNorvastScenarioMap& map, std::string& error) const;
    bool AddSubRaces(CNorvastScenarioMap& map, std::string& error) const;
    bool AddDiplomacy(CNorvastScenarioMap& map, std::string& error) const;
    bool AddQuestLog(CNorvastScenarioMap& map, std::string& error) const;

    CNorvastID ObjectId(int type, int counter) const;

    CSampleScenarioContent m_content;
};
