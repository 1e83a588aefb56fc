#include "SampleData/CSampleFourScenario.h"

#include "SampleData/CSampleObjectMaker.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleGlobalRecords.h"
#include "ScenLib/CCapital.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorSpellCast.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackDestroyed.h"
#include "ScenLib/CNorTalismanCharges.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/DiplomacyVisitors.h"
#include "ScenLib/RuinRodVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/VillageVisitors.h"

#include <vector>

namespace {

using Four = CSampleFourObjects;

// The records of the sample Globals each player's objects are made of, by player counter (index 0
// unused).
constexpr const char* kFourGuardians[] = {"", "G000UU0017", "G000UU0032", "G000UU0042", "G000UU0052", ""};
constexpr const char* kFourSoldiers[] = {"",           "G000UU0020", "G000UU0033",
                                         "G000UU0043", "G000UU0053", "G000UU0061"};
constexpr const char* kFourCapitalLeaders[] = {"",           "G000UU0011", "G000UU0030",
                                               "G000UU0040", "G000UU0050", ""};
constexpr const char* kFourCapitalNames[] = {"", "Highmarch", "Deephold", "Cinderkeep", "Pallmoor", ""};
constexpr const char kFourNeutralLeader[] = "G000UU0060";
constexpr const char kFourNeutralBig[] = "G000UU0063";

CNorvastID FourGid(const char* text) {
    return CNorvastID::FromString(text);
}

class FourObjectsMaker : public CSampleObjectMaker {
public:
    using CSampleObjectMaker::CSampleObjectMaker;

