/*
 * Fills a scenario map with the objects of a four-race sample game: capitals, towns, stacks,
 * sites, ruins, crystals, rods, bags, orders and the events that end it.
 * CSampleFourObjects::AddObjects hands the map to a short-lived FourObjectsMaker, whose Build runs
 * the Add steps in a fixed order and stops at the first that fails. The steps share the map and
 * the capitals' identifiers; other objects are found again by their cell or by a scan of their
 * type, so coordinates act as keys between steps. Many tables are indexed by player counter, and
 * the order of creation decides the identifiers.
 */
#include "SampleData/CSampleFourScenario.h"

#include "SampleData/CSampleObjectMaker.h"
#include "SampleData/SampleGlobalRecords.h"
#include "ScenLib/BagVisitors.h"
#include "ScenLib/CCapital.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorEvCondition.h"
#include "ScenLib/CNorEvEffect.h"
#include "ScenLib/CNorEvent.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorRod.h"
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
#include "ScenLib/SiteVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/VillageVisitors.h"

namespace {

using Four = CSampleFourObjects;

// The records of the sample Globals each player's objects are made of, by player counter (index 0
// unused).
constexpr const char* kFourSoldiers[] = {"",           "G000UU0020", "G000UU0033",
                                         "G000UU0043", "G000UU0053", "G000UU0061"};
// The loop over the capitals ends at the undead, so the empty last entry, at the neutral player's
// place, is not read.
constexpr const char* kFourCapitalLeaders[] = {"",           "G000UU0011", "G000UU0030",
                                               "G000UU0040", "G000UU0050", ""};
constexpr const char* kFourCapitalNames[] = {"", "Highmarch", "Deephold", "Cinderkeep", "Pallmoor", ""};
constexpr const char kFourNeutralLeader[] = "G000UU0060";
constexpr const char kFourNeutralBig[] = "G000UU0063";
constexpr const char kFourNeutralSoldier[] = "G000UU0061"; // cheap to hire
constexpr const char kFourNeutralGiant[] = "G000UU0062";   // dear to hire, strong as a guard
constexpr const char kFourFrostGiant[] = "G000UU0066";
constexpr const char kFourNeutralMage[] = "G000UU0064";
constexpr const char kFourSummon[] = "G000UU0001"; // a summon that lives three turns
// The leader of each player's ordered stacks: a fighter where the race has one, the heretics' mage.
constexpr const char* kFourOrderedLeaders[] = {"",           "G000UU0010", "G000UU0030",
                                               "G000UU0040", "G000UU0050", ""};
constexpr const char kFourOrb[] = "G000IG0007";
constexpr const char kFourRevivePotion[] = "G000IG000f";
// Spells the mage towers sell: attack, boost, lowering and summoning among them.
constexpr const char* kFourNorthTowerSpells[] = {"G000SS0006", "G000SS0008", "G000SS0001"};
// AddSites gets these arrays as bare pointers and reads exactly three entries from each, so both
// must keep at least three.
constexpr const char* kFourSouthTowerSpells[] = {"G000SS0003", "G000SS0009", "G000SS0002"};
// The turn at whose start the game ends without a winner.
constexpr int32_t kFourLastTurn = Four::kLastTurn;

CNorvastID FourGid(const char* text) {
    return CNorvastID::FromString(text);
}

// Runs once per map. The base class supplies the map, the visitor, the error text and the helpers
// that make and insert objects. Each Add step returns false as soon as a part is refused, which
// ends the build. Steps rely on earlier ones: AddCapitals fills m_capitals, AddOrders looks up
// stacks from AddLeaderStacks, and AddPriorities looks up the guard stack that AddOrders makes.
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
    // What the computer players act on, added after the objects above so that those keep their
    // identifiers.
    bool AddCapitalStores();
    bool AddSites();
    bool AddRuins();
    bool AddCrystals();
    bool AddRodsAndBags();
    bool AddHiddenAndSummoned();
    bool AddOrders();
    bool AddPriorities();
    bool AddEvents();
    // A stack of the player led by the leader type, with the soldiers joined to it.
    bool AddStack(int player, const char* leader, const CKyPoint& cell,
                  std::initializer_list<const char*> soldiers);
    CNorvastID StackAt(const CKyPoint& cell) const;
    CNorvastID FortificationAt(const CKyPoint& cell) const;
    CNorvastID NewLocation(const char* name, const CKyPoint& cell, int32_t radius);
    // An empty target goes with orders that need none, such as stealing or roaming.
    bool Order(const CNorvastID& stack, const LOrderCategory& order, const CNorvastID& target);
    template <class T>
    T* NewSite(const CKyPoint& cell, const char* title, const char* description, const char* image);
    // Null means failure with the error already reported, so a caller has only to return false.
    CNorRuin* NewRuin(const CKyPoint& cell, const char* title, const char* cash,
                      std::initializer_list<const char*> guards);

