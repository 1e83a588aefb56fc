/*
 * Sets up the sample scenario map for item tests, finds the objects they act on, and captures the
 * map's state for comparison. The random state is recorded once per suite; Reload then fills in
 * the map and the object IDs, which the other helpers depend on, so it must succeed first. Helpers
 * that alter the map go through the visitor functions with kVisitorApply, while State saves the
 * map and returns the file's bytes with the ID counters.
 */
#include "ItemTradeFixture.h"

#include "GlobalData/CGlobalData.h"
#include "KyBase/KyRandom.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/UnitVisitors.h"

namespace itemtrade {

namespace {
// The random state every save starts from, so that equal maps give equal bytes.
uint32_t g_itemTradeRandomIndex = 0;
uint32_t g_itemTradeRandomWords[kR250Words] = {};
} // namespace

CNorvastID ItemTradeId(const char* text) {
    return CNorvastID::FromString(text);
}

std::string ItemTradeText(const CNorvastID& id) {
    char text[CNorvastID::kTextSize];
    return id.ToString(text);
}

void ItemTradeSuite::SetUpTestSuite() {
    WorldSuite::SetUpTestSuite();
    // Taken after the base set-up, so the saved state includes whatever random numbers that step
    // drew.
    GetRandomState(&g_itemTradeRandomIndex, g_itemTradeRandomWords);
}

// A fatal assertion leaves only this function, so a caller has to check for failure before using
// the IDs.
void ItemTradeSuite::Reload() {
    ASSERT_NO_FATAL_FAILURE(WorldSuite::SetUp());
    m_map = s_world->SampleScenario();
    ASSERT_NE(m_map, nullptr);
    const CNorvastID scenario = m_map->GetId();
    m_human = CSampleScenarioBuilder::PlayerId(scenario, 1);
    m_heretic = CSampleScenarioBuilder::PlayerId(scenario, 2);
    for (iterator_omap it(m_map.get(), kIdTypeFortification); !it.IsEnd(); it.Next())
        if (const CFortification* f = GetFortification(m_map.get(), *it.GetId()))
            if (f->GetPosition() == CKyPoint(2, 12)) m_capital = f->GetId();
    for (iterator_omap it(m_map.get(), kIdTypeStack); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(m_map.get(), *it.GetId());
        if (!stack) continue;
        // Compares against m_capital, so the fortification scan has to run before this loop.
        if (stack->GetOwner() == m_human && stack->GetInside() == m_capital) m_humanStack = stack->GetId();
        if (stack->GetOwner() == m_heretic && stack->GetPosition() == CKyPoint(33, 24))
            m_hereticStack = stack->GetId();
    }
    if (iterator_omap it(m_map.get(), kIdTypeBag); !it.IsEnd()) m_bag = *it.GetId();
    // The merchant is kept once set, whereas the camp, tower and trainer each end up as the last
    // match in the scan.
    for (iterator_omap it(m_map.get(), kIdTypeSite); !it.IsEnd(); it.Next()) {
        const INorScenarioObject* site = m_map->FindObject(*it.GetId());
        // The first merchant is the one with goods; a later one may hold none.
        if (dynamic_cast<const CNorSiteMerchant*>(site) && m_merchant.IsEmpty()) m_merchant = *it.GetId();
        if (dynamic_cast<const CNorSiteMercs*>(site)) m_camp = *it.GetId();
        if (dynamic_cast<const CNorSiteMage*>(site)) m_tower = *it.GetId();
        if (dynamic_cast<const CNorSiteTrainer*>(site)) m_trainer = *it.GetId();
    }
    // m_trainer is not part of this check, so it can still be empty after Reload succeeds.
    ASSERT_FALSE(m_capital.IsEmpty() || m_humanStack.IsEmpty() || m_hereticStack.IsEmpty() ||
                 m_bag.IsEmpty() || m_merchant.IsEmpty() || m_camp.IsEmpty() || m_tower.IsEmpty())
        << "the sample lacks an object the tests use";
    m_map->ResetChanges();
}

// Calling this also moves the global random generator: it is reset for each save, so later draws
// do not continue from where the test had left it.
MapState ItemTradeSuite::State() {
    MapState state;
    const std::string path = s_world->GameDir() + "/itemtrade.sg";
    std::string error;
    // A player's known spells keep the order of their additions until a save sorts them: the
    // first save settles the order, the second gives the bytes.
    for (int pass = 0; pass < 2; ++pass) {
        SetRandomState(g_itemTradeRandomIndex, g_itemTradeRandomWords);
        EXPECT_TRUE(WriteScenarioFile(*m_map, path, error)) << error;
    }
    state.bytes = kytest::ReadBytes(path);
    // The index in counters is the ID type, so two states can be compared type by type.
    for (int type = 0; type < CNorvastID::kTypeCount; ++type)
        state.counters.push_back(m_map->GetIdCounter(type));
    return state;
}

// Searches growing squares, up to 13 by 13 cells at radius 6, so the nearest ring wins, and within
// it the lowest y, then the lowest x. Around (10, 10), radius 0 tries the cell itself, then radius
// 1 starts at (9, 9), (10, 9), (11, 9). On failure the test continues with (-1, -1).
CKyPoint ItemTradeSuite::FreeCell(const CKyPoint& near) {
    for (int32_t radius = 0; radius <= 6; ++radius)
        for (int32_t y = near.y - radius; y <= near.y + radius; ++y)
            for (int32_t x = near.x - radius; x <= near.x + radius; ++x)
                if (StackMayStandOn(Map(), CKyPoint(x, y), CNorvastID())) return CKyPoint(x, y);
    ADD_FAILURE() << "no free cell near " << near.x << "," << near.y;
    return CKyPoint(-1, -1);
}

CNorvastID ItemTradeSuite::NewStack(const char* leaderType, const CKyPoint& near) {
    const CKyPoint cell = FreeCell(near);
    EXPECT_TRUE(VisitorCreateStack(ItemTradeId(leaderType), cell, 1, Map(), kVisitorApply)) << leaderType;
    // The new stack's ID is looked up by its cell; without a plan the result is an empty ID.
    const CNorvastPlan* plan = GetNorvastPlan(Map());
    return plan ? plan->GetObjectAt(cell, kIdTypeStack) : CNorvastID();
}

CNorvastID ItemTradeSuite::Give(const CNorvastID& holder, const char* itemType) {
    // Must be read before the creation, which is expected to give the item this next ID. The ID is
    // returned even if creation fails, since EXPECT_TRUE does not stop the test.
    const CNorvastID item = Map()->GetNextId(kIdTypeItem);
    EXPECT_TRUE(VisitorCreateItem(holder, ItemTradeId(itemType), Map(), kVisitorApply)) << itemType;
    return item;
}

CNorvastID ItemTradeSuite::Wear(const CNorvastID& stack, const char* itemType, int32_t slot) {
    const CNorvastID item = Give(stack, itemType);
    EXPECT_TRUE(VisitorEquipItem(stack, item, slot, Map(), kVisitorApply)) << itemType << " in slot " << slot;
    return item;
}

CNorvastID ItemTradeSuite::LeaderOf(const CNorvastID& stack) {
    const CNorStack* object = GetStack(Map(), stack);
    return object ? object->GetLeader() : CNorvastID();
}

// The loss is far larger than the hit points a unit is expected to have, and the assertion
// confirms the death.
void ItemTradeSuite::Kill(const CNorvastID& unit) {
    EXPECT_TRUE(VisitorChangeUnitHP(unit, -100000, Map(), kVisitorApply));
    ASSERT_FALSE(GetUnit(Map(), unit)->IsAlive());
}

// Takes the damage as a positive number: 30 is passed on as a change of -30.
void ItemTradeSuite::Wound(const CNorvastID& unit, int32_t hp) {
    EXPECT_TRUE(VisitorChangeUnitHP(unit, -hp, Map(), kVisitorApply));
}

void ItemTradeSuite::SetBank(const CNorvastID& player, const char* amount) {
    EXPECT_TRUE(VisitorChangePlayerBank(player, CCurrency(amount), Map(), kVisitorApply)) << amount;
}

// An unknown player yields a default CCurrency and no test failure.
CCurrency ItemTradeSuite::Bank(const CNorvastID& player) {
    const CNorPlayer* object = GetPlayer(Map(), player);
    return object ? object->GetBank() : CCurrency();
}

} // namespace itemtrade
