// The site trade rules on the sample scenario: the merchant's prices and goods, the mage tower's
// spells, the mercenary camp, visits, and the faults of the plain algorithm that the rules avoid
// (a mercenary paid for though the group cannot take it, an item sold that the stack does not hold).
#include "GlobalData/CCurrency.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/TStrategicSpell.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "Rules/ItemRules.h"
#include "Rules/SiteTradeRules.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CPlayerKnownSpells.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/SiteVisitors.h"
#include "ScenLib/UnitVisitors.h"
#include "ItemTradeFixture.h"
#include "TestSupport/KyTestCaseName.h"
#include "TestSupport/KyTestWorld/KyAllOrNothing.h"

#include <gtest/gtest.h>

#include <string>

namespace itemtrade {
namespace {

// Spells of the sample: the tower sells the first two; the human player knows the second.
constexpr const char kTowerSpell[] = "G000SS0002";
constexpr const char kHumanSpell[] = "G000SS0003";
constexpr const char kNeutralBig[] = "G000UU0063"; // unique at the camp
constexpr const char kNeutralSoldier[] = "G000UU0061";

// The buffer lives only inside this function, so the text is copied into a std::string before it
// goes away. Comparing text rather than CCurrency makes a failed check print both amounts in the
// same form as the literals here.
std::string SiteTradeMoney(const CCurrency& amount) {
    char text[CCurrency::kTextSize];
    return amount.ToString(text);
}

// Each reader looks its object up again by id through Map() instead of keeping a pointer, so it
// can be called before and after a trade and shows the state of that moment.
class SiteTradeTest : public ItemTradeSuite {
public:
    // Null both when the id finds nothing and when the site is of another class, because
    // dynamic_cast of a null pointer is null again.
    const CNorSiteMerchant* Merchant() {
        return dynamic_cast<const CNorSiteMerchant*>(GetSite(Map(), m_merchant));
    }
    // The count of the merchant's goods of the type, -1 when he has none.
    int32_t GoodsCount(const char* type) {
        const CNorSiteMerchant* merchant = Merchant();
        if (!merchant) return -1;
        // FindGoods answers a type that is not listed with the end position, which must not be
        // read. Only after that comparison is the count taken, so a sold-out type reads as -1 and
        // not as 0.
        const auto goods = merchant->FindGoods(ItemTradeId(type));
        return goods == merchant->SiteGoodsEnd() ? -1 : goods->count;
    }
    const CNorSiteMercs* Camp() { return dynamic_cast<const CNorSiteMercs*>(GetSite(Map(), m_camp)); }
    const CNorSiteMage* Tower() { return dynamic_cast<const CNorSiteMage*>(GetSite(Map(), m_tower)); }
    // False covers a player without a list of known spells as well as a spell that is not in the
    // list, so a negative answer alone does not prove that the player exists.
    bool Knows(const CNorvastID& player, const char* spell) {
        const CPlayerKnownSpells* known = GetKnownSpells(GetPlayer(Map(), player), Map());
        return known && known->IsKnown(ItemTradeId(spell));
    }
    // A spell that is not found, or whose record is not a TStrategicSpell, gives a default
    // CCurrency and does not fail the test by itself.
    CCurrency BuyCost(const char* spell) {
        const CNorvastID id = ItemTradeId(spell);
        const auto* record = dynamic_cast<const TStrategicSpell*>(GlobalDataGet()->GetSpells()->Find(id));
        return record ? record->GetBuyCost() : CCurrency();
    }
    CNorvastID Owner(const CNorvastID& stack) { return GetStack(Map(), stack)->GetOwner(); }
    // Runs a check between two saves of the scenario: it must leave the file and the counters as
    // they were.
    template <class Check>
    int Unchanged(Check check) {
        // The check has to return an int, so rules that answer a bool are wrapped as 1 or 0 by the
        // caller. The comparison is an EXPECT because a fatal gtest assertion cannot be used in a
        // function that returns a value.
        const MapState before = State();
        const int code = check();
        EXPECT_TRUE(State() == before) << "the check changed the scenario";
        return code;
    }
};

// The codes are tested in the order 3 (no such tower), 4 (spell not offered), 2 (cannot pay), 1
// (already known) and 0 (may buy). The first row meets all four refusals at once and must answer
// 3; each row after it drops the condition that came first, until nothing is left to refuse.
TEST_F(SiteTradeTest, CheckBuySpellAnswersItsCodesInOrder) {
    struct Row {
        const char* name;
        int expected;
        const char* bank;
        // The site: 0 the tower, 1 the merchant, 2 a missing site.
        int site;
        const char* spell;
    };
    // Each row also meets the condition of a later code: a wrong order answers that one.
    const Row rows[] = {
        {"not a tower, a spell not offered, no money", 3, "G0000:R0000:Y0000:E0000:W0000", 1, "G000SS0001"},
        {"a spell not offered, no money, known", 4, "G0000:R0000:Y0000:E0000:W0000", 0, "G000SS0001"},
        {"no money for a known spell", 2, "G0000:R0000:Y0000:E0000:W0000", 0, kHumanSpell},
        {"a known spell", 1, "G9999:R9999:Y9999:E9999:W9999", 0, kHumanSpell},
        {"an unknown spell", 0, "G9999:R9999:Y9999:E9999:W9999", 0, kTowerSpell},
        {"a missing site", 3, "G9999:R9999:Y9999:E9999:W9999", 2, kTowerSpell},
    };
    // The rows depend on this. If the human did not know the first two spells, the rows for codes
    // 3, 4 and 2 would no longer also meet the condition of code 1, and if he knew the tower's
    // spell the last purchase would answer 1 instead of 0.
    ASSERT_TRUE(Knows(m_human, "G000SS0001") && Knows(m_human, kHumanSpell) && !Knows(m_human, kTowerSpell));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Reload();
        SetBank(m_human, row.bank);
        // An id that names nothing and a site of the wrong class take different paths through the
        // lookup but must end in the same code 3.
        const CNorvastID site = row.site == 0   ? m_tower
                                : row.site == 1 ? m_merchant
                                                : ItemTradeId("G000SI9999");
        EXPECT_EQ(Unchanged([&] { return CheckBuySpell(Map(), site, m_human, ItemTradeId(row.spell)); }),
                  row.expected);
    }
    // A player that names nothing, or another class, cannot pay.
    for (const CNorvastID& player : {ItemTradeId("G000PL9999"), m_humanStack})
        EXPECT_EQ(CheckBuySpell(Map(), m_tower, player, ItemTradeId(kTowerSpell)), 2);
    // A spell id the tower lists nothing under.
    EXPECT_EQ(CheckBuySpell(Map(), m_tower, m_human, m_humanStack), 4);
}

// Code 10 stands for every refusal here: too little gold, an item that cannot be found, an id of
// another class, and a missing player. With a price of 400 gold, 399 is refused and 400 is enough,
// although every mana is at zero in both rows.
TEST_F(SiteTradeTest, CheckItemGoldComparesTheGoldOnly) {
    const CNorvastID armour = Give(m_humanStack, kArmour); // G0400
    struct Row {
        const char* name;
        int expected;
        const char* bank;
        // Holds the id of an item in the scenario or of an item type, as the rule prices both; the
        // last two rows put in ids that are neither.
        CNorvastID item;
    };
    const Row rows[] = {
        {"gold short by one, every mana missing", 10, "G0399:R0000:Y0000:E0000:W0000", armour},
        {"gold enough, no mana", 0, "G0400:R0000:Y0000:E0000:W0000", armour},
        {"an item type priced as such", 0, "G0400:R0000:Y0000:E0000:W0000", ItemTradeId(kArmour)},
        {"a talisman type at five charges", 10, "G0449:R0000:Y0000:E0000:W0000", ItemTradeId(kTalisman)},
        {"a missing item", 10, "G9999:R9999:Y9999:E9999:W9999", ItemTradeId("G000IM9999")},
        {"a stack as the item", 10, "G9999:R9999:Y9999:E9999:W9999", m_humanStack},
    };
    // No reload is needed between rows: the check writes nothing, and each row sets the whole bank
    // again.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetBank(m_human, row.bank);
        EXPECT_EQ(Unchanged([&] { return CheckItemGold(Map(), row.item, m_human); }), row.expected);
    }
    EXPECT_EQ(CheckItemGold(Map(), armour, ItemTradeId("G000PL9999")), 10);
}

