/*
 * Describes four scenarios as plain values and turns such a description into a map. The content
 * functions fill a CSampleScenarioContent in which players, sub-races, events and spies are bare
 * counters; Build makes the map under the content's scenario identifier, and the Add functions
 * turn the counters into identifiers that carry that scenario's number. Build runs its steps in a
 * fixed order and stops at the first that fails: information, players, sub-races, diplomacy, quest
 * log, map content, then the objects the content asks for. The global data has to be loaded before
 * a content is made, since its constants have no values until then.
 */
#include "SampleData/CSampleScenarioBuilder.h"

#include "GlobalData/CGlobalData.h"
#include "SampleData/CSampleFourScenario.h"
#include "SampleData/CSampleLargeScenario.h"
#include "SampleData/CSampleScenarioObjects.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorQuestLog.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CPlayerBuildings.h"
#include "ScenLib/CPlayerKnownSpells.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"

#include <vector>

namespace {

// Three parts of the long-text fields: the first part is exactly 253 characters and ends with "_",
// and underscores stand inside the parts, so the sample shows that only each part's own marker is
// dropped on reading.
constexpr const char kSampleBriefingFirstPart[] =
    "Two realms share the valley of the Kelse: the free towns of the west and the ashen legions "
    "of the east. Between them the wild folk hold the fords, and no army crosses without a "
    "fight. Scouts name the crossings Ford_North and Ford_South. Password: river_";
// Appended to the first part without a separator, so the joined text runs "river_Take the fords":
// the underscore that closes the first part stands directly before this one.
constexpr const char kSampleBriefingRest[] =
    "Take the fords before the wild folk muster, build up a city on each bank and keep your leader "
    "alive: a realm without its leader falls apart within three turns. The ashen legions move "
    "faster than you do, but their towns are few and far apart, and their roads are poor. "
    "When both fords are yours, march on the eastern capital and end the war before winter_comes.";

// The identifier type of an event ("EV"): the quest log names the events that showed its entries.
constexpr int kSampleEventType = 49;

CNorvastID SampleGid(const char* text) {
    return CNorvastID::FromString(text);
}

} // namespace

// The four scenarios take the numbers 1 to 4, with counter 0 for the scenario itself. The number
// is what keeps the identifiers of their players and objects apart, as the counters start again at
// 1 in each.
CNorvastID CSampleScenarioBuilder::SampleScenarioId() {
    return CNorvastID::FromParts(kIdCategoryScenario, 1, kIdTypeScenario, 0);
}

CNorvastID CSampleScenarioBuilder::SecondScenarioId() {
    return CNorvastID::FromParts(kIdCategoryScenario, 2, kIdTypeScenario, 0);
}

// Takes only the number from the scenario identifier: for SecondScenarioId() and counter 1 the
// result has number 2, the player type and counter 1.
CNorvastID CSampleScenarioBuilder::PlayerId(const CNorvastID& scenarioId, int counter) {
    return CNorvastID::FromParts(kIdCategoryScenario, scenarioId.GetNumber(), kIdTypePlayer, counter);
}