    bool Build();

private:
    bool AddCapitals();
    bool AddTowns();
    bool AddLeaderStacks();
    bool AddNeutrals();
    bool AddDiplomacy();
    // A stack of the player led by the leader type, with the soldiers joined to it.
    bool AddStack(int player, const char* leader, const CKyPoint& cell,
                  std::initializer_list<const char*> soldiers);
};

bool FourObjectsMaker::AddCapitals() {
    const CKyPoint cells[] = {{}, {3, 3}, {64, 3}, {3, 64}, {64, 64}};
    for (int player = Four::kHuman; player <= Four::kUndead; ++player) {
        CCapital* capital =
            NewFortification(new CCapital(m_map.CreateId(CFortification::kType)), player, cells[player]);
        // A garrison of the guardian and two soldiers, items in store and a leader stack inside.
        if (!capital || !capital->SetName(kFourCapitalNames[player]) ||
            Join(capital->GetId(), kFourGuardians[player]).IsEmpty() ||
            Join(capital->GetId(), kFourSoldiers[player]).IsEmpty() ||
            Join(capital->GetId(), kFourSoldiers[player]).IsEmpty() ||
            !Carry(capital->GetId(), kSampleHealPotion) || !Carry(capital->GetId(), kSampleScroll) ||
            !NewStackInside(kFourCapitalLeaders[player], *capital))
            return Fail(std::string("the capital ") + kFourCapitalNames[player] + ": " + m_error);
    }
    return true;
}

bool FourObjectsMaker::AddTowns() {
    struct Town {
        int player;
        CKyPoint cell;
        const char* name;
        int32_t size;
        const char* item; // in the town's store, or none
    };
    // Every size; Gravemoor riots.
    const Town towns[] = {
        {Four::kHuman, {20, 6}, "Millford", 1, nullptr},
        {Four::kDwarf, {46, 8}, "Stonegate", 2, kSampleValuable},
        {Four::kHeretic, {8, 46}, "Emberfall", 3, kSampleBoostPotion},
        {Four::kUndead, {50, 56}, "Gravemoor", 4, nullptr},
        {Four::kNeutral, {34, 34}, "Crossway", 5, kSampleArmour},
        {Four::kHuman, {12, 22}, "Oakridge", 3, kSampleHealPotion},
    };
    for (const Town& t : towns) {
        auto* town = new CNorVillage(m_map.CreateId(CFortification::kType));
        if (!town->ChangeVillageSize(m_visitor, t.size)) {
            delete town;
            return Fail("no town of size " + std::to_string(t.size));
        }
        town->SetRiotTurn(TurnValue(0));
        town->SetGrowthTurn(TurnValue(t.size));
        town = NewFortification(town, t.player, t.cell);
        if (!town || !town->SetName(t.name) || Join(town->GetId(), kFourSoldiers[t.player]).IsEmpty() ||
            (t.item && !Carry(town->GetId(), t.item)))
            return Fail(std::string("the town ") + t.name + ": " + m_error);
        if (t.size == 4 && !VisitorSetCityRiot(town->GetId(), 4, &m_map, kVisitorApply))
            return Fail(std::string("the town ") + t.name + " does not riot");
    }
    return true;
}

bool FourObjectsMaker::AddStack(int player, const char* leader, const CKyPoint& cell,
                                std::initializer_list<const char*> soldiers) {
    CNorStack* stack = NewStack(player, leader, cell);
    if (!stack) return false;
    for (const char* soldier : soldiers)
        if (Join(stack->GetId(), soldier).IsEmpty()) return false;
    return true;
}

bool FourObjectsMaker::AddLeaderStacks() {
    // Every kind of leader: the humans have all five (fighter, explorer, mage, rod planter, noble),
    // the other races those their unit types offer.
    const char* human = kFourSoldiers[Four::kHuman];
    const char* heretic = kFourSoldiers[Four::kHeretic];
    if (!AddStack(Four::kHuman, "G000UU0010", {10, 12}, {human, "G000UU0023"}) ||
        !AddStack(Four::kHuman, "G000UU0013", {16, 12}, {}) ||
        !AddStack(Four::kHuman, "G000UU0014", {22, 14}, {human}) ||
        !AddStack(Four::kHuman, "G000UU0015", {26, 18}, {}) ||
        !AddStack(Four::kHuman, "G000UU0016", {28, 28}, {}) ||
        !AddStack(Four::kDwarf, "G000UU0030", {56, 12}, {}) ||
        !AddStack(Four::kDwarf, "G000UU0031", {44, 28}, {}) ||
        !AddStack(Four::kHeretic, "G000UU0040", {12, 56}, {heretic}) ||
        !AddStack(Four::kHeretic, "G000UU0047", {20, 60}, {}) ||
        !AddStack(Four::kHeretic, "G000UU0041", {28, 44}, {}) ||
        !AddStack(Four::kUndead, "G000UU0050", {56, 50}, {}) ||
        !AddStack(Four::kUndead, "G000UU0051", {44, 44}, {}))
        return Fail("a leader stack: " + m_error);
    // The mage carries a wand and a scroll, the fighters are equipped.
    const CNorvastID mage = GetNorvastPlan(&m_map)->GetObjectAt({22, 14}, CNorStack::kType);
    const CNorvastID fighter = GetNorvastPlan(&m_map)->GetObjectAt({10, 12}, CNorStack::kType);
    if (mage.IsEmpty() || fighter.IsEmpty() || !Carry(mage, kSampleWand) || !Carry(mage, kSampleScroll) ||
        !Equip(fighter, kSampleArmour) || !Equip(fighter, kSampleBanner))
        return Fail("the human stacks' items: " + m_error);
    return true;
}

bool FourObjectsMaker::AddNeutrals() {
    if (!AddStack(Four::kNeutral, kFourNeutralLeader, {36, 10}, {"G000UU0061", "G000UU0061"}) ||
        !AddStack(Four::kNeutral, kFourNeutralLeader, {10, 36}, {"G000UU0061"}) ||
        !AddStack(Four::kNeutral, kFourNeutralLeader, {60, 37}, {"G000UU0061", "G000UU0061"}))
        return Fail("a neutral stack: " + m_error);

    auto* ruin = new CNorRuin(m_map.CreateId(CNorRuin::kType));
    ruin->SetPosition(CKyPoint(52, 34));
    ruin->SetTitle("The Sunken Keep");
    ruin->SetDescription("A keep the marsh took");
    ruin->SetCash(CCurrency("G0300:R0000:Y0000:E0000:W0000"));
    ruin->SetItem(FourGid(kSampleValuable));
    ruin->SetImage(2);
    if (!Insert(ruin, true) || Join(ruin->GetId(), "G000UU0061").IsEmpty() ||
        Join(ruin->GetId(), "G000UU0061").IsEmpty())
        return Fail("the ruin: " + m_error);

    auto* merchant = new CNorSiteMerchant(m_map.CreateId(CNorSite::kType));
    for (const char* item : {kSampleArmour, kSampleHealPotion, kSampleScroll, kSampleBoostPotion})
        if (!merchant->AddGoods(m_visitor, FourGid(item), 3)) {
            delete merchant;
            return Fail("the merchant refuses its goods");
        }
    merchant->AddBoughtCategory(LItemCategory::L_ARMOR);
    merchant->AddBoughtCategory(LItemCategory::L_SCROLL);
    merchant->SetPosition(CKyPoint(36, 52));
    merchant->SetTitle("The Crossroads Fair");
    merchant->SetDescription("Goods from every land");
    merchant->SetAiPriority(3);
    if (!Insert(merchant, true)) return Fail("the merchant: " + m_error);

    // A crystal of every resource along the neutral cross.
    static const LResourceType* const resources[] = {&LResourceType::L_GOLD, &LResourceType::L_RED,
                                                     &LResourceType::L_ORANGE, &LResourceType::L_YELLOW,
                                                     &LResourceType::L_WHITE};
    const CKyPoint cells[] = {{33, 16}, {38, 24}, {16, 38}, {24, 33}, {46, 38}};
    for (int i = 0; i < 5; ++i) {
        auto* crystal = new CNorCrystal(m_map.CreateId(CNorCrystal::kType));
        crystal->SetResource(*resources[i]);
        crystal->SetPosition(cells[i]);
        if (!Insert(crystal, true)) return false;
    }
    return true;
}

bool FourObjectsMaker::AddDiplomacy() {
    // The humans and the dwarves ally at 90; the humans' war with the heretics falls to 0.
    if (!VisitorDiploAlliance(Player(Four::kHuman), Player(Four::kDwarf), true, 0, false, &m_map,
                              kVisitorApply) ||
        !VisitorDiploCurrent(Player(Four::kHuman), Player(Four::kHeretic), CPercent(0), &m_map,
                             kVisitorApply))
        return Fail("the diplomacy does not change");
    return true;
}

bool FourObjectsMaker::Build() {
    if (!GetNorvastPlan(&m_map)) return Fail("the scenario has no element plan");
    if (!Insert(new CNorSpellEffects(GetSpellEffectsId(m_map.GetId())), false) ||
        !Insert(new CNorTalismanCharges(GetTalismanChargesId(m_map.GetId())), false) ||
        !Insert(new CNorSpellCast(GetSpellCastId(m_map.GetId())), false) ||
        !Insert(new CNorStackDestroyed(GetStackDestroyedId(m_map.GetId())), false))
        return false;
    return AddCapitals() && AddTowns() && AddLeaderStacks() && AddNeutrals() && AddDiplomacy();
}

} // namespace

