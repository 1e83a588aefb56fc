#include "SampleData/CSampleFourScenario.h"

#include "SampleData/CSampleObjectMaker.h"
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