// The smallest content that uses every list: spells, buildings, spies, a custom sub-race,
// diplomacy and a quest log. LargeContent starts from a copy of it, so a change here also reaches
// the large scenario unless that function overwrites the field.
CSampleScenarioContent CSampleScenarioBuilder::SampleContent() {
    CSampleScenarioContent content;
    content.scenarioId = SampleScenarioId();

    CScenarioInfoData& info = content.info;
    info.name = "The Kelse Fords";
    info.description = "Two realms and the wild folk between them fight for the crossings of the Kelse.";
    info.briefing = "Hold both fords of the Kelse.";
    info.longBriefing = kSampleBriefingFirstPart;
    info.longBriefing += kSampleBriefingRest;
    info.winText = "The fords are yours, and the valley with them.";
    info.loseText = "The valley is lost.";
    info.currentTurn = TurnValue(3);
    info.creator = "Kelvorn sample data";
    info.mapSize = 48;
    info.scenarioDifficulty = LDifficultyLevel::L_HARD;
    info.gameDifficulty = LDifficultyLevel::L_EASY;
    info.races = {LRaceCategory::L_HUMAN, LRaceCategory::L_HERETIC, LRaceCategory::L_NEUTRAL};
    // The empty identifier: a scenario outside any campaign. The default, the invalid identifier,
    // cannot be written to a file.
    info.campaign = CNorvastID();
    info.maxSpell = 4;
    info.maxUnit = 5;
    info.maxLeader = 30;
    info.maxCity = 5;
    info.suggestedLevel = 3;
    info.mapSeed = 61234;

    // The lists are in identifier order, the order every save leaves them in, so that a scenario read
    // back saves the same bytes.
    CSamplePlayer human;
    // The counter is shared by all that belongs to the player: AddPlayers uses it for the player,
    // its fog, its known spells and its buildings, which differ only in identifier type. It
    // therefore has to be unique among the players of a content.
    human.counter = 1;
    human.data.name = "Aldric";
    // A character beyond ASCII: the tables hold it in the OEM code page.
    human.data.description = "Marshal of the free towns of Val\xE9re";
    human.data.face = 1;
    human.data.race = SampleGid("G000RR0001");
    human.data.lord = SampleGid("G000LR0002");
    human.data.attitude = LAttitudesCategory::L_AI_LARGE;
    // Besides being stored with the player, this turn is what AddPlayers passes to the visitor
    // with each spell; the construction turn goes along with each building in the same way.
    human.data.researchTurn = TurnValue(2);
    human.data.constructionTurn = TurnValue(3);
    human.data.bank = CCurrency("G0450:R0000:Y0040:E0000:W0015");
    human.data.human = true;
    human.spells = {SampleGid("G000SS0001"), SampleGid("G000SS0003"), SampleGid("G000SS0005")};
    human.buildings = {SampleGid("G000BB0001"), SampleGid("G000BB0004"), SampleGid("G000BB0006")};
    // A player counter, not an identifier. Players 1 and 2 hold spies of each other, so no order
    // of the list could have each named player made before the one that names it; AddPlayers needs
    // its two passes for this.
    human.spies = {2};
    content.players.push_back(human);

    CSamplePlayer heretic;
    heretic.counter = 2;
    heretic.data.name = "Morvane";
    heretic.data.description = "Warlord of the ashen legions";
    heretic.data.face = 2;
    heretic.data.race = SampleGid("G000RR0003");
    heretic.data.lord = SampleGid("G000LR0007");
    heretic.data.attitude = LAttitudesCategory::L_AI_HUMONGOUS;
    heretic.data.breaks = 1;
    heretic.data.researchTurn = TurnValue(1);
    heretic.data.constructionTurn = TurnValue(2);
    // A computer player keeps half of its mana in the spell bank.
    heretic.data.bank = CCurrency("G2380:R0020:Y0000:E0020:W0020");
    heretic.data.spellBank = CCurrency("G0000:R0000:Y0000:E0020:W0000");
    heretic.spells = {SampleGid("G000SS0007"), SampleGid("G000SS0008")};
    heretic.buildings = {SampleGid("G000BB0011"), SampleGid("G000BB0012"), SampleGid("G000BB0014")};
    heretic.spies = {1};
    content.players.push_back(heretic);

    CSamplePlayer wild;
    wild.counter = 3;
    wild.data.name = "The Wild Folk";
    wild.data.description = "Those who hold the fords";
    wild.data.race = SampleGid("G000RR0005");
    wild.data.lord = SampleGid("G000LR000d");
    wild.data.attitude = LAttitudesCategory::L_AI_SMALL;
    // The turns are -1 for a player without spells and buildings, the same rule FourContent
    // applies by looking at whether the lists are empty.
    wild.data.researchTurn = TurnValue(-1);
    wild.data.constructionTurn = TurnValue(-1);
    content.players.push_back(wild);

    // Sub-races 1 to 3 have the same counter as the player they belong to.
    // CSampleObjectMaker::NewFortification depends on this, as it forms owner and sub-race from
    // one player number. The custom one breaks the pairing: it has counter 4 and belongs to player
    // 3, who so has two.
    content.subRaces = {
        {1, LSubRaceCategory::L_HUMAN, 1, "", 0},
        {2, LSubRaceCategory::L_HERETIC, 2, "", 0},
        {3, LSubRaceCategory::L_NEUTRAL, 3, "", 0},
        {4, LSubRaceCategory::L_CUSTOM, 3, "Ford wardens", 9},
    };
    // One record for each pair of the three races: 3 * 2 / 2 = 3.
    content.diplomacy = {
        {LRaceCategory::L_HUMAN, LRaceCategory::L_HERETIC, false, 15, 35, 2, false},
        {LRaceCategory::L_HUMAN, LRaceCategory::L_NEUTRAL, false, 40, 40, 0, false},
        {LRaceCategory::L_HERETIC, LRaceCategory::L_NEUTRAL, true, 70, 55, 1, false},
    };
    // Events are given by counter and become identifiers in AddQuestLog, which does not look them
    // up in the map; the log is made before the step that adds the objects.
    content.questLog = {
        {1, 1, 1, 0, 1, 0},
        {2, 1, 2, 0, 1, 0},
        {1, 2, 3, 0, 2, 1},
    };
    // Counters again, turned into identifiers by SummaryPlayers(). The neutral player 3 is left
    // out.
    content.summaryPlayers = {1, 2};
    content.map = CSampleScenarioMap::SampleMap();
    // Makes Build call CSampleScenarioObjects::AddObjects once the map content is in, provided the
    // map's side is not 0.
    content.mapObjects = true;
    return content;
}