    // Indexed by player counter; slot 0 stays unset, and the neutrals have no slot because they
    // own no capital.
    CNorvastID m_capitals[Four::kNeutral];
};

bool FourObjectsMaker::AddCapitals() {
    // The empty first cell keeps the index equal to the player counter.
    const CKyPoint cells[] = {{}, {22, 22}, {45, 22}, {22, 45}, {45, 45}};
    for (int player = Four::kHuman; player <= Four::kUndead; ++player) {
        CCapital* capital =
            NewFortification(new CCapital(m_map.CreateId(CFortification::kType)), player, cells[player]);
        // A garrison of two soldiers, items in store and a leader stack inside. No guardian: the
        // capitals stand near the crossroads so that a race can take them by play, and a guardian's
        // garrison holds out against every stack the computer players raise.
        if (!capital || !capital->SetName(kFourCapitalNames[player]) ||
            Join(capital->GetId(), kFourSoldiers[player]).IsEmpty() ||
            Join(capital->GetId(), kFourSoldiers[player]).IsEmpty() ||
            !Carry(capital->GetId(), kSampleHealPotion) || !Carry(capital->GetId(), kSampleScroll) ||
            !NewStackInside(kFourCapitalLeaders[player], *capital))
            return Fail(std::string("the capital ") + kFourCapitalNames[player] + ": " + m_error);
        m_capitals[player] = capital->GetId();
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
        // The town is not in the map yet, so a refused size has to delete it here; once
        // NewFortification has it, this function no longer does.
        if (!town->ChangeVillageSize(m_visitor, t.size)) {
            delete town;
            return Fail("no town of size " + std::to_string(t.size));
        }
        town->SetRiotTurn(TurnValue(0));
        town->SetGrowthTurn(TurnValue(t.size));
        town = NewFortification(town, t.player, t.cell);
        // Crossway is why the soldier table has a real entry for the neutrals: its garrison comes
        // from kFourSoldiers[Four::kNeutral].
        if (!town || !town->SetName(t.name) || Join(town->GetId(), kFourSoldiers[t.player]).IsEmpty() ||
            (t.item && !Carry(town->GetId(), t.item)))
            return Fail(std::string("the town ") + t.name + ": " + m_error);
        // Selected by size, not by name. Gravemoor is the one town in the table of size 4; a
        // second one of that size would riot as well.
        if (t.size == 4 && !VisitorSetCityRiot(town->GetId(), 4, &m_map, kVisitorApply))
            return Fail(std::string("the town ") + t.name + " does not riot");
    }
    return true;
}