bool CSampleFourObjects::AddObjects(CNorvastScenarioMap& map, std::string& error) {
    return FourObjectsMaker(map, error).Build();
}

CNorvastID CSampleScenarioBuilder::FourScenarioId() {
    return CNorvastID::FromParts(kIdCategoryScenario, 4, kIdTypeScenario, 0);
}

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
    info.mapSize = Four::kSide;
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

    // Each playable player has its own attitude, research and buildings.
    struct Player {
        int counter;
        const char* name;
        const char* description;
        const char* race;
        const char* lord;
        LAttitudesCategory attitude;
        const char* bank;
        std::vector<CNorvastID> spells;
        std::vector<CNorvastID> buildings;
    };
    const Player players[] = {
        {Four::kHuman,
         "Edwyn",
         "King of the high march",
         "G000RR0001",
         "G000LR0002",
         LAttitudesCategory::L_AI_MEDIUM,
         "G0500:R0000:Y0000:E0000:W0020",
         {FourGid("G000SS0001")},
         {FourGid("G000BB0004")}},
        {Four::kDwarf,
         "Brunhild",
         "Queen under the mountain",
         "G000RR0002",
         "G000LR0004",
         LAttitudesCategory::L_AI_LARGE,
         "G0600:R0030:Y0000:E0000:W0000",
         {FourGid("G000SS0002")},
         {FourGid("G000BB0009")}},
        {Four::kHeretic,
         "Morvane",
         "Warlord of the ashen legions",
         "G000RR0003",
         "G000LR0007",
         LAttitudesCategory::L_AI_HUMONGOUS,
         "G0800:R0000:Y0000:E0030:W0000",
         {FourGid("G000SS0007")},
         {}},
        {Four::kUndead,
         "Sorvath",
         "The pale king",
         "G000RR0004",
         "G000LR000b",
         LAttitudesCategory::L_AI_SMALL,
         "G0400:R0000:Y0030:E0000:W0000",
         {},
         {}},
        {Four::kNeutral,
         "The Wild Folk",
         "Those who hold the crossroads",
         "G000RR0005",
         "G000LR000d",
         LAttitudesCategory::L_AI_SMALL,
         "G0000:R0000:Y0000:E0000:W0000",
         {},
         {}},
    };
    for (const Player& p : players) {
        CSamplePlayer player;
        player.counter = p.counter;
        player.data.name = p.name;
        player.data.description = p.description;
        player.data.face = p.counter;
        player.data.race = FourGid(p.race);
        player.data.lord = FourGid(p.lord);
        player.data.attitude = p.attitude;
        player.data.researchTurn = TurnValue(p.spells.empty() ? -1 : 0);
        player.data.constructionTurn = TurnValue(p.buildings.empty() ? -1 : 0);
        player.data.bank = CCurrency(p.bank);
        player.spells = p.spells;
        player.buildings = p.buildings;
        content.players.push_back(player);
    }
    content.subRaces = {
        {Four::kHuman, LSubRaceCategory::L_HUMAN, Four::kHuman, "", 0},
        {Four::kDwarf, LSubRaceCategory::L_DWARF, Four::kDwarf, "", 0},
        {Four::kHeretic, LSubRaceCategory::L_HERETIC, Four::kHeretic, "", 0},
        {Four::kUndead, LSubRaceCategory::L_UNDEAD, Four::kUndead, "", 0},
        {Four::kNeutral, LSubRaceCategory::L_NEUTRAL, Four::kNeutral, "", 0},
    };
    // Every pair of races; the objects change two of them through the game's visitors.
    using R = LRaceCategory;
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
    content.summaryPlayers = {Four::kHuman, Four::kDwarf, Four::kHeretic, Four::kUndead};

    using MapT = LTerrainCategory;
    using MapG = LGroundCategory;
    CSampleMapContent& map = content.map;
    map.side = Four::kSide;
    map.lands = {{MapT::L_HU, CKyRect(0, 0, 32, 32)},
                 {MapT::L_DW, CKyRect(40, 0, 72, 32)},
                 {MapT::L_HE, CKyRect(0, 40, 32, 72)},
                 {MapT::L_UN, CKyRect(40, 40, 72, 72)}};
    map.grounds = {
        {MapG::L_WATER, CKyRect(33, 62, 39, 70)},    // a lake in the neutral south
        {MapG::L_FOREST, CKyRect(2, 24, 8, 30)},     // human
        {MapG::L_FOREST, CKyRect(60, 20, 68, 28)},   // dwarf
        {MapG::L_FOREST, CKyRect(24, 50, 30, 56)},   // heretic
        {MapG::L_FOREST, CKyRect(58, 44, 66, 48)},   // undead
        {MapG::L_MOUNTAIN, CKyRect(50, 20, 54, 24)}, // dwarf
    };
    map.openings = {{Four::kHuman, CKyRect(0, 0, 40, 40)},
                    {Four::kDwarf, CKyRect(32, 0, 72, 40)},
                    {Four::kHeretic, CKyRect(0, 32, 40, 72)},
                    {Four::kUndead, CKyRect(32, 32, 72, 72)}};
    map.runtimeSeed = 7204;
    map.gameSeed = 74;
    content.fourObjects = true;
    return content;
}