TEST_F(SiteTradeTest, TheMerchantBuysByHisSwitches) {
    // The sample merchant buys armour, wands and potions only.
    struct Case {
        const char* type;
        bool sold;
    };
    const Case cases[] = {{kValuable, true},  {kSpecial, false}, {kArmour, true},
                          {kTalisman, false}, {kJewel, false},   {kHealPotion, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const CNorvastID item = Give(m_humanStack, c.type);
        EXPECT_EQ(Unchanged([&] { return CanSellItem(Map(), m_merchant, m_humanStack, item) ? 1 : 0; }),
                  c.sold ? 1 : 0);
        // The tower must refuse every type in the table, including those the merchant has just
        // accepted, so the answer depends on the class of the site and not just on the item.
        EXPECT_FALSE(CanSellItem(Map(), m_tower, m_humanStack, item));
    }
    EXPECT_FALSE(CanSellItem(Map(), m_merchant, m_humanStack, ItemTradeId("G000IM9999")));
    EXPECT_FALSE(CanSellItem(Map(), m_merchant, m_humanStack, m_humanStack));
    // The apply function has to make the same refusal as the check, and make it before the item is
    // destroyed, so the item is looked up once more afterwards.
    const CNorvastID special = Give(m_humanStack, kSpecial);
    SetBank(m_human, "G0000:R0000:Y0000:E0000:W0000");
    EXPECT_FALSE(ApplySiteSellItem(Map(), m_merchant, m_humanStack, special));
    EXPECT_NE(GetItem(Map(), special), nullptr);
}

TEST_F(SiteTradeTest, SellingAnItemTheStackDoesNotHoldPaysNothing) {
    // The heretic stack's item, offered through the human stack.
    const CNorvastID item = Give(m_hereticStack, kArmour);
    // A small amount other than zero lets both a payment and a cleared bank show up in the
    // comparison below.
    SetBank(m_human, "G0010:R0000:Y0000:E0000:W0000");
    const MapState before = State();
    // Armour is a type this merchant buys, so the only ground for refusal is that the human stack
    // does not hold this piece. Without that test the human player would be paid for the heretic's
    // item.
    EXPECT_FALSE(ApplySiteSellItem(Map(), m_merchant, m_humanStack, item));
    EXPECT_TRUE(State() == before);
    EXPECT_EQ(SiteTradeMoney(Bank(m_human)), "G0010:R0000:Y0000:E0000:W0000");
    EXPECT_NE(GetItem(Map(), item), nullptr);
}

TEST_F(SiteTradeTest, SellingAWornItemTakesItOffAndDestroysIt) {
    const CNorvastID stack = NewStack(kArmouredLeader);
    const CNorvastID armour = Wear(stack, kArmour, 4);
    const CNorvastID owner = Owner(stack);
    SetBank(owner, "G0010:R0000:Y0000:E0000:W0000");
    // The price must be read while the armour still exists; after the sale its id finds nothing
    // that could be priced.
    const CCurrency price = GetSellPrice(Map(), armour);
    const int32_t goods = GoodsCount(kArmour);
    // With at least one piece on offer the count is a real one and not the -1 for a missing entry,
    // so the comparison at the end can show a change in either direction.
    ASSERT_GT(goods, 0);
    ASSERT_TRUE(ApplySiteSellItem(Map(), m_merchant, stack, armour));
    EXPECT_EQ(GetItem(Map(), armour), nullptr);
    EXPECT_TRUE(GetStack(Map(), stack)->GetEquippedItem(4).IsEmpty());
    // Destroying the item is not enough: this modifier must go as well, or the leader would keep
    // the effect of armour he no longer has.
    EXPECT_FALSE(UnitHasModifier(Map(), LeaderOf(stack), ItemTradeId("G000UM0001")));
    CCurrency expected("G0010:R0000:Y0000:E0000:W0000");
    expected += price;
    EXPECT_EQ(SiteTradeMoney(Bank(owner)), SiteTradeMoney(expected));
    // The sold item leaves the game: the merchant's goods do not grow.
    EXPECT_EQ(GoodsCount(kArmour), goods);
}

TEST_F(SiteTradeTest, BuyingItems) {
    SetBank(m_human, "G2000:R0000:Y0000:E0000:W0000");
    // The one wand the merchant has: its entry goes, and the new item takes the next item id.
    const CNorvastID next = Map()->GetNextId(kIdTypeItem);
    // The id was read beforehand because the purchase answers only true or false; asking for the
    // next id does not use it up. Slot -1 asks for no slot, so the item is expected in the stack
    // but is not looked for in an equipment slot.
    ASSERT_TRUE(ApplySiteBuyItem(Map(), m_merchant, m_humanStack, ItemTradeId(kWand), -1));
    EXPECT_EQ(Merchant()->FindGoods(ItemTradeId(kWand)), Merchant()->SiteGoodsEnd());
    ASSERT_NE(GetItem(Map(), next), nullptr);
    EXPECT_EQ(GetItem(Map(), next)->GetItemType(), ItemTradeId(kWand));
    EXPECT_FALSE(IsItemNotInHolder(Map(), m_humanStack, next));
    // The wand costs 700 gold: 2000 - 700 = 1300. The second attempt below could be paid from
    // that, so it fails because the entry is gone.
    EXPECT_EQ(SiteTradeMoney(Bank(m_human)), "G1300:R0000:Y0000:E0000:W0000");
    EXPECT_FALSE(ApplySiteBuyItem(Map(), m_merchant, m_humanStack, ItemTradeId(kWand), -1));

    // A potion bought into slot 3 is worn in BATTLE2 at once; one piece fewer is on offer.
    const int32_t potions = GoodsCount(kHealPotion);
    // With a single piece the entry would vanish with the purchase and GoodsCount would answer -1
    // instead of 0, so the comparison with potions - 1 needs at least two.
    ASSERT_GT(potions, 1);
    // The id has to be asked for again, since the wand has taken the earlier one.
    const CNorvastID potion = Map()->GetNextId(kIdTypeItem);
    ASSERT_TRUE(ApplySiteBuyItem(Map(), m_merchant, m_humanStack, ItemTradeId(kHealPotion), 3));
    EXPECT_EQ(GetStack(Map(), m_humanStack)->GetEquippedItem(CNorStack::kSlotBattle2), potion);
    EXPECT_EQ(GoodsCount(kHealPotion), potions - 1);
    // The potion costs 60 gold: 1300 - 60 = 1240.
    EXPECT_EQ(SiteTradeMoney(Bank(m_human)), "G1240:R0000:Y0000:E0000:W0000");

    // Not enough money, an item not offered, a site that is no merchant: nothing changes.
    SetBank(m_human, "G0100:R0000:Y0000:E0000:W0000");
    // At the merchant the armour fails on money, as it costs 400 and the bank holds 100, and the
    // orb fails because he does not offer it. At the tower and at the missing site both fail on
    // the site itself.
    for (const CNorvastID& site : {m_merchant, m_tower, ItemTradeId("G000SI9999")}) {
        const MapState before = State();
        EXPECT_FALSE(ApplySiteBuyItem(Map(), site, m_humanStack, ItemTradeId(kArmour), -1));
        EXPECT_FALSE(ApplySiteBuyItem(Map(), site, m_humanStack, ItemTradeId(kOrb), -1));
        EXPECT_TRUE(State() == before);
    }
}

TEST_F(SiteTradeTest, BuyingASpellKeepsTheResearchTurn) {
    SetBank(m_human, "G9999:R9999:Y9999:E9999:W9999");
    // Read before the purchase, because a bought spell must join the known ones without moving
    // this value.
    const int32_t researchTurn = GetPlayer(Map(), m_human)->GetResearchTurn().Get();
    CCurrency expected("G9999:R9999:Y9999:E9999:W9999");
    expected -= BuyCost(kTowerSpell);
    ASSERT_TRUE(ApplySiteBuySpell(Map(), m_tower, m_human, ItemTradeId(kTowerSpell)));
    EXPECT_TRUE(Knows(m_human, kTowerSpell));
    // One purchase takes the spell off the tower's list, so the tower can sell it once only.
    EXPECT_EQ(Tower()->FindSpell(ItemTradeId(kTowerSpell)), Tower()->SiteGoodsEnd());
    EXPECT_EQ(GetPlayer(Map(), m_human)->GetResearchTurn().Get(), researchTurn);
    EXPECT_EQ(SiteTradeMoney(Bank(m_human)), SiteTradeMoney(expected));
    // A spell the player knows stays on offer.
    const MapState before = State();
    EXPECT_FALSE(ApplySiteBuySpell(Map(), m_tower, m_human, ItemTradeId(kHumanSpell)));
    EXPECT_TRUE(State() == before);
}

TEST_F(SiteTradeTest, AMercenaryTheGroupCannotTakeCostsNothing) {
    const CNorvastID stack = NewStack(kArmouredLeader);
    const CNorvastID owner = Owner(stack);
    SetBank(owner, "G9999:R0000:Y0000:E0000:W0000");
    // The place is asked for rather than assumed, so the test holds wherever the new stack puts
    // its leader.
    const int32_t leaderPlace = GetStack(Map(), stack)->GetGroup().GetUnitPosition(LeaderOf(stack));
    // Rounds down to the first place of the leader's pair: place 3 gives 2 and place 2 stays 2.
    // Whichever half the leader stands in, the pair is not free for a big unit.
    const int32_t occupied = leaderPlace - leaderPlace % 2; // the unique one is big: it needs the pair
    const MapState before = State();
    // The bank is full and the unit is on offer, so the group is the one thing that can refuse.
    // The refusal must come without the payment and without taking the unit off the camp's list.
    EXPECT_FALSE(ApplySiteBuyUnit(Map(), m_camp, stack, ItemTradeId(kNeutralBig), occupied));
    EXPECT_TRUE(State() == before);
    EXPECT_NE(Camp()->FindMerc(ItemTradeId(kNeutralBig)), Camp()->SiteGoodsEnd());
    EXPECT_EQ(SiteTradeMoney(Bank(owner)), "G9999:R0000:Y0000:E0000:W0000");
}

TEST_F(SiteTradeTest, HiringMercenaries) {
    const CNorvastID stack = NewStack(kArmouredLeader);
    const CNorvastID owner = Owner(stack);
    SetBank(owner, "G9999:R0000:Y0000:E0000:W0000");
    const int32_t leaderPlace = GetStack(Map(), stack)->GetGroup().GetUnitPosition(LeaderOf(stack));
    // Picks a pair without the leader: a leader at place 1 gives pair 2, a leader at place 2 gives
    // pair 0. Either way places 4 and 5 stay free of the big unit for the second hire.
    const int32_t freePair = leaderPlace < 2 ? 2 : 0;
    const CCurrency bigCost = QueryIUsSoldier(FindGlobalUnitType(ItemTradeId(kNeutralBig)))->GetEnrollCost();
    const CCurrency soldierCost =
        QueryIUsSoldier(FindGlobalUnitType(ItemTradeId(kNeutralSoldier)))->GetEnrollCost();

    ASSERT_TRUE(ApplySiteBuyUnit(Map(), m_camp, stack, ItemTradeId(kNeutralBig), freePair));
    // The unique mercenary leaves the camp's list when hired, while the ordinary soldier hired
    // below stays on offer.
    EXPECT_EQ(Camp()->FindMerc(ItemTradeId(kNeutralBig)), Camp()->SiteGoodsEnd());
    const CNorvastID hired = GetStack(Map(), stack)->GetGroup().GetUnitIdByPosition(freePair);
    ASSERT_FALSE(hired.IsEmpty());
    EXPECT_EQ(GetUnit(Map(), hired)->GetTypeId(), ItemTradeId(kNeutralBig));
    CCurrency expected("G9999:R0000:Y0000:E0000:W0000");
    expected -= bigCost;
    EXPECT_EQ(SiteTradeMoney(Bank(owner)), SiteTradeMoney(expected));

    const int32_t lastPair = 4;
    // The comparison counts as 0 or 1: with the leader at place 4 the soldier goes to 5, and with
    // the leader below 4 he goes to 4.
    ASSERT_TRUE(
        ApplySiteBuyUnit(Map(), m_camp, stack, ItemTradeId(kNeutralSoldier), lastPair + (leaderPlace >= 4)));
    EXPECT_NE(Camp()->FindMerc(ItemTradeId(kNeutralSoldier)), Camp()->SiteGoodsEnd());
    // The expected sum carries on from the first hire, so it ends at 9999 gold less both enrolment
    // costs.
    expected -= soldierCost;
    EXPECT_EQ(SiteTradeMoney(Bank(owner)), SiteTradeMoney(expected));
    // Not offered, not a camp, not paid for.
    EXPECT_FALSE(CheckBuyMercenary(Map(), m_camp, stack, ItemTradeId(kArmouredLeader)));
    EXPECT_FALSE(CheckBuyMercenary(Map(), m_merchant, stack, ItemTradeId(kNeutralSoldier)));
    // The same soldier was hired into this stack a moment ago, so the empty bank is what turns the
    // answer to false.
    SetBank(owner, "G0000:R0000:Y0000:E0000:W0000");
    EXPECT_FALSE(CheckBuyMercenary(Map(), m_camp, stack, ItemTradeId(kNeutralSoldier)));
    EXPECT_FALSE(CheckBuyMercenary(Map(), m_camp, ItemTradeId("G000KC9999"), ItemTradeId(kNeutralSoldier)));
}

TEST_F(SiteTradeTest, VisitsAddEachPlayerOnce) {
    // The visit below must find the human on the list already. It still answers true, and the
    // unchanged size shows that he was not added twice.
    ASSERT_TRUE(GetSite(Map(), m_merchant)->HasVisiter(m_human));
    const size_t visitors = GetSite(Map(), m_merchant)->GetVisiters().size();
    EXPECT_TRUE(ApplySiteVisit(Map(), m_merchant, m_humanStack));
    EXPECT_EQ(GetSite(Map(), m_merchant)->GetVisiters().size(), visitors);
    ASSERT_FALSE(GetSite(Map(), m_trainer)->HasVisiter(m_heretic));
    EXPECT_TRUE(ApplySiteVisit(Map(), m_trainer, m_hereticStack));
    EXPECT_TRUE(GetSite(Map(), m_trainer)->HasVisiter(m_heretic));
    // A dead leader visits nobody.
    Kill(LeaderOf(m_hereticStack));
    // This check takes no site: it asks only whether the stack is able to visit at all, which is
    // why the bag's id can be tested against it too.
    EXPECT_FALSE(CanVisitSite(Map(), m_hereticStack));
    EXPECT_FALSE(ApplySiteVisit(Map(), m_tower, m_hereticStack));
    EXPECT_FALSE(GetSite(Map(), m_tower)->HasVisiter(m_heretic));
    EXPECT_FALSE(CanVisitSite(Map(), m_bag));
    // A stack given in place of the site is refused even though the visiting stack itself is able
    // to visit.
    EXPECT_FALSE(ApplySiteVisit(Map(), m_humanStack, m_humanStack));
}

// Every site trade of several steps refused at each of its fetches in turn: a refused trade leaves
// the scenario as it was.
using SiteCase = kytest::AllOrNothingCase<ItemTradeSuite>;

// Each row first prepares the scenario through the suite and then returns the trade as an action.
// The action must work on the map it is handed and not on t.Map(), or the refused fetches would
// never reach the rule. Ids made during the preparation are captured by value, because those
// locals are gone when the action runs.
const SiteCase kSiteAllOrNothingCases[] = {
    {"buy an item into a slot",
     [](ItemTradeSuite& t) -> kytest::RuleAction {
         t.SetBank(t.m_human, "G2000:R0000:Y0000:E0000:W0000");
         return [&t](INorvastObjectMap* m) {
             return ApplySiteBuyItem(m, t.m_merchant, t.m_humanStack, ItemTradeId(kHealPotion),
                                     CNorStack::kSlotBattle2);
         };
     }},
    {"sell a worn item",
     [](ItemTradeSuite& t) -> kytest::RuleAction {
         const CNorvastID stack = t.NewStack(kArmouredLeader);
         const CNorvastID armour = t.Wear(stack, kArmour, CNorStack::kSlotArtifact1);
         return [&t, stack, armour](INorvastObjectMap* m) {
             return ApplySiteSellItem(m, t.m_merchant, stack, armour);
         };
     }},
    {"hire the unique mercenary",
     [](ItemTradeSuite& t) -> kytest::RuleAction {
         const CNorvastID stack = t.NewStack(kArmouredLeader);
         // The new stack's owner pays for the hire, so his bank is filled, found through the stack
         // and not assumed to be the human's.
         t.SetBank(GetStack(t.Map(), stack)->GetOwner(), "G9999:R0000:Y0000:E0000:W0000");
         const int32_t leaderPlace = GetStack(t.Map(), stack)->GetGroup().GetUnitPosition(t.LeaderOf(stack));
         const int32_t freePair = leaderPlace < 2 ? 2 : 0;
         return [&t, stack, freePair](INorvastObjectMap* m) {
             return ApplySiteBuyUnit(m, t.m_camp, stack, ItemTradeId(kNeutralBig), freePair);
         };
     }},
    {"buy a spell",
     [](ItemTradeSuite& t) -> kytest::RuleAction {
         t.SetBank(t.m_human, "G9999:R9999:Y9999:E9999:W9999");
         return [&t](INorvastObjectMap* m) {
             return ApplySiteBuySpell(m, t.m_tower, t.m_human, ItemTradeId(kTowerSpell));
         };
     }},
};

// ItemTradeSuite is already a gtest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SiteAllOrNothingTest : public ItemTradeSuite, public ::testing::WithParamInterface<SiteCase> {};

TEST_P(SiteAllOrNothingTest, ARefusedStepLeavesNothing) {
    // The preparation has to be finished before the runner starts, so that only the trade itself
    // meets refused fetches.
    const kytest::RuleAction action = GetParam().make(*this);
    kytest::ExpectAllOrNothingRow(Scenario(), action, GetParam().answersTrue);
}

INSTANTIATE_TEST_SUITE_P(Cases, SiteAllOrNothingTest, testing::ValuesIn(kSiteAllOrNothingCases),
                         kytest::CaseName());

// The sale price: each part of the value at SELL_RATIO percent, truncated.
TEST(SiteSellPriceTest, AnItemWorthG0100R0050SellsAtTheRatio) {
    struct Case {
        const char* ratio;
        const char* price;
    };
    // At 50 percent, 100 gold and 50 of the second part give 50 and 25. At 33 percent they give 33
    // and 16.5, and the half is dropped, so the second part is 16.
    for (const Case& c :
         {Case{"50", "G0050:R0025:Y0000:E0000:W0000"}, Case{"33", "G0033:R0016:Y0000:E0000:W0000"}}) {
        SCOPED_TRACE(c.ratio);
        kytest::TestWorld world;
        // Both table changes must come before LoadAll, which reads the tables into the global
        // data; a later change would not reach the price.
        world.Set("GItem.dbf", "ITEM_ID", kValuable, "VALUE", "G0100:R0050:Y0000:E0000:W0000");
        world.Set("GVars.dbf", {}, {{"SELL_RATIO", c.ratio}});
        const GlobalLoadResult loaded = world.LoadAll();
        ASSERT_EQ(loaded.code, 0) << loaded.message.c_str();
        std::unique_ptr<CNorvastScenarioMap> map = world.SampleScenario();
        ASSERT_NE(map, nullptr);
        const CNorvastID human = CSampleScenarioBuilder::PlayerId(map->GetId(), 1);
        CNorvastID stack, merchant;
        // The loop condition also tests the result, so the search ends at the first stack of the
        // human player, and the one below at the first merchant.
        for (iterator_omap it(map.get(), kIdTypeStack); !it.IsEnd() && stack.IsEmpty(); it.Next())
            if (GetStack(map.get(), *it.GetId())->GetOwner() == human) stack = *it.GetId();
        for (iterator_omap it(map.get(), kIdTypeSite); !it.IsEnd() && merchant.IsEmpty(); it.Next())
            if (dynamic_cast<const CNorSiteMerchant*>(GetSite(map.get(), *it.GetId())))
                merchant = *it.GetId();
        const CNorvastID item = map->GetNextId(kIdTypeItem);
        ASSERT_TRUE(VisitorCreateItem(stack, ItemTradeId(kValuable), map.get(), kVisitorApply));
        EXPECT_EQ(SiteTradeMoney(GetSellPrice(map.get(), item)), c.price);
        // From an empty bank the sum after the sale is the price itself, so one expected text
        // serves both the quoted and the paid amount.
        ASSERT_TRUE(VisitorChangePlayerBank(human, CCurrency("G0000:R0000:Y0000:E0000:W0000"), map.get(),
                                            kVisitorApply));
        ASSERT_TRUE(ApplySiteSellItem(map.get(), merchant, stack, item));
        EXPECT_EQ(SiteTradeMoney(GetPlayer(map.get(), human)->GetBank()), c.price);
        EXPECT_EQ(GetItem(map.get(), item), nullptr);
    }
}

} // namespace
} // namespace itemtrade