// A smaller content with two players and no sub-races, diplomacy, quest log or object step of its
// own. LargeContent takes its races and players too, so they serve two scenarios and get other
// counters there.
CSampleScenarioContent CSampleScenarioBuilder::SecondContent() {
    CSampleScenarioContent content;
    content.scenarioId = SecondScenarioId();

    CScenarioInfoData& info = content.info;
    info.name = "The Ashen March";
    info.description = "The dwarves hold the passes against the dead.";
    info.briefing = "Keep the passes open.";
    info.longBriefing = "The dead rise in the east every winter, and every winter the passes close.";
    info.winText = "The passes are safe.";
    info.loseText = "The mountain falls.";
    info.currentTurn = TurnValue(0);
    info.creator = "Kelvorn sample data";
    info.mapSize = 72;
    info.scenarioDifficulty = LDifficultyLevel::L_VERY_HARD;
    info.gameDifficulty = LDifficultyLevel::L_HARD;
    info.races = {LRaceCategory::L_DWARF, LRaceCategory::L_UNDEAD};
    info.campaign = CNorvastID();
    info.maxSpell = 3;
    info.maxUnit = 4;
    info.maxLeader = 20;
    info.maxCity = 4;
    info.suggestedLevel = 2;
    info.mapSeed = 67001;

    CSamplePlayer dwarf;
    dwarf.counter = 1;
    dwarf.data.name = "Brunhild";
    dwarf.data.description = "Queen under the mountain";
    dwarf.data.face = 3;
    dwarf.data.race = SampleGid("G000RR0002");
    dwarf.data.lord = SampleGid("G000LR0004");
    dwarf.data.attitude = LAttitudesCategory::L_AI_MEDIUM;
    // Turn 0 goes with the one spell and the one building of this player; the undead player below
    // has neither and gets -1 for both turns.
    dwarf.data.researchTurn = TurnValue(0);
    dwarf.data.constructionTurn = TurnValue(0);
    dwarf.data.bank = CCurrency("G0300:R0010:Y0000:E0000:W0000");
    dwarf.data.human = true;
    dwarf.spells = {SampleGid("G000SS0002")};
    dwarf.buildings = {SampleGid("G000BB0009")};
    content.players.push_back(dwarf);

    CSamplePlayer undead;
    undead.counter = 2;
    undead.data.name = "Sorvath";
    undead.data.description = "The pale king";
    undead.data.race = SampleGid("G000RR0004");
    undead.data.lord = SampleGid("G000LR000b");
    undead.data.attitude = LAttitudesCategory::L_AI_LARGE;
    undead.data.researchTurn = TurnValue(-1);
    undead.data.constructionTurn = TurnValue(-1);
    undead.data.bank = CCurrency("G0200:R0000:Y0010:E0000:W0000");
    content.players.push_back(undead);

    content.summaryPlayers = {1, 2};
    content.map = CSampleScenarioMap::SecondMap();
    return content;
}

CNorvastID CSampleScenarioBuilder::LargeScenarioId() {
    return CNorvastID::FromParts(kIdCategoryScenario, 3, kIdTypeScenario, 0);
}

