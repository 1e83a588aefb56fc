#include "SampleData/CSampleScenarioObjects.h"

#include "SampleData/CSampleObjectMaker.h"
#include "SampleData/SampleGlobalRecords.h"

#include "GlobalData/IItem.h"
#include "ScenLib/BagVisitors.h"
#include "ScenLib/CCapital.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorLandmark.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorRoad.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorSpellCast.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackDestroyed.h"
#include "ScenLib/CNorStackTemplate.h"
#include "ScenLib/CNorTalismanCharges.h"
#include "ScenLib/CNorTomb.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/CTurnSummary.h"
#include "ScenLib/DiplomacyVisitors.h"
#include "ScenLib/EventVisitors.h"
#include "ScenLib/ItemQueries.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/RuinRodVisitors.h"
#include "ScenLib/SiteVisitors.h"
#include "ScenLib/SpellVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackTemplateVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "ScenLib/UnitVisitors.h"
#include "ScenLib/VillageVisitors.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>

namespace {

// The sample's players by counter.
constexpr int kHuman = 1;
constexpr int kHeretic = 2;
constexpr int kNeutral = 3;

// Records of the sample Globals.
constexpr const char kHumanLeader[] = "G000UU0011";      // small, leadership 4, armour and banners
constexpr const char kHumanBig[] = "G000UU0028";         // big side show
constexpr const char kHumanSoldier[] = "G000UU0020";     // small fighter
constexpr const char kHumanArcher[] = "G000UU0023";      // small archer
constexpr const char kHumanGuardian[] = "G000UU0017";    // the capital's guardian
constexpr const char kHereticLeader[] = "G000UU0040";    // small, leadership 4, armour, banners, talismans
constexpr const char kHumanRodLeader[] = "G000UU0015";   // plants rods
constexpr const char kHereticRodLeader[] = "G000UU0047"; // plants and breaks rods
constexpr const char kHumanMage[] = "G000UU0014";        // uses wands and scrolls
constexpr const char kHumanThief[] = "G000UU0016";       // acts against stacks, towns and sites
constexpr const char kSeaLeader[] = "G000UU0069";        // keeps to open water
constexpr const char kHereticBig[] = "G017UU0003";       // big side show
constexpr const char kHereticSoldier[] = "G000UU0043";
constexpr const char kHereticGuardian[] = "G000UU0042";
constexpr const char kNeutralLeader[] = "G000UU0060";
constexpr const char kNeutralSoldier[] = "G000UU0061";
constexpr const char kNeutralBig[] = "G000UU0063";
constexpr const char kNeutralMage[] = "G000UU0064";
constexpr const char kHumanSpell[] = "G000SS0003";
constexpr const char kSummonedBeast[] = "G000UU0001"; // a summon, with a life time
constexpr int32_t kMoveVillageX = 18;
constexpr int32_t kMoveVillageY = 8;
constexpr const char kHereticSpell[] = "G000SS0007";
constexpr const char kTowerSpell[] = "G000SS0002";
constexpr const char kLandmark[] = "G000MM0025"; // a cemetery, whose moaning the map plays
constexpr int32_t kPactChance = 50;
constexpr const char kStoneskin[] = "G000UM0001"; // +25% hit points
constexpr const char kKeenBlade[] = "G000UM0005"; // a stronger attack
// Unit types that the battle stacks show.
constexpr const char kWeaponMaster[] = "G000UU0011";  // leader with the weapon-master ability
constexpr const char kDrainOverflow[] = "G000UU0043"; // drains more than it heals, shares the rest
constexpr const char kHereticMage[] = "G000UU0045";   // back line, reaches every enemy
constexpr const char kHumanHealer[] = "G000UU0026";   // heals an ally
constexpr const char kTwiceStriker[] = "G000UU0067";  // attacks twice
constexpr const char kNeutralGiant[] = "G000UU0062";  // big; once-only immune to fire
constexpr const char kDrainLeader[] = "G000UU0050"; // big leader whose attack drains; always immune to death
constexpr const char kUndeadSoldier[] = "G000UU0053"; // always immune to death and poison, once to mind
// Unit types and items of the battle-action stacks.
constexpr const char kRelicWarden[] = "G000UU00b4";   // leader using orbs and talismans, leadership 6
constexpr const char kFenCaptain[] = "G000UU00b5";    // leader of the wild folk, leadership 6
constexpr const char kShapeThief[] = "G000UU0046";    // turns an enemy into another type, lasting
constexpr const char kMimic[] = "G000UU0065";         // doppelganger, its alternative attack a blade
constexpr const char kBeastCaller[] = "G000UU0068";   // summons a large or a small beast
constexpr const char kReviver[] = "G000UU0027";       // revives, then cures
constexpr const char kLastingPoison[] = "G000UU0061"; // a poison that lasts
constexpr const char kShifter[] = "G000UU0063";       // big; transforms itself
constexpr const char kLevelDrainer[] = "G000UU0054";  // drains a level, then lowers damage
constexpr const char kFrailSquire[] = "G000UU00b0";   // one hit point
constexpr const char kFearMonger[] = "G000UU0055";    // drives enemies away
constexpr const char kBinder[] = "G000UU00b1";        // a paralysis that lasts
constexpr const char kOathbearer[] = "G000UU00b2";    // gives an ally another attack
constexpr const char kFrostGiant[] = "G000UU0066";    // big; frostbite that lasts
constexpr const char kBooster[] = "G000UU0037";       // boosts damage at level 2, then cures
constexpr const char kShortPoison[] = "G000UU00b3";   // a poison that does not last
constexpr const char kTownGuardian[] = "G000UU0052";  // a guardian that drains levels
constexpr const char kSampleOrb[] = "G000IG0007";
constexpr const char kSampleBigHealPotion[] = "G000IG000e";
constexpr const char kSampleRevivePotion[] = "G000IG000f";
constexpr const char kDrainDraught[] = "G000IG00b0"; // its modifier adds drain to the drinker's attack

class SampleObjectsMaker : public CSampleObjectMaker {
public:
    using CSampleObjectMaker::CSampleObjectMaker;

    bool Build();

private:
    bool AddCapitalsAndTowns();
    bool AddStacks();
    bool AddSites();
    bool AddTemplates();
    bool AddFallenStack();
    bool AddRiot();
    bool AddTurnSummary();
    template <class T>
    T* NewSite(const CKyPoint& cell, const char* title, const char* description, const char* image);
    bool AddTradeSites();
    bool AddLootedRuin();
    bool AddCasts();
    bool ChangeDiplomacy();
    bool AddEvents();
    bool AddTurnObjects();
    bool AddRouteObjects();
    bool AddBattleObjects();
    bool AddBattleActionObjects();
    bool AddMoveObjects();
    CNorvastID StackAt(const CKyPoint& cell) const;
    CNorvastID NewLocation(const char* name, const CKyPoint& cell, int32_t radius);
    bool AddEventGameObjects();
    bool AddThieves();
    bool EquipInSlot(const CNorvastID& stack, const char* type, int32_t slot);
    bool JoinAll(const CNorvastID& holder, std::initializer_list<const char*> types);
    CNorvastID JoinAt(const CNorvastID& holder, const char* type, int32_t place);
    CNorvastID Wound(const CNorvastID& unit, int32_t leftHitPoints);