bool FourObjectsMaker::AddStack(int player, const char* leader, const CKyPoint& cell,
                                std::initializer_list<const char*> soldiers) {
    // A refusal by NewStack or Join returns false without calling Fail, so that the caller can put
    // its own words in front of m_error.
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
    // Later code finds several of these stacks by their cells. AddOrders looks for the nobles at
    // {28, 28}, {44, 28}, {28, 44} and {44, 44}, and for the stacks to assist and defend at {10,
    // 12} and {56, 12}. Moving one of them here means changing its cell there too, or the lookup
    // gives an empty id.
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

    // The ruin gets its cell before Insert, since the cell is what places it, and its guards
    // afterwards, since Join addresses the ruin by id in the map.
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
    // The goods go onto the merchant before it is in the map, so a refused item has to delete it.
    // AddSites works the other way round: VisitorMerchantAddItem takes the site's id and the map,
    // so there the merchant is inserted first.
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
    // Read in step with resources: gold lies at {33, 16} and white at {46, 38}. The white
    // crystal's cell is used again in AddPriorities, and AddRodsAndBags plants rods next to four
    // of these cells.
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

// Scans the stacks in the map and returns the first match on the cell. A stack inside a
// fortification is passed over, so the capitals' leader stacks cannot be found this way. An empty
// id means no stack was found; Order turns an empty stack id into a failure.
CNorvastID FourObjectsMaker::StackAt(const CKyPoint& cell) const {
    for (iterator_omap it(&m_map, CNorStack::kType); !it.IsEnd(); it.Next())
        if (const CNorStack* found = GetStack(&m_map, *it.GetId());
            found && found->GetPosition() == cell && !found->IsInside())
            return found->GetId();
    return CNorvastID();
}

// Capitals and towns share one identifier type, so both turn up here: {34, 34} gives Crossway and
// {8, 46} gives Emberfall.
CNorvastID FourObjectsMaker::FortificationAt(const CKyPoint& cell) const {
    for (iterator_omap it(&m_map, CFortification::kType); !it.IsEnd(); it.Next())
        if (const CFortification* found = GetFortification(&m_map, *it.GetId());
            found && found->GetPosition() == cell)
            return found->GetId();
    return CNorvastID();
}

CNorvastID FourObjectsMaker::NewLocation(const char* name, const CKyPoint& cell, int32_t radius) {
    auto* location = new CNorLocation(m_map.CreateId(CNorLocation::kType));
    location->SetName(name);
    location->SetRadius(radius);
    location->SetPosition(cell);
    return Insert(location, true) ? location->GetId() : CNorvastID();
}

bool FourObjectsMaker::Order(const CNorvastID& stack, const LOrderCategory& order, const CNorvastID& target) {
    // The empty id is tested before the visitor runs, so a StackAt that found nothing ends in a
    // message rather than in a call on no stack.
    if (stack.IsEmpty() || !VisitorChangeStackOrder(stack, order, target, false, &m_map, kVisitorApply))
        return Fail("the stack " + IdText(stack) + " takes no order " + std::to_string(order.GetValue()) +
                    " on " + IdText(target));
    return true;
}

template <class T>
T* FourObjectsMaker::NewSite(const CKyPoint& cell, const char* title, const char* description,
                             const char* image) {
    auto* site = new T(m_map.CreateId(CNorSite::kType));
    site->SetPosition(cell);
    site->SetTitle(title);
    site->SetDescription(description);
    // Until Insert the site belongs to this function, so an image name that is refused means
    // deleting it here. Either failure calls Fail, and the callers only pass the null on as false.
    if (!site->SetInterfaceImage(image)) {
        delete site;
        Fail(std::string("the site image ") + image + " is too long");
        return nullptr;
    }
    T* placed = Insert(site, true);
    if (!placed) Fail(std::string("the site ") + title + ": " + m_error);
    return placed;
}

CNorRuin* FourObjectsMaker::NewRuin(const CKyPoint& cell, const char* title, const char* cash,
                                    std::initializer_list<const char*> guards) {
    auto* ruin = new CNorRuin(m_map.CreateId(CNorRuin::kType));
    ruin->SetPosition(cell);
    ruin->SetTitle(title);
    ruin->SetDescription("Walls the old wars left");
    ruin->SetCash(CCurrency(cash));
    ruin->SetItem(FourGid(kSampleValuable));
    ruin->SetImage(1);
    if (!Insert(ruin, true)) {
        Fail(std::string("the ruin ") + title + ": " + m_error);
        return nullptr;
    }
    // The guards are named one by one, so a type listed twice gives two guards. If one is refused
    // the ruin stays in the map, but the null ends the build.
    for (const char* guard : guards)
        if (Join(ruin->GetId(), guard).IsEmpty()) {
            Fail(std::string("the ruin ") + title + ": " + m_error);
            return nullptr;
        }
    return ruin;
}

// Comes on top of the healing potion and the scroll from AddCapitals: five more items make seven
// put into each store, two of them healing potions.
bool FourObjectsMaker::AddCapitalStores() {
    // Every capital keeps a talisman, an orb and potions of healing, boosting and revival.
    for (int player = Four::kHuman; player <= Four::kUndead; ++player)
        for (const char* item :
             {kSampleTalisman, kFourOrb, kSampleHealPotion, kSampleBoostPotion, kFourRevivePotion})
            if (!Carry(m_capitals[player], item))
                return Fail(std::string("the store of ") + kFourCapitalNames[player] + ": " + m_error);
    return true;
}

bool FourObjectsMaker::AddSites() {
    // Each playable race borders two arms of the neutral cross: the north and south arms hold a mage
    // tower, a mercenary camp and a merchant without a mission, the west and east arms a merchant on a
    // mission and a trainer, so every race has a site of each kind within reach.
    struct Arm {
        CKyPoint tower, camp, merchant;
        const char* const* spells;
        const char* towerTitle;
        const char* campTitle;
        const char* merchantTitle;
    };
    // The south arm has an empty merchant cell and no merchant title because its merchant, The
    // Crossroads Fair at {36, 52}, was already placed by AddNeutrals.
    const Arm towerArms[] = {
        {{33, 4},
         {36, 19},
         {33, 27},
         kFourNorthTowerSpells,
         "The North Spire",
         "The Ridge Camp",
         "The Pass Market"},
        {{36, 44}, {33, 57}, {}, kFourSouthTowerSpells, "The South Spire", "The Lake Camp", nullptr},
    };
    for (const Arm& arm : towerArms) {
        auto* tower = NewSite<CNorSiteMage>(arm.tower, arm.towerTitle, "Spells for the learned", "MAGE_01");
        if (!tower) return false;
        tower->SetIsoImage(3);
        for (int i = 0; i < 3; ++i)
            if (!tower->AddSpell(m_visitor, FourGid(arm.spells[i])))
                return Fail(std::string("the mage tower does not list ") + arm.spells[i]);
        // Cheap soldiers, a dear giant that is one of a kind, and a mage.
        auto* camp = NewSite<CNorSiteMercs>(arm.camp, arm.campTitle, "Swords for any coin", "MERCS_01");
        if (!camp) return false;
        camp->SetIsoImage(1);
        camp->AddMerc(FourGid(kFourNeutralSoldier), false);
        camp->AddMerc(FourGid(kFourNeutralSoldier), false);
        camp->AddMerc(FourGid(kFourNeutralGiant), true);
        camp->AddMerc(FourGid(kFourNeutralMage), false);
        // Skips the rest for an arm without a merchant title, so code that every arm needs must
        // stand above this line.
        if (!arm.merchantTitle) continue;
        auto* merchant =
            NewSite<CNorSiteMerchant>(arm.merchant, arm.merchantTitle, "Goods over the ridge", "MERCH_01");
        if (!merchant) return false;
        merchant->SetIsoImage(2);
        for (const char* item : {kSampleHealPotion, kSampleBoostPotion, kSampleBanner})
            if (!VisitorMerchantAddItem(merchant->GetId(), FourGid(item), 2, &m_map, kVisitorApply))
                return Fail(std::string("the merchant does not take the goods ") + item);
        merchant->AddBoughtCategory(LItemCategory::L_VALUABLE);
    }

    // Pairs a merchant on a mission with a trainer in the same arm: the x values 4 and 27 lie in
    // the west, 65 and 42 in the east.
    struct Mission {
        CKyPoint merchant, trainer;
        const char* merchantTitle;
        const char* trainerTitle;
    };
    for (const Mission& m : {Mission{{4, 33}, {27, 36}, "The Border Fair", "The West Yard"},
                             Mission{{65, 33}, {42, 33}, "The Marsh Fair", "The East Yard"}}) {
        auto* merchant =
            NewSite<CNorSiteMerchant>(m.merchant, m.merchantTitle, "Wares for the war", "MERCH_01");
        if (!merchant) return false;
        merchant->SetIsoImage(2);
        merchant->SetMission(true);
        for (const char* item :
             {kSampleHealPotion, kFourRevivePotion, kSampleTalisman, kFourOrb, kSampleArmour})
            if (!VisitorMerchantAddItem(merchant->GetId(), FourGid(item), 2, &m_map, kVisitorApply))
                return Fail(std::string("the merchant does not take the goods ") + item);
        merchant->AddBoughtCategory(LItemCategory::L_VALUABLE);
        merchant->AddBoughtCategory(LItemCategory::L_ARMOR);
        if (!NewSite<CNorSiteTrainer>(m.trainer, m.trainerTitle, "Where the companies drill", "TRAIN_01"))
            return false;
    }
    return true;
}

// Two of these cells are keys for AddPriorities: {33, 9} and Four::kValleyRuin pick the ruins that
// get a priority of their own, while the other two here keep the one they were made with.
bool FourObjectsMaker::AddRuins() {
    // A weak ruin in the north and south arms (one soldier), a strong one in the west and east arms;
    // the western one lies in a walled valley whose only pass a stack of the wild folk bars.
    if (!NewRuin({33, 9}, "The Watchtower", "G0150:R0000:Y0000:E0000:W0000", {kFourNeutralSoldier}) ||
        !NewRuin({33, 48}, "The Drowned Chapel", "G0150:R0000:Y0000:E0000:W0000", {kFourNeutralSoldier}) ||
        !NewRuin(Four::kValleyRuin, "The Giants' Hall", "G0600:R0000:Y0000:E0000:W0000",
                 {kFourNeutralGiant, kFourNeutralSoldier, kFourNeutralSoldier}) ||
        !NewRuin({56, 33}, "The Frost Barrow", "G0600:R0000:Y0000:E0000:W0000",
                 {kFourFrostGiant, kFourNeutralSoldier, kFourNeutralSoldier}))
        return false;
    if (!AddStack(Four::kNeutral, kFourNeutralLeader, Four::kValleyPass,
                  {kFourNeutralSoldier, kFourNeutralSoldier}))
        return Fail("the stack in the valley's pass: " + m_error);
    return true;
}

bool FourObjectsMaker::AddCrystals() {
    // On each race's land a crystal on the plain and one in its forest.
    const CKyPoint cells[] = {{18, 16}, {5, 26}, {53, 16}, {63, 24}, {18, 53}, {26, 52}, {53, 63}, {61, 45}};
    // Both tables run in pairs, one pair per race: entries 0 and 1 put gold at {18, 16} and white
    // at {5, 26} on the humans' land, entries 2 and 3 gold at {53, 16} and red at {63, 24} on the
    // dwarves'.
    static const LResourceType* const resources[] = {
        &LResourceType::L_GOLD, &LResourceType::L_WHITE,  &LResourceType::L_GOLD, &LResourceType::L_RED,
        &LResourceType::L_GOLD, &LResourceType::L_ORANGE, &LResourceType::L_GOLD, &LResourceType::L_YELLOW};
    for (int i = 0; i < 8; ++i) {
        auto* crystal = new CNorCrystal(m_map.CreateId(CNorCrystal::kType));
        crystal->SetResource(*resources[i]);
        crystal->SetPosition(cells[i]);
        if (!Insert(crystal, true)) return Fail("a crystal: " + m_error);
    }
    return true;
}

bool FourObjectsMaker::AddRodsAndBags() {
    // Each race has planted a rod beside a crystal of the cross, in the reach of other races.
    const CKyPoint rods[] = {{}, {47, 38}, {15, 38}, {39, 25}, {25, 34}};
    // Each rod stands one cell from a crystal of AddNeutrals: the humans' at {47, 38} beside {46,
    // 38}, the dwarves' at {15, 38} beside {16, 38}, the other two diagonally at {39, 25} and {25,
    // 34}.
    for (int player = Four::kHuman; player <= Four::kUndead; ++player)
        if (!VisitorCreateRod(Player(player), rods[player], &m_map, kVisitorApply))
            return Fail("the rod of player " + std::to_string(player) + " cannot be planted");
    // A bag on the road from each capital to Crossway.
    const CKyPoint bags[] = {{20, 20}, {56, 19}, {19, 56}, {57, 57}};
    for (const CKyPoint& cell : bags) {
        if (!VisitorCreateBag(cell, 1, &m_map, kVisitorApply)) return Fail("a bag cannot be placed");
        // The visitor reports only success, not the new bag's id, so the bag has to be looked up
        // by its cell before it can be filled.
        CNorvastID bag;
        for (iterator_omap it(&m_map, CNorBag::kType); !it.IsEnd() && bag.IsEmpty(); it.Next())
            if (const CNorBag* found = GetBag(&m_map, *it.GetId()); found && found->GetPosition() == cell)
                bag = found->GetId();
        if (bag.IsEmpty() || !Carry(bag, kSampleHealPotion) || !Carry(bag, kSampleBoostPotion))
            return Fail("a bag: " + m_error);
    }
    return true;
}

bool FourObjectsMaker::AddHiddenAndSummoned() {
    // A stack of the wild folk no one sees, beside Crossway.
    if (!AddStack(Four::kNeutral, kFourNeutralLeader, {31, 36}, {kFourNeutralSoldier}))
        return Fail("the hidden stack: " + m_error);
    if (!VisitorInvisibleStack(StackAt({31, 36}), true, &m_map, kVisitorApply))
        return Fail("the hidden stack stays visible");
    // Each race has summoned a beast at the edge of its land, made on turn 1 as the other stacks are:
    // it goes at the start of its race's turn 4.
    const CKyPoint cells[] = {{}, {29, 20}, {42, 20}, {20, 41}, {51, 48}};
    for (int player = Four::kHuman; player <= Four::kUndead; ++player) {
        if (!VisitorCreateStack(FourGid(kFourSummon), cells[player], 1, &m_map, kVisitorApply))
            return Fail("no summoned beast at " + std::to_string(cells[player].x));
        // The creating call names no player, so the beast is found by its cell and then handed to
        // its race in a second step. The cell must hold no other stack, or StackAt could return
        // that one.
        const CNorvastID beast = StackAt(cells[player]);
        if (beast.IsEmpty() ||
            !VisitorChangeStackOwner(beast, Player(player), SubRace(player), &m_map, kVisitorApply))
            return Fail("the summoned beast does not join player " + std::to_string(player));
    }
    return true;
}

bool FourObjectsMaker::AddOrders() {
    // The capitals' stacks defend their cities, the nobles steal.
    const CKyPoint nobles[] = {{}, {28, 28}, {44, 28}, {28, 44}, {44, 44}};
    for (int player = Four::kHuman; player <= Four::kUndead; ++player) {
        // The leader stack is reached through the capital, because StackAt passes over stacks that
        // are inside. The capital is looked up by the id kept in m_capitals and is also the target
        // of the order.
        const CFortification* capital = GetFortification(&m_map, m_capitals[player]);
        if (!capital ||
            !Order(capital->GetVisitingStack(), LOrderCategory::L_DEFEND_CITY, m_capitals[player]) ||
            !Order(StackAt(nobles[player]), LOrderCategory::L_STEAL, CNorvastID()))
            return false;
    }
    // Three new stacks of each race under the other orders.
    const CNorvastID northWatch = NewLocation("North Watch", {30, 10}, 2);
    const CNorvastID eastCrossing = NewLocation("East Crossing", {50, 37}, 1);
    const CNorvastID southFord = NewLocation("South Ford", {34, 60}, 1);
    if (northWatch.IsEmpty() || eastCrossing.IsEmpty() || southFord.IsEmpty())
        return Fail("a location: " + m_error);
    struct Ordered {
        int player;
        const char* leader;
        CKyPoint cell;
        const LOrderCategory& order;
        CNorvastID target;
    };
    // The StackAt and FortificationAt calls in the table run while it is built, before the loop
    // adds any of its stacks. They can therefore find only what earlier steps placed, such as the
    // human fighter at {10, 12}, the dwarves' stack at {56, 12} and Emberfall at {8, 46}.
    const Ordered ordered[] = {
        {Four::kHuman,
         kFourOrderedLeaders[Four::kHuman],
         {30, 8},
         LOrderCategory::L_DEFEND_LOCATION,
         northWatch},
        {Four::kHuman, kFourOrderedLeaders[Four::kHuman], Four::kGuardCell, LOrderCategory::L_GUARD, {}},
        {Four::kHuman,
         kFourOrderedLeaders[Four::kHuman],
         {11, 14},
         LOrderCategory::L_ASSIST,
         StackAt({10, 12})},
        {Four::kDwarf,
         kFourOrderedLeaders[Four::kDwarf],
         {58, 16},
         LOrderCategory::L_MOVE_TO_LOCATION,
         eastCrossing},
        {Four::kDwarf,
         kFourOrderedLeaders[Four::kDwarf],
         {58, 12},
         LOrderCategory::L_DEFEND_STACK,
         StackAt({56, 12})},
        {Four::kDwarf, kFourOrderedLeaders[Four::kDwarf], {44, 22}, LOrderCategory::L_BEZERK, {}},
        {Four::kHeretic,
         kFourOrderedLeaders[Four::kHeretic],
         {13, 48},
         LOrderCategory::L_SECURE_CITY,
         FortificationAt({8, 46})},
        {Four::kHeretic, kFourOrderedLeaders[Four::kHeretic], {14, 42}, LOrderCategory::L_ATTACK_STACK, {}},
        {Four::kHeretic, kFourOrderedLeaders[Four::kHeretic], {20, 44}, LOrderCategory::L_ROAM, {}},
        {Four::kUndead, kFourOrderedLeaders[Four::kUndead], {46, 52}, LOrderCategory::L_STAND, {}},
        {Four::kUndead,
         kFourOrderedLeaders[Four::kUndead],
         {47, 62},
         LOrderCategory::L_MOVE_TO_LOCATION,
         southFord},
        {Four::kUndead,
         kFourOrderedLeaders[Four::kUndead],
         {52, 44},
         LOrderCategory::L_DEFEND_LOCATION,
         eastCrossing},
    };
    for (const Ordered& o : ordered) {
        // The heretic hunters go after the human guard.
        const CNorvastID target =
            o.order == LOrderCategory::L_ATTACK_STACK ? StackAt(Four::kGuardCell) : o.target;
        // The heretics' light mages lead a soldier each; the other leaders, stronger alone (the
        // dwarves' and the undead's big ones lead no one else), go alone, so each race's three stacks
        // weigh about the same.
        if (!(o.player == Four::kHeretic ? AddStack(o.player, o.leader, o.cell, {kFourSoldiers[o.player]})
                                         : AddStack(o.player, o.leader, o.cell, {})))
            return Fail("an ordered stack: " + m_error);
        if (!Order(StackAt(o.cell), o.order, target)) return false;
    }
    return true;
}

// Runs after AddOrders, which makes the human guard. The values set here are 0, 1, 2, 4, 5 and 6;
// the 3 comes from the merchant in AddNeutrals. Objects without a kept id are picked by cell or by
// type.
bool FourObjectsMaker::AddPriorities() {
    // Every priority from 0 to 6 on something the computer players weigh. The human guard is worth
    // nothing but to the heretic hunters sent after it.
    CNorStack* guard = GetStackForChange(&m_map, StackAt(Four::kGuardCell));
    CFortification* crossway = GetFortificationForChange(&m_map, FortificationAt({34, 34}));
    if (!guard || !crossway) return Fail("the prioritised objects are missing");
    guard->SetAiPriority(0);
    crossway->SetAiPriority(6);
    for (iterator_omap it(&m_map, CNorRuin::kType); !it.IsEnd(); it.Next()) {
        CNorRuin* ruin = GetRuinForChange(&m_map, *it.GetId());
        if (ruin && ruin->GetPosition() == Four::kValleyRuin) ruin->SetAiPriority(6);
        if (ruin && ruin->GetPosition() == CKyPoint(33, 9)) ruin->SetAiPriority(1);
    }
    for (iterator_omap it(&m_map, CNorCrystal::kType); !it.IsEnd(); it.Next())
        if (CNorCrystal* crystal = GetCrystal(&m_map, *it.GetId());
            crystal && crystal->GetPosition() == CKyPoint(46, 38))
            crystal->SetAiPriority(2);
    for (iterator_omap it(&m_map, CNorBag::kType); !it.IsEnd(); it.Next())
        if (CNorBag* bag = GetBagForChange(&m_map, *it.GetId())) bag->SetAiPriority(4);
    // All kinds of site share one identifier type, so the cast picks out the mage towers; for
    // merchants, camps and trainers it gives null and they are skipped.
    for (iterator_omap it(&m_map, CNorSite::kType); !it.IsEnd(); it.Next())
        if (auto* tower = dynamic_cast<CNorSiteMage*>(GetSiteForChange(&m_map, *it.GetId())))
            tower->SetAiPriority(5);
    // The mercenary camps draw stacks with free places from farther off.
    for (iterator_omap it(&m_map, CNorSite::kType); !it.IsEnd(); it.Next())
        if (auto* camp = dynamic_cast<CNorSiteMercs*>(GetSiteForChange(&m_map, *it.GetId())))
            camp->SetAiPriority(5);
    return true;
}

bool FourObjectsMaker::AddEvents() {
    // Each playable race wins by taking the other three capitals; at the start of the last turn the
    // game ends for everyone without a winner.
    const LRaceCategory* races[] = {nullptr, &LRaceCategory::L_HUMAN, &LRaceCategory::L_DWARF,
                                    &LRaceCategory::L_HERETIC, &LRaceCategory::L_UNDEAD};
    for (int player = Four::kHuman; player <= Four::kUndead; ++player) {
        auto crowns = NewEvent((std::string(kFourCapitalNames[player]) + " takes the crowns").c_str(),
                               CNorEvent::RaceSet{*races[player]}, player);
        // For the humans this loop adds conditions on Deephold, Cinderkeep and Pallmoor. A race's
        // own capital is not among its conditions.
        for (int other = Four::kHuman; other <= Four::kUndead; ++other)
            if (other != player) NewCondition<CNorCondOwnCity>(*crowns).SetCity(m_capitals[other]);
        // The references news and wins refer to effects of the event, so they are filled in before
        // the event is moved into InsertEvent and not used after.
        auto& news = NewEventEffect<CNorEffectPopup>(*crowns);
        news.SetText("The four crowns are one");
        news.showMode = kPopupShowAll;
        auto& wins = NewEventEffect<CNorEffectWin>(*crowns);
        wins.winScenario = true;
        wins.player = Player(player);
        if (!InsertEvent(std::move(crowns))) return false;
    }
    auto last =
        NewEvent("The long winter",
                 CNorEvent::RaceSet{LRaceCategory::L_HUMAN, LRaceCategory::L_DWARF, LRaceCategory::L_HERETIC,
                                    LRaceCategory::L_UNDEAD, LRaceCategory::L_NEUTRAL},
                 5);
    // The only condition of this event, so no capital has to change hands for it to happen.
    NewCondition<CNorCondFrequency>(*last).SetFrequency(kFourLastTurn);
    auto& news = NewEventEffect<CNorEffectPopup>(*last);
    news.SetText("Winter ends the war: no crown stands above the others");
    news.showMode = kPopupShowAll;
    // With winScenario false no player is named, unlike the crowns events, which set both fields.
    NewEventEffect<CNorEffectWin>(*last).winScenario = false;
    return InsertEvent(std::move(last)) != nullptr;
}

bool FourObjectsMaker::Build() {
    // AddLeaderStacks reads the plan directly, so its existence is settled here before anything is
    // added.
    if (!GetNorvastPlan(&m_map)) return Fail("the scenario has no element plan");
    // These four take ids derived from the map's own id rather than from CreateId. They are given
    // no cell, and Insert gets false here where the objects with a cell get true.
    if (!Insert(new CNorSpellEffects(GetSpellEffectsId(m_map.GetId())), false) ||
        !Insert(new CNorTalismanCharges(GetTalismanChargesId(m_map.GetId())), false) ||
        !Insert(new CNorSpellCast(GetSpellCastId(m_map.GetId())), false) ||
        !Insert(new CNorStackDestroyed(GetStackDestroyedId(m_map.GetId())), false))
        return false;
    // The && chain runs from left to right and stops at the first failure. The order is a rule:
    // ids come from CreateId as the steps run, so a new step placed before the others would shift
    // the ids of what follows, and AddPriorities and AddEvents need the objects and capital ids
    // made earlier.
    return AddCapitals() && AddTowns() && AddLeaderStacks() && AddNeutrals() && AddDiplomacy() &&
           AddCapitalStores() && AddSites() && AddRuins() && AddCrystals() && AddRodsAndBags() &&
           AddHiddenAndSummoned() && AddOrders() && AddPriorities() && AddEvents();
}

} // namespace

bool CSampleFourObjects::AddObjects(CNorvastScenarioMap& map, std::string& error) {
    // The maker lives only for this call, and with it m_capitals. On false the objects inserted
    // before the failure are still in the map, since nothing here removes them.
    return FourObjectsMaker(map, error).Build();
}