// Copies the sample's content and replaces what differs: identifier, texts, sizes, seeds, lands,
// grounds and openings. What is not assigned here, such as the briefing, the current turn and the
// summary's players, stays as in the sample. A negative plots asks for the maximum; 0 gives the
// map without the large scenario's objects, because Build calls their maker only for a count above
// 0.
CSampleScenarioContent CSampleScenarioBuilder::LargeContent(int plots) {
    CSampleScenarioContent content = SampleContent();
    content.scenarioId = LargeScenarioId();
    content.info.name = "The Great Kelse";
    content.info.description = "The whole valley of the Kelse, from the springs to the sea.";
    content.info.mapSize = CSampleLargeObjects::kSide;
    content.info.maxLeader = 99;
    content.info.mapSeed = 144144;
    content.questLog.clear();
    // The copy came with true; left so, Build would add the small sample's objects as well as the
    // large scenario's own.
    content.mapObjects = false;
    content.largePlots = plots < 0 ? CSampleLargeObjects::kMaxPlots : plots;
    // The dwarves and the undead join the sample's players, so that every playable race has a seat;
    // their capitals stand in the band above the plots.
    // The sample's custom sub-race makes way for theirs: sub-races are counted as their players.
    for (CSampleSubRace& subRace : content.subRaces)
        if (subRace.category == LSubRaceCategory::L_CUSTOM)
            subRace.counter = CSampleLargeObjects::kUndead + 1;
    // Only its races and players are used. With them the race list grows from three to five.
    const CSampleScenarioContent second = SecondContent();
    for (const LRaceCategory& race : second.info.races)
        content.info.races.push_back(race);
    // Taken by value because the copy is renumbered. In their own scenario these players have the
    // counters 1 and 2, which the sample's first two players already hold here, and AddPlayers
    // would fail on the repeated identifiers.
    for (CSamplePlayer player : second.players) {
        player.counter = player.data.race == SampleGid("G000RR0002") ? CSampleLargeObjects::kDwarf
                                                                     : CSampleLargeObjects::kUndead;
        // The dwarf player is marked human in its own scenario; without this the large one would
        // have two human players.
        player.data.human = false;
        content.players.push_back(player);
        // Sub-race and owner get the same counter, which keeps the pairing that placing a
        // fortification depends on.
        content.subRaces.push_back({player.counter,
                                    player.counter == CSampleLargeObjects::kDwarf
                                        ? LSubRaceCategory::L_DWARF
                                        : LSubRaceCategory::L_UNDEAD,
                                    player.counter, "", 0});
    }
    // The relation between the two newcomers only; with the three records copied from the sample
    // the list has four.
    content.diplomacy.push_back({LRaceCategory::L_DWARF, LRaceCategory::L_UNDEAD, false, 5, 10, 0, false});

    using MapT = LTerrainCategory;
    using MapG = LGroundCategory;
    CSampleMapContent& map = content.map;
    map.side = CSampleLargeObjects::kSide;
    // The two lands take the columns from 0 to 48 and from 96 to 144 over the full height, which
    // leaves the 48 columns between them without an entry.
    map.lands = {{MapT::L_HU, CKyRect(0, 0, 48, 144)}, {MapT::L_HE, CKyRect(96, 0, 144, 144)}};
    // Lakes, forests and mountain ground in the band above the plots.
    map.grounds = {
        {MapG::L_WATER, CKyRect(4, 1, 20, 8)},     {MapG::L_FOREST, CKyRect(24, 1, 40, 8)},
        {MapG::L_MOUNTAIN, CKyRect(44, 2, 48, 6)}, {MapG::L_WATER, CKyRect(56, 1, 88, 8)},
        {MapG::L_FOREST, CKyRect(100, 1, 120, 8)}, {MapG::L_MOUNTAIN, CKyRect(126, 2, 131, 7)},
    };
    // Each entry pairs a player counter with a rectangle, and the rectangles may overlap: those of
    // players 1 and 2 split the map at x = 72, while that of player 3 reaches across the split
    // from 40 to 104.
    map.openings = {{1, CKyRect(0, 0, 72, 144)},
                    {2, CKyRect(72, 0, 144, 144)},
                    {3, CKyRect(40, 10, 104, 100)},
                    {CSampleLargeObjects::kDwarf, CKyRect(72, 0, 120, 40)},
                    {CSampleLargeObjects::kUndead, CKyRect(108, 0, 144, 40)}};
    map.runtimeSeed = 14400;
    map.gameSeed = 144;
    return content;
}

CNorvastID CSampleScenarioBuilder::FourScenarioId() {
    return CNorvastID::FromParts(kIdCategoryScenario, 4, kIdTypeScenario, 0);
}