    CCapital* m_humanCapital = nullptr;
    CNorStack* m_neutralStack = nullptr;
    CNorvastID m_hereticCapital;
    CNorvastID m_raiders;
    CNorvastID m_greyhaven;
    CNorvastID m_hereticStack;
    CNorvastID m_cinderfall;
    CNorvastID m_humanStack;
    CNorvastID m_chapel;
    CNorvastID m_landmark;
    CNorvastID m_fordNorth;
    CNorvastID m_fordSouth;
    CNorvastID m_muster;
    CNorvastID m_tower;
};

bool SampleObjectsMaker::AddCapitalsAndTowns() {
    m_humanCapital =
        NewFortification(new CCapital(m_map.CreateId(CFortification::kType)), kHuman, CKyPoint(2, 12));
    if (!m_humanCapital || !m_humanCapital->SetName("Valere") ||
        Join(m_humanCapital->GetId(), kHumanGuardian).IsEmpty() ||
        Join(m_humanCapital->GetId(), kHumanArcher).IsEmpty() ||
        !Carry(m_humanCapital->GetId(), kSampleHealPotion))
        return Fail("the human capital: " + m_error);
    CCapital* hereticCapital =
        NewFortification(new CCapital(m_map.CreateId(CFortification::kType)), kHeretic, CKyPoint(40, 30));
    if (hereticCapital) m_hereticCapital = hereticCapital->GetId();
    if (!hereticCapital || !hereticCapital->SetName("Ashgate") ||
        Join(hereticCapital->GetId(), kHereticGuardian).IsEmpty())
        return Fail("the heretic capital: " + m_error);

    // Towns of sizes 1 to 5: the third the neutral player's, the fifth taken from the humans.
    struct Town {
        int player;
        CKyPoint cell;
        const char* name;
        const char* soldier;
    };
    const Town towns[] = {{kHuman, CKyPoint(10, 2), "Millbrook", nullptr},
                          {kHuman, CKyPoint(10, 20), "Kelsewatch", kHumanSoldier},
                          {kNeutral, CKyPoint(22, 28), "Fordholm", kNeutralSoldier},
                          {kHeretic, CKyPoint(34, 14), "Cinderfall", kHereticSoldier},
                          {kHuman, CKyPoint(42, 42), "Greyhaven", kHereticSoldier}};
    int32_t size = 1;
    for (const Town& t : towns) {
        auto* town = new CNorVillage(m_map.CreateId(CFortification::kType));
        if (!town->ChangeVillageSize(m_visitor, size)) {
            delete town;
            return Fail("no town of size " + std::to_string(size));
        }
        town->SetRiotTurn(TurnValue(0));
        town->SetGrowthTurn(TurnValue(size));
        town = NewFortification(town, t.player, t.cell);
        if (!town || !town->SetName(t.name) || (t.soldier && Join(town->GetId(), t.soldier).IsEmpty()))
            return Fail(std::string("the town ") + t.name + ": " + m_error);
        // Kelsewatch's walls add stone skin to its size's protection: its defenders have both.
        if (size == 2) town->SetProtectionBonus(CNorvastID::FromString(kStoneskin));
        // The heretics took the fifth from the humans: both races have held it.
        if (size == 5) {
            m_greyhaven = town->GetId();
            if (!VisitorChangeVillageOwner(m_greyhaven, Player(kHeretic), SubRace(kHeretic), &m_map,
                                           kVisitorApply) ||
                !VisitorChangePreviousOwner(m_greyhaven, Player(kHuman), true, &m_map, kVisitorApply) ||
                !VisitorChangePreviousOwner(m_greyhaven, Player(kHeretic), true, &m_map, kVisitorApply))
                return Fail(std::string("the town ") + t.name + " does not change hands");
        }
        if (size == 4) m_cinderfall = town->GetId();
        ++size;
    }
    return true;
}

bool SampleObjectsMaker::AddStacks() {
    // The human stack waits inside its capital.
    CNorStack* human = NewStackInside(kHumanLeader, *m_humanCapital);
    CNorvastID soldier;
    if (!human || Join(human->GetId(), kHumanBig).IsEmpty() ||
        (soldier = Join(human->GetId(), kHumanSoldier)).IsEmpty())
        return Fail("the human stack: " + m_error);
    m_humanStack = human->GetId();
    CNorStack* heretic = NewStack(kHeretic, kHereticLeader, CKyPoint(33, 24));
    if (heretic) m_hereticStack = heretic->GetId();
    if (!heretic || Join(heretic->GetId(), kHereticBig).IsEmpty() ||
        Join(heretic->GetId(), kHereticSoldier).IsEmpty())
        return Fail("the heretic stack: " + m_error);

    for (CNorStack* stack : {human, heretic}) {
        CNorvastID drunk;
        if (!Equip(stack->GetId(), kSampleArmour) || !Equip(stack->GetId(), kSampleBanner) ||
            !Carry(stack->GetId(), kSampleTalisman) || !Carry(stack->GetId(), kSampleBoostPotion) ||
            !Carry(stack->GetId(), kSampleBoostPotion) || !Carry(stack->GetId(), kSampleHealPotion, &drunk))
            return false;
        // The leader drank the healing potion: the item goes as the game destroys it.
        if (!VisitorDestroyItem(stack->GetId(), drunk, &m_map, kVisitorApply))
            return Fail("the potion " + IdText(drunk) + " cannot be destroyed");
    }
    // A boost spell of the human player on its stack's soldier, and a boosting potion the heretic
    // leader drank from a third one.
    if (!AddEffect(soldier, kSampleBoostSpell, kHuman, 4) ||
        !AddEffect(heretic->GetLeader(), kSampleBoostPotion, kHeretic, 3))
        return false;
    // The heretic stack's talisman has been used once.
    CNorTalismanCharges* charges = GetTalismanChargesForChange(&m_map);
    const CNorvastID* talisman = nullptr;
    for (const CNorvastID& item : heretic->GetInventory().GetItems())
        if (charges && charges->IsListed(item)) talisman = &item;
    if (!talisman || !charges->SpendTalismanCharges(m_visitor, *talisman, 1))
        return Fail("the heretic talisman has no charges to spend");

    // The wild folk at the fords; one of its scouts fell and leaves the group.
    m_neutralStack = NewStack(kNeutral, kNeutralLeader, CKyPoint(19, 30));
    if (!m_neutralStack || Join(m_neutralStack->GetId(), kNeutralSoldier).IsEmpty())
        return Fail("the neutral stack: " + m_error);
    const CNorvastID fallen = Join(m_neutralStack->GetId(), kNeutralSoldier);
    if (fallen.IsEmpty() ||
        !VisitorRmvUnitFromGroup(fallen, m_neutralStack->GetId(), false, false, &m_map, kVisitorApply))
        return Fail("the neutral stack's fallen unit does not leave it");
    return true;
}

bool SampleObjectsMaker::AddSites() {
    auto* ruin = new CNorRuin(m_map.CreateId(CNorRuin::kType));
    ruin->SetPosition(CKyPoint(24, 10));
    ruin->SetTitle("The Drowned Chapel");
    ruin->SetDescription("A chapel the river took");
    ruin->SetCash(CCurrency("G0250:R0000:Y0000:E0000:W0000"));
    ruin->SetItem(CNorvastID::FromString(kSampleValuable));
    ruin->SetImage(1);
    if (!Insert(ruin, true) || Join(ruin->GetId(), kNeutralBig).IsEmpty() ||
        Join(ruin->GetId(), kNeutralMage).IsEmpty() ||
        !VisitorRuinAddVisiter(ruin->GetId(), Player(kHuman), &m_map, kVisitorApply))
        return Fail("the ruin: " + m_error);
    m_chapel = ruin->GetId();

    const CKyPoint bagCell(15, 36);
    if (!VisitorCreateBag(bagCell, 2, &m_map, kVisitorApply)) return Fail("the bag cannot be placed");
    CNorvastID bag;
    for (iterator_omap it(&m_map, CNorBag::kType); !it.IsEnd() && bag.IsEmpty(); it.Next())
        if (const CNorBag* found = GetBag(&m_map, *it.GetId()); found && found->GetPosition() == bagCell)
            bag = found->GetId();
    if (bag.IsEmpty() || !Carry(bag, kSampleScroll) || !Carry(bag, kSampleHealPotion))
        return Fail("the bag: " + m_error);

    auto* tomb = new CNorTomb(m_map.CreateId(CNorTomb::kType));
    if (!tomb->PlaceAndAddEntry(m_visitor, &m_map, CKyPoint(28, 34), Player(kHuman), CNorvastID(),
                                Player(kHeretic), "Ser Odo's riders", TurnValue(1)) ||
        !tomb->AddEntry(m_visitor, &m_map, Player(kHeretic), m_neutralStack->GetId(), Player(kNeutral),
                        "The ash scouts", TurnValue(2))) {
        delete tomb;
        return Fail("the tomb takes no entries");
    }
    if (!Insert(tomb, true)) return false;

    struct Crystal {
        LResourceType resource;
        CKyPoint cell;
    };
    for (const Crystal& c :
         {Crystal{LResourceType::L_GOLD, CKyPoint(12, 44)}, Crystal{LResourceType::L_RED, CKyPoint(20, 14)},
          Crystal{LResourceType::L_WHITE, CKyPoint(36, 44)}}) {
        auto* crystal = new CNorCrystal(m_map.CreateId(CNorCrystal::kType));
        crystal->SetResource(c.resource);
        crystal->SetPosition(c.cell);
        if (!Insert(crystal, true)) return false;
    }

    // A road of five cells west of the capital's town, its pictures along a straight stretch.
    for (int32_t x = 7; x <= 11; ++x) {
        auto* road = new CNorRoad(m_map.CreateId(CNorRoad::kType));
        road->SetPicture(x == 7 ? 1 : 5, static_cast<uint8_t>(x % 2));
        road->SetPosition(CKyPoint(x, 18));
        if (!Insert(road, true)) return false;
    }

    auto* landmark = new CNorLandmark(m_map.CreateId(CNorLandmark::kType));
    if (!landmark->SetLandmarkType(m_visitor, CNorvastID::FromString(kLandmark))) {
        delete landmark;
        return Fail(std::string("no landmark of the type ") + kLandmark);
    }
    landmark->SetPosition(CKyPoint(14, 8));
    if (!Insert(landmark, true)) return false;
    m_landmark = landmark->GetId();

    if (!VisitorCreateRod(Player(kHeretic), CKyPoint(31, 8), &m_map, kVisitorApply))
        return Fail("the rod cannot be planted");

    struct Location {
        const char* name;
        CKyPoint cell;
        int32_t radius;
    };
    for (const Location& l :
         {Location{"Ford North", CKyPoint(24, 14), 1}, Location{"Ford South", CKyPoint(24, 30), 2}}) {
        auto* location = new CNorLocation(m_map.CreateId(CNorLocation::kType));
        location->SetName(l.name);
        location->SetRadius(l.radius);
        location->SetPosition(l.cell);
        if (!Insert(location, true)) return false;
        (m_fordNorth.IsEmpty() ? m_fordNorth : m_fordSouth) = location->GetId();
    }
    return true;
}

bool SampleObjectsMaker::AddTemplates() {
    // The capital's muster: a leader between a soldier and an archer, with modifiers on two places.
    auto* muster = new CNorStackTemplate(m_map.CreateId(CNorStackTemplate::kType));
    muster->SetOwner(Player(kHuman));
    muster->SetSubRace(SubRace(kHuman));
    muster->SetName("Valere muster");
    muster->SetLeader(CNorvastID::FromString(kHumanLeader));
    muster->SetUseFacing(true);
    if (!muster->AddUnitType(CNorvastID::FromString(kHumanLeader)) ||
        !muster->AddUnitType(CNorvastID::FromString(kHumanSoldier)) ||
        !muster->AddUnitType(CNorvastID::FromString(kHumanArcher)) ||
        !muster->SetUnitAtPosition(0, CNorvastID::FromString(kHumanSoldier)) ||
        !muster->SetUnitAtPosition(1, CNorvastID::FromString(kHumanArcher)) ||
        !muster->SetUnitAtPosition(2, CNorvastID::FromString(kHumanLeader)) || !muster->SetFacing(3)) {
        delete muster;
        return Fail("the human template refuses its units");
    }
    muster->AddTemplateModifier(CNorvastID::FromString(kStoneskin), 0);
    muster->AddTemplateModifier(CNorvastID::FromString(kKeenBlade), 2);
    muster->AddTemplateModifier(CNorvastID::FromString(kStoneskin), 2);
    if (!Insert(muster, false)) return false;
    m_muster = muster->GetId();

    // The legion's raiders: a leader and a big unit, securing the heretic capital.
    auto* raiders = new CNorStackTemplate(m_map.CreateId(CNorStackTemplate::kType));
    raiders->SetOwner(Player(kHeretic));
    raiders->SetSubRace(SubRace(kHeretic));
    raiders->SetName("Ashgate raiders");
    raiders->SetLeader(CNorvastID::FromString(kHereticLeader));
    if (!raiders->AddUnitType(CNorvastID::FromString(kHereticLeader)) ||
        !raiders->AddUnitType(CNorvastID::FromString(kHereticBig)) ||
        !raiders->SetUnitAtPosition(1, CNorvastID::FromString(kHereticLeader)) ||
        !raiders->SetUnitAtPosition(2, CNorvastID::FromString(kHereticBig)) ||
        !raiders->SetUnitAtPosition(3, CNorvastID::FromString(kHereticBig))) {
        delete raiders;
        return Fail("the heretic template refuses its units");
    }
    if (!Insert(raiders, false)) return false;
    m_raiders = raiders->GetId();
    if (!VisitorChangeStackTemplateOrder(raiders->GetId(), LOrderCategory::L_SECURE_CITY, m_hereticCapital,
                                         &m_map, kVisitorApply))
        return Fail("the heretic template takes no order");
    for (CNorStackTemplate* t : {muster, raiders})
        if (!t->IsValid(&m_map)) return Fail("the template " + IdText(t->GetId()) + " is not valid");
    return true;
}

bool SampleObjectsMaker::AddFallenStack() {
    // Raiders of the heretic template fell to the wild folk beside the old tomb: a tomb of their
    // own and a bag with their scroll stand where they fell, and the scenario remembers them.
    CNorStack* raiders = NewStack(kHeretic, kHereticLeader, CKyPoint(29, 34));
    if (!raiders || Join(raiders->GetId(), kHereticBig).IsEmpty() || !Carry(raiders->GetId(), kSampleScroll))
        return Fail("the heretic raiders: " + m_error);
    const CNorvastID fallen = raiders->GetId();
    if (!VisitorSetStackSrcTemplate(fallen, m_raiders, &m_map, kVisitorApply))
        return Fail("the heretic raiders do not come from their template");
    if (!AddCreatedStackEntry(&m_map, fallen) || !AddKilledStackEntry(&m_map, fallen))
        return Fail("the turn summary does not tell of the heretic raiders");
    if (!VisitorKillStack(fallen, m_neutralStack->GetId(), Player(kNeutral), 2, 1, 1, &m_map, kVisitorApply))
        return Fail("the heretic raiders cannot be killed");
    if (!Insert(new CNorStackDestroyed(GetStackDestroyedId(m_map.GetId())), false)) return false;
    if (!VisitorCreateStackDestroyed(fallen, Player(kNeutral), m_raiders, &m_map, kVisitorApply))
        return Fail("the heretic raiders are not recorded as destroyed");
    return true;
}

bool SampleObjectsMaker::AddRiot() {
    // Cinderfall riots with a heretic stack inside it.
    const CFortification* cinderfall = GetFortification(&m_map, m_cinderfall);
    if (!cinderfall || !NewStackInside(kHereticLeader, *cinderfall) ||
        !VisitorSetCityRiot(m_cinderfall, 5, &m_map, kVisitorApply))
        return Fail("Cinderfall: " + m_error);
    return true;
}

bool SampleObjectsMaker::AddTurnSummary() {
    // What the players were told of the last turns, one entry of each kind but the two of the
    // fallen raiders, added as they fell.
    const CNorStack* heretic = GetStack(&m_map, m_hereticStack);
    if (!heretic ||
        !AddSpellEntry(&m_map, Player(kHeretic), Player(kHuman), CNorvastID::FromString(kHumanSpell),
                       heretic->GetPosition(), m_hereticStack) ||
        !AddBattleEntry(&m_map, m_neutralStack->GetId(), m_hereticStack) ||
        !AddCaptureEntry(&m_map, Player(kHuman), m_greyhaven) ||
        !AddRodEntry(&m_map, Player(kHuman), CKyPoint(16, 10)) ||
        !AddOwnerChangeEntry(&m_map, Player(kHeretic), m_hereticStack, true))
        return Fail("the turn summary takes no entry");
    return true;
}

template <class T>
T* SampleObjectsMaker::NewSite(const CKyPoint& cell, const char* title, const char* description,
                               const char* image) {
    auto* site = new T(m_map.CreateId(CNorSite::kType));
    site->SetPosition(cell);
    site->SetTitle(title);
    site->SetDescription(description);
    if (!site->SetInterfaceImage(image)) {
        delete site;
        Fail(std::string("the site image ") + image + " is too long");
        return nullptr;
    }
    return Insert(site, true);
}

bool SampleObjectsMaker::AddTradeSites() {
    // A merchant of the free towns on a mission, selling equipment and potions and buying potions,
    // wands and armour; both playable players have traded there.
    auto* merchant = NewSite<CNorSiteMerchant>(CKyPoint(2, 44), "Hollin's Market",
                                               "Wares from both banks of the Kelse", "MERCH_01");
    if (!merchant) return false;
    // The iso picture 0, a windmill, gives off an ambient sound on the map.
    merchant->SetIsoImage(0);
    merchant->SetAiPriority(5);
    merchant->SetMission(true);
    for (const LItemCategory* category :
         {&LItemCategory::L_ARMOR, &LItemCategory::L_WAND, &LItemCategory::L_POTION_HEAL,
          &LItemCategory::L_POTION_BOOST, &LItemCategory::L_POTION_REVIVE,
          &LItemCategory::L_POTION_PERMANENT})
        merchant->AddBoughtCategory(*category);
    struct Goods {
        const char* type;
        int32_t count;
    };
    // The healing potions come in two deliveries: the second adds to the first entry.
    for (const Goods& g : {Goods{kSampleArmour, 2}, Goods{kSampleHealPotion, 8}, Goods{kSampleWand, 1},
                           Goods{kSampleHealPotion, 4}})
        if (!VisitorMerchantAddItem(merchant->GetId(), CNorvastID::FromString(g.type), g.count, &m_map,
                                    kVisitorApply))
            return Fail(std::string("the merchant does not take the goods ") + g.type);
    for (int player : {kHuman, kHeretic})
        if (!VisitorSiteAddVisiter(merchant->GetId(), Player(player), &m_map, kVisitorApply))
            return Fail("player " + std::to_string(player) + " cannot visit the merchant");

    // A camp of sell-swords in the east: a unique big warrior, soldiers and a mage; one soldier is
    // hired out already.
    auto* camp = NewSite<CNorSiteMercs>(CKyPoint(44, 2), "The Ember Camp", "Swords for any coin", "MERCS_01");
    if (!camp) return false;
    camp->SetIsoImage(1);
    camp->AddMerc(CNorvastID::FromString(kNeutralBig), true);
    camp->AddMerc(CNorvastID::FromString(kNeutralSoldier), false);
    camp->AddMerc(CNorvastID::FromString(kNeutralMage), false);
    camp->AddMerc(CNorvastID::FromString(kNeutralSoldier), false);
    if (!VisitorMercDelUnit(camp->GetId(), CNorvastID::FromString(kNeutralSoldier), &m_map, kVisitorApply) ||
        !VisitorSiteAddVisiter(camp->GetId(), Player(kHeretic), &m_map, kVisitorApply))
        return Fail("the mercenary camp does not hire out its soldier");

    // A mage tower in the west that sold its boosting spell to the humans.
    auto* tower =
        NewSite<CNorSiteMage>(CKyPoint(14, 44), "The Grey Spire", "Spells for the learned", "MAGE_01");
    if (!tower) return false;
    m_tower = tower->GetId();
    tower->SetIsoImage(3);
    for (const char* spell : {kTowerSpell, kHumanSpell, kSampleBoostSpell})
        if (!tower->AddSpell(m_visitor, CNorvastID::FromString(spell)))
            return Fail(std::string("the mage tower does not list ") + spell);
    if (!VisitorMageDelSpell(tower->GetId(), CNorvastID::FromString(kSampleBoostSpell), &m_map,
                             kVisitorApply) ||
        !VisitorSiteAddVisiter(tower->GetId(), Player(kHuman), &m_map, kVisitorApply))
        return Fail("the mage tower does not sell its spell");

    auto* trainer =
        NewSite<CNorSiteTrainer>(CKyPoint(45, 24), "The Ash Yard", "Where the legions drill", "TRAIN_01");
    if (!trainer) return false;
    trainer->SetAiPriority(1);

    // A second merchant in the far north of the human land, showing the iso picture 1 (which gives
    // off no ambient sound); empty-handed and of AI priority 0, so no computer player heads for it.
    auto* stall = NewSite<CNorSiteMerchant>(CKyPoint(15, 0), "Brannock's Stall",
                                            "Odds and ends from the hills", "MERCH_01");
    if (!stall) return false;
    stall->SetIsoImage(1);
    stall->SetAiPriority(0);
    return true;
}

bool SampleObjectsMaker::AddLootedRuin() {
    // An empty ruin the heretics looted after the humans had looked in.
    auto* ruin = new CNorRuin(m_map.CreateId(CNorRuin::kType));
    ruin->SetPosition(CKyPoint(2, 20));
    ruin->SetTitle("The Old Watch");
    ruin->SetDescription("Nothing is left but the walls");
    ruin->SetCash(CCurrency("G0100:R0000:Y0000:E0000:W0000"));
    ruin->SetImage(2);
    if (!Insert(ruin, true)) return false;
    if (!VisitorRuinAddVisiter(ruin->GetId(), Player(kHuman), &m_map, kVisitorApply) ||
        !VisitorRuinAddVisiter(ruin->GetId(), Player(kHeretic), &m_map, kVisitorApply) ||
        !VisitorChangeRuinLootState(ruin->GetId(), Player(kHeretic), &m_map, kVisitorApply))
        return Fail("the old watch is not looted");
    return true;
}

bool SampleObjectsMaker::AddCasts() {
    // Both players cast spells they know; the heretics used a wand their stack carries.
    CNorvastID wand;
    if (!Insert(new CNorSpellCast(GetSpellCastId(m_map.GetId())), false) ||
        !Carry(m_hereticStack, kSampleWand, &wand))
        return false;
    if (!VisitorAddSpellCast(Player(kHuman), CNorvastID::FromString(kHumanSpell), 3, &m_map, kVisitorApply) ||
        !VisitorAddSpellCast(Player(kHuman), CNorvastID::FromString(kSampleBoostSpell), 4, &m_map,
                             kVisitorApply) ||
        !VisitorAddSpellCast(Player(kHeretic), CNorvastID::FromString(kHereticSpell), 3, &m_map,
                             kVisitorApply) ||
        !VisitorAddWandCast(Player(kHeretic), wand, 4, &m_map, kVisitorApply))
        return Fail("the casts are not recorded");
    return true;
}

bool SampleObjectsMaker::ChangeDiplomacy() {
    // The war between the realms hardened, the humans courted the wild folk, and the heretics'
    // alliance with them was renewed on turn 3.
    if (!VisitorDiploCurrent(Player(kHuman), Player(kHeretic), CPercent(10), &m_map, kVisitorApply) ||
        !VisitorDiploPrevious(Player(kHuman), Player(kNeutral), CPercent(35), &m_map, kVisitorApply) ||
        !VisitorDiploAlliance(Player(kHeretic), Player(kNeutral), true, 3, false, &m_map, kVisitorApply))
        return Fail("the diplomacy does not change");
    return true;
}

bool SampleObjectsMaker::AddEvents() {
    // The scenario's events, added last, once every object they name is there: together they hold
    // a condition of each kind and an effect of each kind.
    using Races = CNorEvent::RaceSet;
    const Races human{LRaceCategory::L_HUMAN};
    const Races heretic{LRaceCategory::L_HERETIC};
    const Races realms{LRaceCategory::L_HUMAN, LRaceCategory::L_HERETIC};
    const CNorvastID humanCapital = m_humanCapital->GetId();

    // The humans win by taking Ashgate with their lord at the northern ford.
    auto valere = NewEvent("Valere holds the fords", human, 1);
    NewCondition<CNorCondOwnCity>(*valere).SetCity(m_hereticCapital);
    auto& lordAtFord = NewCondition<CNorCondLeaderToZone>(*valere);
    lordAtFord.SetStack(m_humanStack);
    lordAtFord.SetLocation(m_fordNorth);
    auto& valereNews = NewEventEffect<CNorEffectPopup>(*valere);
    valereNews.SetText("Ashgate has fallen and the fords are ours");
    valereNews.music = "victory.mp3";
    valereNews.image = "VALERE";
    valereNews.showMode = kPopupShowTriggering;
    auto& valereWins = NewEventEffect<CNorEffectWin>(*valere);
    valereWins.winScenario = true;
    valereWins.player = Player(kHuman);

    // The legion wins by entering Valere over the human lord's body, and takes its healing potions.
    auto ashgate = NewEvent("The legion in Valere", heretic, 2);
    NewCondition<CNorCondEnterCity>(*ashgate).SetCity(humanCapital);
    NewCondition<CNorCondKillStack>(*ashgate).SetStack(m_humanStack);
    auto& ashgateNews = NewEventEffect<CNorEffectPopup>(*ashgate);
    ashgateNews.SetText("Valere burns");
    ashgateNews.sound = "horn.wav";
    ashgateNews.image = "ASHGATE";
    ashgateNews.image2 = "VALERE";
    ashgateNews.leftSide = false;
    ashgateNews.showMode = kPopupShowAll;
    auto& spoils = NewEventEffect<CNorEffectGiveItem>(*ashgate);
    spoils.itemType = CNorvastID::FromString(kSampleHealPotion);
    auto& ashgateWins = NewEventEffect<CNorEffectWin>(*ashgate);
    ashgateWins.winScenario = true;
    ashgateWins.player = Player(kHeretic);

    // The scenario ends for everyone, without a winner, once the land has turned and a stack stands
    // at the southern ford.
    auto ending =
        NewEvent("The land turns",
                 Races{LRaceCategory::L_HUMAN, LRaceCategory::L_HERETIC, LRaceCategory::L_NEUTRAL}, 3);
    if (!NewCondition<CNorCondTerraform>(*ending).SetLandPercent(60)) return Fail("no land percent 60");
    NewCondition<CNorCondLocation>(*ending).SetLocation(m_fordSouth);
    auto& endingNews = NewEventEffect<CNorEffectPopup>(*ending);
    endingNews.SetText("No banner flies over the fords any more");
    endingNews.showMode = kPopupShowAffected;
    NewEventEffect<CNorEffectWin>(*ending).winScenario = false;

    // Whoever loots the chapel and visits the spire finds the relic, a spell and a new aim.
    auto relic = NewEvent("The chapel's relic", realms, 4);
    if (!relic->SetChance(50)) return Fail("no chance 50");
    NewCondition<CNorCondLootRuin>(*relic).SetRuin(m_chapel);
    NewCondition<CNorCondVisitSite>(*relic).SetSite(m_tower);
    auto& relicGift = NewEventEffect<CNorEffectGiveItem>(*relic);
    relicGift.giveTo = 1;
    relicGift.itemType = CNorvastID::FromString(kSampleRelic);
    NewEventEffect<CNorEffectGiveSpell>(*relic).spell = CNorvastID::FromString(kTowerSpell);
    NewEventEffect<CNorEffectObjective>(*relic).SetText("Bring the relic to the southern ford");

    // The relic carried to the southern ford by a lord lifts the fog there and wakes the spells.
    auto bearer = NewEvent("The relic bearer", realms, 5);
    bearer->SetOccursOnce(false);
    if (!bearer->SetChance(75)) return Fail("no chance 75");
    NewCondition<CNorCondOwnItem>(*bearer).SetItemType(CNorvastID::FromString(kSampleRelic));
    auto& lordHolds = NewCondition<CNorCondLeaderOwnItem>(*bearer);
    lordHolds.SetItemType(CNorvastID::FromString(kSampleRelic));
    lordHolds.SetStack(m_humanStack);
    auto& relicAtFord = NewCondition<CNorCondItemToLocation>(*bearer);
    relicAtFord.SetItemType(CNorvastID::FromString(kSampleRelic));
    relicAtFord.SetLocation(m_fordSouth);
    auto& unfog = NewEventEffect<CNorEffectUnfog>(*bearer);
    unfog.location = m_fordSouth;
    unfog.players = {Player(kHeretic), Player(kHuman)};
    auto& cast = NewEventEffect<CNorEffectCastSpell>(*bearer);
    cast.spell = CNorvastID::FromString(kHumanSpell);
    cast.player = Player(kHuman);
    auto& castMap = NewEventEffect<CNorEffectCastSpellMap>(*bearer);
    castMap.spell = CNorvastID::FromString(kSampleBoostSpell);
    castMap.location = m_fordNorth;
    castMap.player = Player(kHuman);

    // Once the realms are allied and close, the heretics make their pact with the wild folk, and the
    // humans' goodwill towards the wild folk holds. The heretics' envoys may fail on the way.
    auto pact = NewEvent("The ash pact", heretic, 6);
    if (!pact->SetChance(kPactChance)) return Fail("no chance for the pact");
    auto& accord = NewCondition<CNorCondDiplomacy>(*pact);
    accord.SetPlayers(Player(kHuman), Player(kHeretic));
    if (!accord.SetDiplomacy(90)) return Fail("no diplomacy 90");
    NewCondition<CNorCondAlliance>(*pact).SetPlayers(Player(kHuman), Player(kHeretic));
    auto& ally = NewEventEffect<CNorEffectAlly>(*pact);
    ally.player1 = Player(kHeretic);
    ally.player2 = Player(kNeutral);
    auto& goodwill = NewEventEffect<CNorEffectDiplomacy>(*pact);
    goodwill.player1 = Player(kHuman);
    goodwill.player2 = Player(kNeutral);
    if (!goodwill.diplomacy.Set(80)) return Fail("no diplomacy 80");

    // The muster marches once it stands at the northern ford; the legion answers.
    auto muster = NewEvent("The muster marches", human, 7);
    auto& mustered = NewCondition<CNorCondStackExists>(*muster);
    mustered.SetStack(m_muster);
    mustered.SetMiscInt(1);
    NewCondition<CNorCondLocation>(*muster).SetLocation(m_fordNorth);
    auto& create = NewEventEffect<CNorEffectCreateStack>(*muster);
    create.stackTemplate = m_muster;
    create.location = m_fordNorth;
    auto& order = NewEventEffect<CNorEffectChangeOrder>(*muster);
    order.stack = m_raiders;
    order.orderTarget = m_fordSouth;
    order.order = LOrderCategory::L_MOVE_TO_LOCATION;
    order.firstOnly = true;
    auto& move = NewEventEffect<CNorEffectMove>(*muster);
    move.stack = m_hereticStack;
    move.location = m_fordSouth;
    NewEventEffect<CNorEffectMoveBeside>(*muster).stack = m_neutralStack->GetId();

    // The legion's lord at Greyhaven turns the wild folk and sends the raiders away.
    auto raid = NewEvent("Raid on Greyhaven", heretic, 8);
    if (!raid->SetChance(25)) return Fail("no chance 25");
    auto& lordInTown = NewCondition<CNorCondLeaderToCity>(*raid);
    lordInTown.SetStack(m_hereticStack);
    lordInTown.SetCity(m_greyhaven);
    NewEventEffect<CNorEffectBattle>(*raid).stack = m_neutralStack->GetId();
    auto& turn = NewEventEffect<CNorEffectChangeOwner>(*raid);
    turn.stack = m_neutralStack->GetId();
    turn.player = SubRace(kHeretic);
    turn.playAnimation = true;
    auto& removal = NewEventEffect<CNorEffectRemoveStack>(*raid);
    removal.stack = m_raiders;
    removal.firstOnly = true;
    auto& burnt = NewEventEffect<CNorEffectDestroyItem>(*raid);
    burnt.itemType = CNorvastID::FromString(kSampleScroll);
    burnt.triggerOnly = true;
    CNorEvent* raidEvent = InsertEvent(std::move(raid));
    CNorEvent* musterEvent = InsertEvent(std::move(muster));
    if (!raidEvent || !musterEvent) return false;

    // Every tenth turn the hills slide: the landmark and the mountain at the ford go, and the raid
    // may come again.
    auto landslide = NewEvent("The landslide", realms, 9);
    landslide->SetOccursOnce(false);
    NewCondition<CNorCondFrequency>(*landslide).SetFrequency(10);
    NewEventEffect<CNorEffectMountain>(*landslide).location = m_fordSouth;
    NewEventEffect<CNorEffectRmvLMark>(*landslide).landmark = m_landmark;
    NewEventEffect<CNorEffectEnableEvent>(*landslide).event = raidEvent->GetId();

    // A truce that would have held the muster back; it has been switched off.
    auto truce = NewEvent("The ford truce", human, 0);
    if (!truce->SetChance(0)) return Fail("no chance 0");
    NewCondition<CNorCondFrequency>(*truce).SetFrequency(3);
    auto& holdBack = NewEventEffect<CNorEffectEnableEvent>(*truce);
    holdBack.event = musterEvent->GetId();
    holdBack.enable = false;

    const CNorvastID truceId = truce->GetId();
    for (auto* event : {&valere, &ashgate, &ending, &relic, &bearer, &pact, &landslide, &truce})
        if (!InsertEvent(std::move(*event))) return false;
    // The truce is off: the game's visitor disables it.
    if (!VisitorEnableEvent(truceId, false, &m_map, kVisitorApply))
        return Fail("the ford truce cannot be disabled");
    return true;
}

CNorvastID SampleObjectsMaker::Wound(const CNorvastID& unit, int32_t leftHitPoints) {
    const CNorUnit* object = GetUnit(&m_map, unit);
    if (!object || !VisitorChangeUnitHP(unit, leftHitPoints - object->GetHitPoints(), &m_map, kVisitorApply))
        return CNorvastID();
    return unit;
}

bool SampleObjectsMaker::AddTurnObjects() {
    // What a heretic turn meets, added last so that the objects before keep their identifiers, and
    // in the north-east, away from what the other tests place round Ashgate.
    // A young heretic village that has room to grow.
    auto* village = new CNorVillage(m_map.CreateId(CFortification::kType));
    if (!village->ChangeVillageSize(m_visitor, 2)) {
        delete village;
        return Fail("no village of size 2");
    }
    village->SetRiotTurn(TurnValue(0));
    village->SetGrowthTurn(TurnValue(1));
    village = NewFortification(village, kHeretic, CKyPoint(43, 16));
    if (!village || !village->SetName("Emberfield")) return Fail("the village Emberfield: " + m_error);

    // The Emberfield company rests in the village after a battle: its leader earned an upgrade
    // point, one soldier is wounded and one fell; it carries heavy armour in its second artifact
    // slot. Two soldiers wait in the village's garrison.
    CNorStack* company = NewStackInside(kHereticLeader, *village);
    if (!company || Wound(Join(company->GetId(), kHereticSoldier), 5).IsEmpty() ||
        Wound(Join(company->GetId(), kHereticSoldier), 0).IsEmpty())
        return Fail("the Emberfield company: " + m_error);
    const CNorvastID companyId = company->GetId();
    CNorvastID heavy;
    if (!Carry(companyId, kSampleArmour, &heavy) ||
        !VisitorEquipItem(companyId, heavy, CNorStack::kSlotArtifact2, &m_map, kVisitorApply) ||
        !VisitorLeaderUpgradeCount(companyId, 1, &m_map, kVisitorApply))
        return Fail("the Emberfield company's armour or upgrade point: " + m_error);
    if (Join(village->GetId(), kHereticSoldier).IsEmpty() ||
        Join(village->GetId(), kHereticSoldier).IsEmpty())
        return Fail("the Emberfield garrison: " + m_error);

    // The heretic stack in the field wears light armour in its second artifact slot, and a bag lies
    // on the cell diagonal to it.
    CNorvastID light;
    if (!Carry(m_hereticStack, kSampleLightArmour, &light) ||
        !VisitorEquipItem(m_hereticStack, light, CNorStack::kSlotArtifact2, &m_map, kVisitorApply))
        return Fail("the heretic stack's light armour: " + m_error);
    const CNorStack* field = GetStack(&m_map, m_hereticStack);
    const CKyPoint bagCell(field->GetPosition().x + 1, field->GetPosition().y + 1);
    if (!VisitorCreateBag(bagCell, 1, &m_map, kVisitorApply)) return Fail("the heretic bag cannot be placed");
    CNorvastID bag;
    for (iterator_omap it(&m_map, CNorBag::kType); !it.IsEnd() && bag.IsEmpty(); it.Next())
        if (const CNorBag* found = GetBag(&m_map, *it.GetId()); found && found->GetPosition() == bagCell)
            bag = found->GetId();
    if (bag.IsEmpty() || !Carry(bag, kSampleHealPotion)) return Fail("the heretic bag: " + m_error);

    // A stack whose leader fell still wears its banner; its soldier lives.
    CNorStack* mourners = NewStack(kHeretic, kHereticLeader, CKyPoint(46, 12));
    if (!mourners || Join(mourners->GetId(), kHereticSoldier).IsEmpty() ||
        !Equip(mourners->GetId(), kSampleBanner) || Wound(mourners->GetLeader(), 0).IsEmpty())
        return Fail("the stack of the fallen leader: " + m_error);
    return true;
}

bool SampleObjectsMaker::AddRouteObjects() {
    // What routes, rods and strategic spells meet, added after everything else so that the objects
    // before keep their identifiers, and north of row 24. The relations already stand in all three
    // states: the realms at war, the humans and the wild folk neutral, the heretics and the wild folk
    // at peace.
    // A human rod planter in the open, its moves whole.
    if (!NewStack(kHuman, kHumanRodLeader, CKyPoint(14, 12)))
        return Fail("the human rod planter: " + m_error);
    // A human mage carrying a wand and a scroll, a day from the heretic town of Cinderfall.
    CNorStack* mage = NewStack(kHuman, kHumanMage, CKyPoint(28, 16));
    if (!mage || !Carry(mage->GetId(), kSampleWand) || !Carry(mage->GetId(), kSampleScroll))
        return Fail("the human mage: " + m_error);
    // A crystal beside the heretic rod.
    auto* crystal = new CNorCrystal(m_map.CreateId(CNorCrystal::kType));
    crystal->SetResource(LResourceType::L_YELLOW);
    crystal->SetPosition(CKyPoint(32, 8));
    if (!Insert(crystal, true)) return Fail("the crystal beside the rod: " + m_error);
    // Corsairs of the wild folk out on the lake, who never go ashore.
    if (!NewStack(kNeutral, kSeaLeader, CKyPoint(22, 19))) return Fail("the corsairs: " + m_error);
    // A heretic scout no one can see.
    CNorStack* scout = NewStack(kHeretic, kHereticLeader, CKyPoint(38, 12));
    if (!scout || !VisitorInvisibleStack(scout->GetId(), true, &m_map, kVisitorApply))
        return Fail("the invisible heretic scout: " + m_error);
    return true;
}

CNorvastID SampleObjectsMaker::JoinAt(const CNorvastID& holder, const char* type, int32_t place) {
    if (!VisitorAddUnitToGroup(CNorvastID::FromString(type), holder, place, 1, false, &m_map,
                               kVisitorApply)) {
        Fail(std::string("the group of ") + IdText(holder) + " takes no unit of the type " + type +
             " at place " + std::to_string(place));
        return CNorvastID();
    }
    const CNorUnitGroup* group = GetUnitGroupOf(&m_map, holder);
    return group ? group->GetUnitIdByPosition(place) : CNorvastID();
}

bool SampleObjectsMaker::AddBattleObjects() {
    // Two stacks face each other in the south-west, the legion's and the wild folk's, side by side,
    // with the kinds of fighter a battle meets: drain overflow, a back line reaching every enemy, a
    // healer under a weapon master; a unit that attacks twice and one with once-only and always
    // immunities. A third stack waits inside a village of its own.
    CNorStack* vanguard = NewStack(kHeretic, kWeaponMaster, CKyPoint(8, 36));
    if (!vanguard || !VisitorChangeUnitName(vanguard->GetLeader(), "Ashen Vanguard", &m_map, kVisitorApply) ||
        JoinAt(vanguard->GetId(), kDrainOverflow, 0).IsEmpty() ||
        JoinAt(vanguard->GetId(), kHereticMage, 3).IsEmpty() ||
        JoinAt(vanguard->GetId(), kHumanHealer, 5).IsEmpty())
        return Fail("the ashen vanguard: " + m_error);
    CNorStack* wardens = NewStack(kNeutral, kNeutralLeader, CKyPoint(9, 36));
    if (!wardens || !VisitorChangeUnitName(wardens->GetLeader(), "Barrow Wardens", &m_map, kVisitorApply) ||
        Join(wardens->GetId(), kTwiceStriker).IsEmpty() || Join(wardens->GetId(), kUndeadSoldier).IsEmpty())
        return Fail("the barrow wardens: " + m_error);

    // Gravemoor's big drain leader waits inside the village, whose garrison holds a giant.
    auto* village = new CNorVillage(m_map.CreateId(CFortification::kType));
    if (!village->ChangeVillageSize(m_visitor, 2)) {
        delete village;
        return Fail("no village of size 2");
    }
    village = NewFortification(village, kHeretic, CKyPoint(8, 26));
    if (!village || !village->SetName("Gravemoor")) return Fail("the village Gravemoor: " + m_error);
    CNorStack* watch = NewStackInside(kDrainLeader, *village);
    if (!watch || !VisitorChangeUnitName(watch->GetLeader(), "Gravemoor Watch", &m_map, kVisitorApply) ||
        Join(village->GetId(), kNeutralGiant).IsEmpty())
        return Fail("the Gravemoor watch: " + m_error);
    return true;
}

bool SampleObjectsMaker::EquipInSlot(const CNorvastID& stack, const char* type, int32_t slot) {
    CNorvastID item;
    if (!Carry(stack, type, &item)) return false;
    if (!VisitorEquipItem(stack, item, slot, &m_map, kVisitorApply))
        return Fail("the leader of " + IdText(stack) + " does not equip " + type + " in slot " +
                    std::to_string(slot));
    return true;
}

bool SampleObjectsMaker::JoinAll(const CNorvastID& holder, std::initializer_list<const char*> types) {
    for (const char* type : types)
        if (Join(holder, type).IsEmpty()) return false;
    return true;
}

bool SampleObjectsMaker::AddBattleActionObjects() {
    // Three battles in the south-west, one in the open, one at a town and one at a ruin, whose
    // fighters between them carry an attack of every class, added last so that the objects before
    // keep their identifiers.
    // In the open: the relic host, its leader holding an orb and a talisman in its battle slots,
    // with a free cell for its summons, faces the fen folk, whose captain holds a heal and a revive
    // potion.
    CNorStack* host = NewStack(kHeretic, kRelicWarden, CKyPoint(12, 40));
    if (!host || !VisitorChangeUnitName(host->GetLeader(), "Relic Host", &m_map, kVisitorApply) ||
        !JoinAll(host->GetId(), {kShapeThief, kBeastCaller, kReviver, kMimic}) ||
        !EquipInSlot(host->GetId(), kSampleOrb, CNorStack::kSlotBattle1) ||
        !EquipInSlot(host->GetId(), kSampleTalisman, CNorStack::kSlotBattle2))
        return Fail("the relic host: " + m_error);
    CNorStack* fen = NewStack(kNeutral, kFenCaptain, CKyPoint(13, 40));
    if (!fen || !VisitorChangeUnitName(fen->GetLeader(), "Fen Company", &m_map, kVisitorApply) ||
        !JoinAll(fen->GetId(), {kLastingPoison, kShifter, kLevelDrainer, kFrailSquire}) ||
        !EquipInSlot(fen->GetId(), kSampleBigHealPotion, CNorStack::kSlotBattle1) ||
        !EquipInSlot(fen->GetId(), kSampleRevivePotion, CNorStack::kSlotBattle2))
        return Fail("the fen company: " + m_error);

    // At a town: a heretic war band beside the wild folk's Thornwick, where a drain leader who drank
    // a draught of thirst waits; the town's garrison holds a frost giant
    // and a guardian that drains levels.
    auto* village = new CNorVillage(m_map.CreateId(CFortification::kType));
    if (!village->ChangeVillageSize(m_visitor, 3)) {
        delete village;
        return Fail("no village of size 3");
    }
    village = NewFortification(village, kNeutral, CKyPoint(2, 36));
    if (!village || !village->SetName("Thornwick")) return Fail("the village Thornwick: " + m_error);
    CNorStack* keepers = NewStackInside(kDrainLeader, *village);
    if (!keepers ||
        !VisitorChangeUnitName(keepers->GetLeader(), "Thornwick Keepers", &m_map, kVisitorApply) ||
        !JoinAll(village->GetId(), {kFrostGiant, kTownGuardian}) ||
        !AddEffect(keepers->GetLeader(), kDrainDraught, kNeutral, 9))
        return Fail("the Thornwick keepers: " + m_error);
    CNorStack* band = NewStack(kHeretic, kRelicWarden, CKyPoint(6, 37));
    if (!band || !VisitorChangeUnitName(band->GetLeader(), "Thorn Raiders", &m_map, kVisitorApply) ||
        !JoinAll(band->GetId(), {kFearMonger, kBinder, kOathbearer, kDrainOverflow, kNeutralMage}))
        return Fail("the thorn raiders: " + m_error);

    // At a ruin: a healer and a poisoner keep the Sunken Vault; a heretic company
    // stands at its western side.
    auto* ruin = new CNorRuin(m_map.CreateId(CNorRuin::kType));
    ruin->SetPosition(CKyPoint(16, 38));
    ruin->SetTitle("The Sunken Vault");
    ruin->SetDescription("A vault the fen swallowed");
    ruin->SetCash(CCurrency("G0150:R0000:Y0000:E0000:W0000"));
    ruin->SetItem(CNorvastID::FromString(kSampleValuable));
    ruin->SetImage(2);
    if (!Insert(ruin, true) || !JoinAll(ruin->GetId(), {kHumanHealer, kLastingPoison}))
        return Fail("the Sunken Vault: " + m_error);
    CNorStack* delvers = NewStack(kHeretic, kRelicWarden, CKyPoint(15, 39));
    if (!delvers || !VisitorChangeUnitName(delvers->GetLeader(), "Vault Delvers", &m_map, kVisitorApply) ||
        !JoinAll(delvers->GetId(), {kShortPoison, kBooster, kNeutralGiant}))
        return Fail("the vault delvers: " + m_error);
    return true;
}

bool SampleObjectsMaker::AddMoveObjects() {
    // What a human move meets, added last so that the objects before keep their identifiers: an
    // empty heretic village, Ashbrook, that the human rod planter reaches in one turn.
    auto* village = new CNorVillage(m_map.CreateId(CFortification::kType));
    if (!village->ChangeVillageSize(m_visitor, 1)) {
        delete village;
        return Fail("no village of size 1");
    }
    village->SetRiotTurn(TurnValue(0));
    village->SetGrowthTurn(TurnValue(1));
    village = NewFortification(village, kHeretic, CKyPoint(kMoveVillageX, kMoveVillageY));
    if (!village || !village->SetName("Ashbrook")) return Fail("the village Ashbrook: " + m_error);

    // A beast the heretics summoned on turn 3, in the open north of Cinderfall.
    if (!VisitorCreateStack(CNorvastID::FromString(kSummonedBeast), CKyPoint(38, 6), 3, &m_map,
                            kVisitorApply))
        return Fail("the summoned beast cannot be created");
    CNorvastID beast;
    for (iterator_omap it(&m_map, CNorStack::kType); !it.IsEnd() && beast.IsEmpty(); it.Next())
        if (const CNorStack* found = GetStack(&m_map, *it.GetId());
            found && found->GetPosition() == CKyPoint(38, 6))
            beast = *it.GetId();
    if (beast.IsEmpty() ||
        !VisitorChangeStackOwner(beast, Player(kHeretic), SubRace(kHeretic), &m_map, kVisitorApply))
        return Fail("the summoned beast does not join the heretics");

    // A heretic rod breaker in the human lands, a day from the cell east of the human rod planter.
    if (!NewStack(kHeretic, kHereticRodLeader, CKyPoint(16, 16)))
        return Fail("the heretic rod breaker: " + m_error);
    return true;
}

CNorvastID SampleObjectsMaker::StackAt(const CKyPoint& cell) const {
    for (iterator_omap it(&m_map, CNorStack::kType); !it.IsEnd(); it.Next())
        if (const CNorStack* found = GetStack(&m_map, *it.GetId());
            found && found->GetPosition() == cell && !found->IsInside())
            return found->GetId();
    return CNorvastID();
}

CNorvastID SampleObjectsMaker::NewLocation(const char* name, const CKyPoint& cell, int32_t radius) {
    auto* location = new CNorLocation(m_map.CreateId(CNorLocation::kType));
    location->SetName(name);
    location->SetRadius(radius);
    location->SetPosition(cell);
    return Insert(location, true) ? location->GetId() : CNorvastID();
}

bool SampleObjectsMaker::AddEventGameObjects() {
    // Events a game reaches in its first turns, added last so that the objects before keep their
    // identifiers: the human mage's walk through a mire, the rod planter's capture of Ashbrook, the
    // second turn's dawn once the human mage walked to the northern ford, and two mirror camps whose events
    // raise each other's stacks without end, so that the chain stops at its nesting bound.
    using Races = CNorEvent::RaceSet;
    const Races human{LRaceCategory::L_HUMAN};
    const Races heretic{LRaceCategory::L_HERETIC};
    const CNorvastID planter = StackAt(CKyPoint(14, 12));
    const CNorvastID corsairs = StackAt(CKyPoint(22, 19));
    const CNorvastID mage = StackAt(CKyPoint(28, 16));
    CNorvastID ashbrook;
    for (iterator_omap it(&m_map, CFortification::kType); !it.IsEnd(); it.Next())
        if (const CFortification* found = GetFortification(&m_map, *it.GetId());
            found && found->GetPosition() == CKyPoint(kMoveVillageX, kMoveVillageY))
            ashbrook = found->GetId();
    CNorvastID oldWatch;
    for (iterator_omap it(&m_map, CNorRuin::kType); !it.IsEnd(); it.Next())
        if (const CNorRuin* found = GetRuin(&m_map, *it.GetId());
            found && found->GetPosition() == CKyPoint(2, 20))
            oldWatch = found->GetId();
    if (planter.IsEmpty() || mage.IsEmpty() || corsairs.IsEmpty() || ashbrook.IsEmpty() || oldWatch.IsEmpty())
        return Fail("the event game misses the planter, the mage, the corsairs, Ashbrook or the Old Watch");
    const CNorvastID mire = NewLocation("Reed Mire", CKyPoint(27, 15), 0);
    const CNorvastID mirrorEast = NewLocation("Mirror Camp East", CKyPoint(26, 4), 2);
    const CNorvastID mirrorWest = NewLocation("Mirror Camp West", CKyPoint(32, 3), 2);
    if (mire.IsEmpty() || mirrorEast.IsEmpty() || mirrorWest.IsEmpty())
        return Fail("the event game's places");

    // The human mage in the reed mire on the way to the northern ford finds a relic and a potion, is
    // blessed, and is told to take Ashbrook.
    auto onRoad = NewEvent("The reed mire", human, 10);
    NewCondition<CNorCondLocation>(*onRoad).SetLocation(mire);
    auto& mageIn = NewCondition<CNorCondLeaderToZone>(*onRoad);
    mageIn.SetStack(mage);
    mageIn.SetLocation(mire);
    NewEventEffect<CNorEffectPopup>(*onRoad).SetText("Smoke rises over Ashbrook");
    NewEventEffect<CNorEffectObjective>(*onRoad).SetText("Take Ashbrook");
    NewEventEffect<CNorEffectGiveItem>(*onRoad).itemType = CNorvastID::FromString(kSampleRelic);
    NewEventEffect<CNorEffectGiveItem>(*onRoad).itemType = CNorvastID::FromString(kSampleHealPotion);
    auto& blessing = NewEventEffect<CNorEffectCastSpell>(*onRoad);
    blessing.spell = CNorvastID::FromString(kHumanSpell);
    blessing.player = Player(kHuman);
    auto& roadSeen = NewEventEffect<CNorEffectUnfog>(*onRoad);
    roadSeen.location = mire;
    roadSeen.players = {Player(kHuman)};
    CNorEvent* onRoadEvent = InsertEvent(std::move(onRoad));
    if (!onRoadEvent) return false;

    // The relic carried in the mire: the wild folk of the fords join the humans, and the potion is
    // spilt.
    auto carried = NewEvent("The relic in the mire", human, 11);
    auto& relicOnRoad = NewCondition<CNorCondItemToLocation>(*carried);
    relicOnRoad.SetItemType(CNorvastID::FromString(kSampleRelic));
    relicOnRoad.SetLocation(mire);
    NewEventEffect<CNorEffectChangeOwner>(*carried).stack = m_neutralStack->GetId();
    auto& spilt = NewEventEffect<CNorEffectDestroyItem>(*carried);
    spilt.itemType = CNorvastID::FromString(kSampleHealPotion);
    spilt.triggerOnly = true;
    if (!InsertEvent(std::move(carried))) return false;

    // Ashbrook taken by the planter: the mire event ends, the hill and the standing stone go, the
    // corsairs leave the lake, and the humans and the wild folk make peace.
    auto taken = NewEvent("Ashbrook raised", human, 12);
    auto& planterInside = NewCondition<CNorCondLeaderToCity>(*taken);
    planterInside.SetStack(planter);
    planterInside.SetCity(ashbrook);
    NewCondition<CNorCondEnterCity>(*taken).SetCity(ashbrook);
    NewCondition<CNorCondOwnCity>(*taken).SetCity(ashbrook);
    auto& roadDone = NewEventEffect<CNorEffectEnableEvent>(*taken);
    roadDone.event = onRoadEvent->GetId();
    roadDone.enable = false;
    NewEventEffect<CNorEffectMountain>(*taken).location = mire;
    NewEventEffect<CNorEffectRmvLMark>(*taken).landmark = m_landmark;
    NewEventEffect<CNorEffectRemoveStack>(*taken).stack = corsairs;
    auto& peace = NewEventEffect<CNorEffectAlly>(*taken);
    peace.player1 = Player(kHuman);
    peace.player2 = Player(kNeutral);
    auto& warmth = NewEventEffect<CNorEffectDiplomacy>(*taken);
    warmth.player1 = Player(kHuman);
    warmth.player2 = Player(kNeutral);
    if (!warmth.diplomacy.Set(80)) return Fail("no diplomacy 80");
    if (!InsertEvent(std::move(taken))) return false;

    // The second turn's dawn, for whichever race's turn starts first, once the realms are allied, the
    // humans and the wild folk are friends and the muster marched: what every race holds is counted,
    // and a muster rises in the eastern mirror camp.
    auto dawn =
        NewEvent("The second dawn",
                 Races{LRaceCategory::L_HUMAN, LRaceCategory::L_HERETIC, LRaceCategory::L_NEUTRAL}, 13);
    NewCondition<CNorCondFrequency>(*dawn).SetFrequency(2);
    NewCondition<CNorCondAlliance>(*dawn).SetPlayers(Player(kHuman), Player(kHeretic));
    auto& friends = NewCondition<CNorCondDiplomacy>(*dawn);
    friends.SetPlayers(Player(kHuman), Player(kNeutral));
    if (!friends.SetDiplomacy(90)) return Fail("no diplomacy 90");
    NewCondition<CNorCondKillStack>(*dawn).SetStack(m_raiders);
    NewCondition<CNorCondLootRuin>(*dawn).SetRuin(oldWatch);
    NewCondition<CNorCondVisitSite>(*dawn).SetSite(m_tower);
    NewCondition<CNorCondOwnItem>(*dawn).SetItemType(CNorvastID::FromString(kSampleRelic));
    auto& mageHoldsRelic = NewCondition<CNorCondLeaderOwnItem>(*dawn);
    mageHoldsRelic.SetStack(mage);
    mageHoldsRelic.SetItemType(CNorvastID::FromString(kSampleRelic));
    NewCondition<CNorCondStackExists>(*dawn).SetStack(m_muster);
    if (!NewCondition<CNorCondTerraform>(*dawn).SetLandPercent(0)) return Fail("no land percent 0");
    auto& dawnNews = NewEventEffect<CNorEffectPopup>(*dawn);
    dawnNews.SetText("A second dawn over the fords");
    dawnNews.showMode = kPopupShowAll;
    NewEventEffect<CNorEffectGiveSpell>(*dawn).spell = CNorvastID::FromString(kTowerSpell);
    auto& dawnCast = NewEventEffect<CNorEffectCastSpellMap>(*dawn);
    dawnCast.spell = CNorvastID::FromString(kSampleBoostSpell);
    dawnCast.location = mirrorEast;
    dawnCast.player = Player(kHuman);
    auto& rise = NewEventEffect<CNorEffectCreateStack>(*dawn);
    rise.stackTemplate = m_muster;
    rise.location = mirrorEast;
    if (!InsertEvent(std::move(dawn))) return false;

    // The mirror camps: a muster stack in the eastern camp raises raiders in the western one and
    // sends the oldest muster stack away, and raiders there do the same the other way, each time.
    // A camp holds no more than nine stacks; it keeps room for the next.
    struct Mirror {
        const char* name;
        const Races& races;
        CNorvastID camp, ownTemplate, otherCamp, otherTemplate;
    };
    int32_t order = 14;
    for (const Mirror& m :
         {Mirror{"The eastern mirror", human, mirrorEast, m_muster, mirrorWest, m_raiders},
          Mirror{"The western mirror", heretic, mirrorWest, m_raiders, mirrorEast, m_muster}}) {
        auto mirror = NewEvent(m.name, m.races, order++);
        mirror->SetOccursOnce(false);
        NewCondition<CNorCondLocation>(*mirror).SetLocation(m.camp);
        auto& raised = NewEventEffect<CNorEffectCreateStack>(*mirror);
        raised.stackTemplate = m.otherTemplate;
        raised.location = m.otherCamp;
        auto& sent = NewEventEffect<CNorEffectRemoveStack>(*mirror);
        sent.stack = m.ownTemplate;
        sent.firstOnly = true;
        if (!InsertEvent(std::move(mirror))) return false;
    }
    return true;
}

// A human thief a step from each kind of target it may act against: towns and a ruin that neither
// hold a stack nor were looked into by the humans, so each thief meets the kind itself.
bool SampleObjectsMaker::AddThieves() {
    for (const CKyPoint& cell : {CKyPoint(17, 16),  // the heretic rod breaker
                                 CKyPoint(46, 46),  // the town of Greyhaven
                                 CKyPoint(45, 35),  // the heretic capital
                                 CKyPoint(19, 41),  // the Sunken Vault
                                 CKyPoint(5, 47),   // the merchant
                                 CKyPoint(17, 47)}) // the mage tower
        if (!NewStack(kHuman, kHumanThief, cell)) return Fail("a thief: " + m_error);
    return true;
}

bool SampleObjectsMaker::Build() {
    if (!GetNorvastPlan(&m_map)) return Fail("the scenario has no element plan");
    if (!Insert(new CNorSpellEffects(GetSpellEffectsId(m_map.GetId())), false) ||
        !Insert(new CTurnSummary(GetTurnSummaryId(m_map.GetId())), false) ||
        !Insert(new CNorTalismanCharges(GetTalismanChargesId(m_map.GetId())), false))
        return false;
    return AddCapitalsAndTowns() && AddStacks() && AddSites() && AddTemplates() && AddFallenStack() &&
           AddRiot() && AddTurnSummary() && AddTradeSites() && AddLootedRuin() && AddCasts() &&
           ChangeDiplomacy() && AddEvents() && AddTurnObjects() && AddRouteObjects() && AddBattleObjects() &&
           AddBattleActionObjects() && AddMoveObjects() && AddEventGameObjects() && AddThieves();
}

} // namespace

bool CSampleScenarioObjects::AddObjects(CNorvastScenarioMap& map, std::string& error) {
    return SampleObjectsMaker(map, error).Build();
}