// Builds its players from a local table, so that the values which follow from others (face, turns)
// are worked out in one loop instead of being written out for each player. Counters come from
// CSampleFourObjects, whose AddObjects later works on the same map, so both sides agree on who is
// who.
CSampleScenarioContent CSampleScenarioBuilder::FourContent() {
    CSampleScenarioContent content;
    content.scenarioId = FourScenarioId();

    CScenarioInfoData& info = content.info;
    info.name = "The Four Crowns";
    info.description = "Four realms meet at the crossroads of the world.";
    info.briefing = "Outlast the other three crowns.";
    info.longBriefing =
        "The crossroads town of Crossway lies between four realms, and each of them wants it.";
    info.winText = "Yours is the last crown.";
    info.loseText = "Your crown is lost.";
    info.currentTurn = TurnValue(0);
    info.creator = "Kelvorn sample data";
    info.mapSize = CSampleFourObjects::kSide;
    info.scenarioDifficulty = LDifficultyLevel::L_HARD;
    info.gameDifficulty = LDifficultyLevel::L_HARD;
    info.races = {LRaceCategory::L_HUMAN, LRaceCategory::L_DWARF, LRaceCategory::L_HERETIC,
                  LRaceCategory::L_UNDEAD, LRaceCategory::L_NEUTRAL};
    info.campaign = CNorvastID();
    info.maxSpell = 4;
    info.maxUnit = 5;
    info.maxLeader = 30;
    info.maxCity = 5;
    info.suggestedLevel = 2;
    info.mapSeed = 72004;

    // Each playable player has its own attitude, research and buildings, and spells of its lord's
    // list (attack, summoning, boosting and lowering among them) with the mana to cast each.
    struct Player {
        // Serves as the player's face number as well, in the loop below.
        int counter;
        const char* name;
        const char* description;
        // Race, lord and bank are kept as text and converted in the loop.
        const char* race;
        const char* lord;
        LAttitudesCategory attitude;
        const char* bank;
        std::vector<CNorvastID> spells;
        std::vector<CNorvastID> buildings;
    };
    const Player players[] = {
        {CSampleFourObjects::kHuman,
         "Edwyn",
         "King of the high march",
         "G000RR0001",
         "G000LR0002",
         LAttitudesCategory::L_AI_MEDIUM,
         "G0500:R0040:Y0080:E0000:W0020",
         {SampleGid("G000SS0001"), SampleGid("G000SS0005"), SampleGid("G000SS0009")},
         {SampleGid("G000BB0004")}},
        {CSampleFourObjects::kDwarf,
         "Brunhild",
         "Queen under the mountain",
         "G000RR0002",
         "G000LR0004",
         LAttitudesCategory::L_AI_LARGE,
         "G0600:R0060:Y0000:E0030:W0060",
         {SampleGid("G000SS0002"), SampleGid("G000SS0007"), SampleGid("G000SS0008"), SampleGid("G000SS0011")},
         {SampleGid("G000BB0009")}},
        {CSampleFourObjects::kHeretic,
         "Morvane",
         "Warlord of the ashen legions",
         "G000RR0003",
         "G000LR0007",
         LAttitudesCategory::L_AI_HUMONGOUS,
         "G0800:R0070:Y0000:E0030:W0060",
         {SampleGid("G000SS0007"), SampleGid("G000SS0001"), SampleGid("G000SS0002")},
         {}},
        {CSampleFourObjects::kUndead,
         "Sorvath",
         "The pale king",
         "G000RR0004",
         "G000LR000b",
         LAttitudesCategory::L_AI_SMALL,
         "G0400:R0000:Y0110:E0000:W0030",
         {SampleGid("G000SS0005"), SampleGid("G000SS0009"), SampleGid("G000SS0003")},
         {}},
        {CSampleFourObjects::kNeutral,
         "The Wild Folk",
         "Those who hold the crossroads",
         "G000RR0005",
         "G000LR000d",
         LAttitudesCategory::L_AI_SMALL,
         "G0000:R0000:Y0000:E0000:W0000",
         {},
         {}},
    };
    // The order of the table becomes the order of content.players, and so the order in which
    // AddPlayers inserts them.
    for (const Player& p : players) {
        CSamplePlayer player;
        player.counter = p.counter;
        player.data.name = p.name;
        player.data.description = p.description;
        player.data.face = p.counter;
        player.data.race = SampleGid(p.race);
        player.data.lord = SampleGid(p.lord);
        player.data.attitude = p.attitude;
        // An empty list gives -1, a filled one 0. The heretic has three spells and no buildings,
        // so research is 0 and construction -1; the neutral player has neither and gets -1 twice.
        player.data.researchTurn = TurnValue(p.spells.empty() ? -1 : 0);
        player.data.constructionTurn = TurnValue(p.buildings.empty() ? -1 : 0);
        player.data.bank = CCurrency(p.bank);
        player.spells = p.spells;
        player.buildings = p.buildings;
        content.players.push_back(player);
    }
    content.subRaces = {
        {CSampleFourObjects::kHuman, LSubRaceCategory::L_HUMAN, CSampleFourObjects::kHuman, "", 0},
        {CSampleFourObjects::kDwarf, LSubRaceCategory::L_DWARF, CSampleFourObjects::kDwarf, "", 0},
        {CSampleFourObjects::kHeretic, LSubRaceCategory::L_HERETIC, CSampleFourObjects::kHeretic, "", 0},
        {CSampleFourObjects::kUndead, LSubRaceCategory::L_UNDEAD, CSampleFourObjects::kUndead, "", 0},
        {CSampleFourObjects::kNeutral, LSubRaceCategory::L_NEUTRAL, CSampleFourObjects::kNeutral, "", 0},
    };
    // Every pair of races; the objects change two of them through the game's visitors.
    using R = LRaceCategory;
    // Five races make 5 * 4 / 2 = 10 pairs, each listed once: four with the human race first, then
    // three, two and one. A race added to info.races needs a record with each of the others to
    // keep the list complete.
    content.diplomacy = {
        {R::L_HUMAN, R::L_DWARF, false, 90, 80, 0, false},
        {R::L_HUMAN, R::L_HERETIC, false, 20, 30, 0, false},
        {R::L_HUMAN, R::L_UNDEAD, false, 45, 45, 0, false},
        {R::L_HUMAN, R::L_NEUTRAL, false, 50, 50, 0, false},
        {R::L_DWARF, R::L_HERETIC, false, 25, 25, 0, false},
        {R::L_DWARF, R::L_UNDEAD, false, 0, 10, 0, false},
        {R::L_DWARF, R::L_NEUTRAL, false, 50, 50, 0, false},
        {R::L_HERETIC, R::L_UNDEAD, false, 90, 70, 0, false},
        {R::L_HERETIC, R::L_NEUTRAL, false, 50, 50, 0, false},
        {R::L_UNDEAD, R::L_NEUTRAL, false, 50, 50, 0, false},
    };
    // The neutral player has a seat in the content but not in the summary.
    content.summaryPlayers = {CSampleFourObjects::kHuman, CSampleFourObjects::kDwarf,
                              CSampleFourObjects::kHeretic, CSampleFourObjects::kUndead};

    using MapT = LTerrainCategory;
    using MapG = LGroundCategory;
    CSampleMapContent& map = content.map;
    map.side = CSampleFourObjects::kSide;
    // Four corner squares of 32 by 32 cells. Between them the strips from 32 to 40, in x and in y,
    // stay free and form a cross eight cells wide, whose arms hold the lake and the valley below.
    map.lands = {{MapT::L_HU, CKyRect(0, 0, 32, 32)},
                 {MapT::L_DW, CKyRect(40, 0, 72, 32)},
                 {MapT::L_HE, CKyRect(0, 40, 32, 72)},
                 {MapT::L_UN, CKyRect(40, 40, 72, 72)}};
    // With right and bottom edges taken as exclusive, the last five strips ring the cells x 18 to
    // 22, y 33 to 38. The east wall at x = 23 ends before y = 36 and goes on at 37, so the cell
    // (23, 36) is the pass; lengthening either piece by one cell would close the valley.
    map.grounds = {
        {MapG::L_WATER, CKyRect(33, 62, 39, 70)},    // a lake in the neutral south
        {MapG::L_FOREST, CKyRect(2, 24, 8, 30)},     // human
        {MapG::L_FOREST, CKyRect(60, 20, 68, 28)},   // dwarf
        {MapG::L_FOREST, CKyRect(24, 50, 30, 56)},   // heretic
        {MapG::L_FOREST, CKyRect(58, 44, 66, 48)},   // undead
        {MapG::L_MOUNTAIN, CKyRect(50, 20, 54, 24)}, // dwarf
        // The walls of the valley in the west arm, open at its one pass.
        {MapG::L_MOUNTAIN, CKyRect(17, 32, 24, 33)},
        {MapG::L_MOUNTAIN, CKyRect(17, 39, 24, 40)},
        {MapG::L_MOUNTAIN, CKyRect(17, 33, 18, 39)},
        {MapG::L_MOUNTAIN, CKyRect(23, 33, 24, 36)},
        {MapG::L_MOUNTAIN, CKyRect(23, 37, 24, 39)},
    };
    // Each square is 40 cells wide, a land's 32 plus the 8 of the cross, so the middle from 32 to
    // 40 in both directions lies in all four. The neutral player has no entry.
    map.openings = {{CSampleFourObjects::kHuman, CKyRect(0, 0, 40, 40)},
                    {CSampleFourObjects::kDwarf, CKyRect(32, 0, 72, 40)},
                    {CSampleFourObjects::kHeretic, CKyRect(0, 32, 40, 72)},
                    {CSampleFourObjects::kUndead, CKyRect(32, 32, 72, 72)}};
    map.runtimeSeed = 7204;
    map.gameSeed = 74;
    content.fourObjects = true;
    return content;
}

// Uses the content's scenario number, where the Add functions take player identifiers from the
// map's. The two agree because Build creates the map with the content's identifier.
CNorvastID CSampleScenarioBuilder::ObjectId(int type, int counter) const {
    return CNorvastID::FromParts(kIdCategoryScenario, m_content.scenarioId.GetNumber(), type, counter);
}

// Keeps the order of the counters. The identifiers are computed from the content alone, so this
// works without a built map.
KyVector<CNorvastID> CSampleScenarioBuilder::SummaryPlayers() const {
    KyVector<CNorvastID> players;
    for (int counter : m_content.summaryPlayers)
        players.push_back(PlayerId(m_content.scenarioId, counter));
    return players;
}

// Returns a finished map or null with the reason in error; a map that fails halfway is freed with
// its unique_ptr and never handed out. The builder itself is not changed, so the same one can
// build again.
std::unique_ptr<CNorvastScenarioMap> CSampleScenarioBuilder::Build(std::string& error) const {
    if (!GlobalDataGet()) {
        error = "the global data is not loaded";
        return nullptr;
    }
    // The type is checked too, since the number of any scenario object's identifier would look
    // usable: a player's identifier, for instance, is refused here.
    if (m_content.scenarioId.IsInvalid() || m_content.scenarioId.GetType() != kIdTypeScenario) {
        error = "the scenario identifier is not one of a scenario";
        return nullptr;
    }
    auto map = std::make_unique<CNorvastScenarioMap>(m_content.scenarioId);
    // The || chain stops at the first failure, which keeps its message from being overwritten by a
    // later step. The order matters: players come before the sub-races that name them as owners,
    // and the map content comes before the objects placed on it. The object makers are skipped for
    // a side of 0, where there is no cell to place anything on.
    if (!AddInfo(*map, error) || !AddPlayers(*map, error) || !AddSubRaces(*map, error) ||
        !AddDiplomacy(*map, error) || !AddQuestLog(*map, error) ||
        !CSampleScenarioMap::AddMap(m_content.map, *map, error) ||
        (m_content.mapObjects && m_content.map.side != 0 &&
         !CSampleScenarioObjects::AddObjects(*map, error)) ||
        (m_content.largePlots > 0 && m_content.map.side != 0 &&
         !CSampleLargeObjects::AddObjects(*map, m_content.largePlots, error)) ||
        (m_content.fourObjects && m_content.map.side != 0 && !CSampleFourObjects::AddObjects(*map, error)))
        return nullptr;
    return map;
}

// The information object's identifier is derived from the map's, so a map can take only one; a
// second call fails at the insertion.
bool CSampleScenarioBuilder::AddInfo(CNorvastScenarioMap& map, std::string& error) const {
    // Content made before the global data was loaded holds constants without values.
    bool resolved =
        m_content.info.scenarioDifficulty.IsResolved() && m_content.info.gameDifficulty.IsResolved();
    // One unresolved race is enough to refuse the content, and an empty race list passes.
    for (const LRaceCategory& race : m_content.info.races)
        resolved = resolved && race.IsResolved();
    if (!resolved) {
        error = "the scenario information's races or difficulties have no values: make the content once the "
                "global data is loaded";
        return false;
    }
    auto info = std::make_unique<CScenarioInfo>(CScenarioInfo::MakeId(map.GetId()), m_content.info);
    if (!map.InsertObject(info.get())) {
        error = "the scenario information is there already";
        return false;
    }
    // Released only after the map has accepted the object, which from then on belongs to it; on
    // the refusal above the unique_ptr frees it.
    info.release();
    return true;
}

namespace {

// Takes ownership from the moment of the call: the object goes to the map or is deleted here, so
// callers can pass a bare new or a released pointer and must not touch it after a false. The
// object's identifier is read for the message while owned still holds it.
template <class T>
bool SampleInsert(CNorvastScenarioMap& map, T* object, std::string& error) {
    std::unique_ptr<T> owned(object);
    if (!map.InsertObject(owned.get())) {
        char id[CNorvastID::kTextSize];
        error = std::string("the object ") + object->GetId().ToString(id) + " is there already";
        return false;
    }
    owned.release();
    return true;
}

// ToString works in the local buffer; the text is copied into the returned string before the
// buffer goes away.
std::string SampleIdText(const CNorvastID& id) {
    char text[CNorvastID::kTextSize];
    return id.ToString(text);
}

} // namespace

bool CSampleScenarioBuilder::AddPlayers(CNorvastScenarioMap& map, std::string& error) const {
    // The players with empty lists first, so that a spy can name any of them.
    for (const CSamplePlayer& player : m_content.players) {
        // A copy, because the content stays const while the identifiers of the player's own lists
        // are filled in.
        CNorPlayerData data = player.data;
        if (!data.attitude.IsResolved()) {
            error = "player " + std::to_string(player.counter) + "'s attitude has no value";
            return false;
        }
        // The fog is only named here; the known spells and the buildings named next are also
        // created in this pass.
        data.fog = ObjectId(kIdTypeFog, player.counter);
        data.knownSpells = ObjectId(kIdTypeKnownSpells, player.counter);
        data.buildings = ObjectId(kIdTypePlayerBuildings, player.counter);
        // The stored list starts empty and is filled by VisitorPlayerAddSpy in the second pass,
        // from the counters in player.spies.
        data.spies.clear();
        // The player goes in before its two lists, and after a refusal the remaining objects are
        // not even created.
        if (!SampleInsert(map, new CNorPlayer(PlayerId(map.GetId(), player.counter), data), error) ||
            !SampleInsert(map, new CPlayerKnownSpells(data.knownSpells), error) ||
            !SampleInsert(map, new CPlayerBuildings(data.buildings), error))
            return false;
    }
    // By now every player exists with empty lists, which the visitors fill one entry at a time. A
    // visitor that returns false ends the whole build, with the player and the entry named in the
    // message.
    for (const CSamplePlayer& player : m_content.players) {
        const CNorvastID id = PlayerId(map.GetId(), player.counter);
        for (const CNorvastID& spell : player.spells)
            if (!VisitorPlayerAddKnownSpell(id, spell, player.data.researchTurn.Get(), &map, kVisitorApply)) {
                error = "player " + SampleIdText(id) + " cannot learn the spell " + SampleIdText(spell);
                return false;
            }
        for (const CNorvastID& building : player.buildings)
            if (!VisitorPlayerAddCapitalBuilding(id, building, player.data.constructionTurn.Get(), false,
                                                 &map, kVisitorApply)) {
                error = "player " + SampleIdText(id) + " cannot build " + SampleIdText(building);
                return false;
            }
        // The counter is resolved against this map's scenario, so a spy can only name a player of
        // the same scenario.
        for (int spy : player.spies)
            if (!VisitorPlayerAddSpy(id, PlayerId(map.GetId(), spy), &map, kVisitorApply)) {
                error = "player " + SampleIdText(id) + " cannot hold a spy of player " + std::to_string(spy);
                return false;
            }
    }
    return true;
}

// Has to follow AddPlayers in Build, as each sub-race carries its owner's identifier. An
// unresolved category is refused before an object is made from it.
bool CSampleScenarioBuilder::AddSubRaces(CNorvastScenarioMap& map, std::string& error) const {
    for (const CSampleSubRace& subRace : m_content.subRaces) {
        if (!subRace.category.IsResolved()) {
            error = "sub-race " + std::to_string(subRace.counter) + "'s category has no value";
            return false;
        }
        if (!SampleInsert(map,
                          new CNorSubRace(ObjectId(kIdTypeSubRace, subRace.counter), subRace.category,
                                          PlayerId(map.GetId(), subRace.player), subRace.name.c_str(),
                                          subRace.banner),
                          error))
            return false;
    }
    return true;
}

// All relations go into one object. An empty list is no error: the map then simply gets no
// diplomacy object.
bool CSampleScenarioBuilder::AddDiplomacy(CNorvastScenarioMap& map, std::string& error) const {
    if (m_content.diplomacy.empty()) return true;
    KyVector<CDiplomacyRecord> records;
    for (const CSampleRelation& r : m_content.diplomacy) {
        if (!r.race1.IsResolved() || !r.race2.IsResolved()) {
            error = "a diplomacy record's races have no values";
            return false;
        }
        // The race values are narrowed to one byte each, and the other five fields are packed into
        // a single relation value by MakeRelation. The check above comes first because an
        // unresolved race has no value to store.
        records.push_back({static_cast<uint8_t>(r.race1.GetValue()), static_cast<uint8_t>(r.race2.GetValue()),
                           CDiplomacyRecord::MakeRelation(r.allied, r.current, r.previous, r.turn, r.flag)});
    }
    return SampleInsert(map, new CNorDiplomacy(GetDiplomacyId(map.GetId()), records), error);
}

// Like the diplomacy, one object for all entries, and none for an empty list. The log is filled
// before it is inserted, so a refused entry leaves nothing of it in the map.
bool CSampleScenarioBuilder::AddQuestLog(CNorvastScenarioMap& map, std::string& error) const {
    if (m_content.questLog.empty()) return true;
    auto log = std::make_unique<CNorQuestLog>(GetQuestLogId(map.GetId()));
    for (const CSampleQuestEntry& e : m_content.questLog)
        if (!log->AddEntry(PlayerId(map.GetId(), e.player), e.sequence, e.turn, e.type,
                           ObjectId(kSampleEventType, e.event), e.effect)) {
            error = "a quest log entry's turn " + std::to_string(e.turn) + " is no turn";
            return false;
        }
    // Ownership passes straight to SampleInsert, which deletes the log if the map already has one.
    return SampleInsert(map, log.release(), error);
}
