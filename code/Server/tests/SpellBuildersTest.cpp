// The spell builders on the sample scenario, with two more attack spells of AREA 5 and 11: the area's
// stacks and the strength by distance, the stacks in towns spared, the distances beyond the powers,
// and the casts and uses that the rules refuse, which neither change nor send anything.
#include "Server/EventMgr/SpellBuilders.h"

#include "GlobalData/CCurrency.h"
#include "GlobalData/IItem.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/TStrategicSpell.h"
#include "Rules/StrategicSpellRules.h"
#include "SampleData/SampleGlobalRecords.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackVisitors.h"
#include "Server/CEffectKillStack.h"
#include "Server/CEffectSpell.h"
#include "Server/CEffectUnitChanges.h"
#include "Server/EventMgr/EffectList.h"
#include "Server/tests/EffectTextFixture.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

using namespace effecttest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A copy of the sample's AREA 3 attack (damage 40) with AREA 5; the sample's AREA 11 attack (damage 30).
constexpr char kArea5Attack[] = "G000SS0020";
constexpr char kArea11Attack[] = "G000SS0010";
// A copy of the single-target heal (30) on the whole map.
constexpr char kWholeMapHeal[] = "G000SS0022";
// The sample's powers by distance 0 to 4.
constexpr int32_t kPower[] = {0, 25, 50, 75, 100};

class SpellBuildersTest : public EffectWorldTest {
public:
    static void SetUpTestSuite() {
        kytest::TestWorld& world = NewWorld();
        world.AddCopy("GSpells.dbf", {{"SPELL_ID", "G000SS0002"}},
                      {{"SPELL_ID", kArea5Attack}, {"AREA", "5"}});
        world.AddCopy("GSpells.dbf", {{"SPELL_ID", "G000SS0003"}},
                      {{"SPELL_ID", kWholeMapHeal}, {"AREA", "999"}});
        LoadWorld();
    }

protected:
    // A stack of the heretics on a free cell at or after `near`.
    CNorvastID StackNear(const CKyPoint& near) {
        const CNorvastID stack = kytest::CreateStackFrom(&Map(), kHumanNoble, near);
        EXPECT_TRUE(VisitorChangeStackOwner(stack, Player(2), SubRaceOf(2), &Map(), kVisitorApply));
        return stack;
    }
    // The damage each unit is to take, by the effects.
    std::map<CNorvastID, int32_t> Damage(const EffectList& effects) {
        std::map<CNorvastID, int32_t> damage;
        for (size_t i = 0; i < effects.Size(); ++i)
            if (auto* hp = dynamic_cast<const CEffectChangeHP*>(&effects.At(i)))
                damage[hp->GetUnitId()] = hp->GetAmount();
        return damage;
    }
    int32_t Distance(const CNorvastID& stack, const CKyPoint& centre) {
        const CKyPoint at = GetStackPosition(&Map(), stack);
        return std::max(std::abs(at.x - centre.x), std::abs(at.y - centre.y));
    }
};

// An area attack hits every stack outside fortifications within AREA / 2 on each axis, with the power
// of its distance, and spares the stack inside a town in the square.
TEST_F(SpellBuildersTest, AnAreaAttackHitsByDistanceAndSparesStacksInTowns) {
    struct Case {
        const char* spell;
        int32_t half;
        int32_t damage;
        KyVector<CKyPoint> offsets;
    } cases[] = {
        {kArea5Attack,
         2,
         40,
         {CKyPoint(0, 0), CKyPoint(1, 0), CKyPoint(0, 2), CKyPoint(-2, -2), CKyPoint(3, 0)}},
        {kArea11Attack,
         5,
         30,
         {CKyPoint(0, 0), CKyPoint(4, 0), CKyPoint(0, -5), CKyPoint(5, 5), CKyPoint(6, 0)}},
    };
    const CNorvastID town = FortificationAt(CKyPoint(34, 14));
    const CNorvastID inside = GetFortification(&Map(), town)->GetVisitingStack();
    ASSERT_FALSE(inside.IsEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spell);
        ASSERT_NO_FATAL_FAILURE(EffectWorldTest::SetUp());
        const CKyPoint centre = GetStackPosition(&Map(), inside) + CKyPoint(1, 2);
        ASSERT_LE(Distance(inside, centre), c.half) << "the town's stack stands in the square";
        std::map<int32_t, CNorvastID> byDistance;
        KyVector<CNorvastID> placed;
        for (const CKyPoint& offset : c.offsets)
            placed.push_back(StackNear(centre + offset));
        const TStrategicSpell* spell = FindSpell(IdOf(c.spell));
        ASSERT_NE(spell, nullptr);
        EffectList effects;
        EXPECT_TRUE(BuildSpellCastEffects(Map(), effects, Player(1), IdOf(c.spell), centre, false,
                                          SpellSummonOrder(), true, false));
        const std::map<CNorvastID, int32_t> damage = Damage(effects);
        std::set<int32_t> distancesHit;
        for (const CNorvastID& stack : placed) {
            const int32_t distance = Distance(stack, centre);
            const CNorvastID leader = GetStack(&Map(), stack)->GetLeader();
            if (distance > c.half) {
                EXPECT_EQ(damage.count(leader), 0u) << "beyond the square";
                continue;
            }
            distancesHit.insert(distance);
            ASSERT_EQ(damage.count(leader), 1u) << "at distance " << distance;
            EXPECT_EQ(damage.at(leader), c.damage * kPower[std::min(distance, 4)] / 100)
                << "at distance " << distance;
        }
        for (const CNorvastID& unit : GetStack(&Map(), inside)->GetGroup().GetUnits())
            EXPECT_EQ(damage.count(unit), 0u) << "the stack in the town is spared";
        if (c.half == 2) {
            EXPECT_EQ(distancesHit, (std::set<int32_t>{0, 1, 2}));
        } else {
            EXPECT_TRUE(distancesHit.count(5)) << "a stack five cells away is hit with SPLPWR_4";
        }
        // The cast comes after the map's effects and before the targets'.
        auto* cast = dynamic_cast<const CEffectSpell*>(&effects.At(0));
        ASSERT_NE(cast, nullptr);
        EXPECT_EQ(cast->GetCell(), centre);
        EXPECT_TRUE(cast->IsFree());
    }
    EXPECT_EQ(SpellPowerAt(4).Get(), 100);
    EXPECT_EQ(SpellPowerAt(9).Get(), 100);
}

// A cast that is not free is checked by the rules first: unaffordable, nothing is appended; an
// effect whose rules refuse when applied answers false, changing and sending nothing.
TEST_F(SpellBuildersTest, AnUnaffordableCastChangesAndSendsNothing) {
    const CNorvastID target = StackAt(kHereticStack);
    const CKyPoint cell = GetStackPosition(&Map(), target);
    const CNorvastID spell = IdOf("G000SS0001");
    ASSERT_TRUE(VisitorChangePlayerBank(Player(1), CCurrency("G0000:R0000:Y0000:E0000:W0000"), &Map(),
                                        kVisitorApply));
    ASSERT_TRUE(VisitorChangePlayerSpellBank(Player(1), CCurrency("G0000:R0000:Y0000:E0000:W0000"), &Map(),
                                             kVisitorApply));
    ScenarioMap().ResetChanges();
    EffectList effects;
    EXPECT_FALSE(BuildSpellCastEffects(Map(), effects, Player(1), spell, cell, true, SpellSummonOrder(),
                                       false, false));
    EXPECT_TRUE(effects.IsEmpty());

    CEffectSpell cast(Player(1), spell, cell, true, false, CNorvastID(), true);
    EffectTriggerList triggers;
    EXPECT_FALSE(cast.Apply(Map(), sender, triggers));
    EXPECT_THAT(sender.lines, IsEmpty());
    EXPECT_THAT(ScenarioMap().GetChangedSet(), IsEmpty());

    // The same cast for free (an event's) goes its way and is announced.
    CEffectSpell free(Player(1), spell, cell, false, true, CNorvastID(), true);
    EXPECT_TRUE(free.Apply(Map(), sender, triggers));
    EXPECT_THAT(sender.lines,
                ElementsAre("CastSpell: " + IdText(Player(1)) + " G000SS0001 at " + CellText(cell)));
}

// A wand its holder does not carry: nothing appended; the use step refuses it too.
TEST_F(SpellBuildersTest, AnUnheldWandChangesAndSendsNothing) {
    CNorvastID item, holder;
    for (iterator_omap walk(&Map(), kIdTypeStack); !walk.IsEnd() && item.IsEmpty(); walk.Next()) {
        const auto* stack = dynamic_cast<const CNorStack*>(walk.GetObject());
        for (const CNorvastID& id : stack->GetInventory().GetItems())
            if (QueryItemSpell(GetItem(&Map(), id)->GetItemType())) {
                item = id;
                holder = *walk.GetId();
            }
    }
    ASSERT_FALSE(item.IsEmpty()) << "the sample's mage carries a wand";
    const CNorStack* owner = GetStack(&Map(), holder);
    const CNorvastID other = StackAt(CKyPoint(14, 12));
    ASSERT_NE(other, holder);
    const CKyPoint cell = GetStackPosition(&Map(), StackAt(kHereticStack));
    ScenarioMap().ResetChanges();
    EffectList effects;
    EXPECT_FALSE(
        BuildCastWandScrollEffects(Map(), effects, owner->GetOwner(), other, other, item, cell, false));
    EXPECT_TRUE(effects.IsEmpty());
    const CNorvastID spell = QueryItemSpell(GetItem(&Map(), item)->GetItemType())->GetSpellId();
    CEffectWand use(owner->GetOwner(), other, other, item, spell, cell);
    EffectTriggerList triggers;
    EXPECT_FALSE(use.Apply(Map(), sender, triggers));
    EXPECT_THAT(sender.lines, IsEmpty());
    EXPECT_THAT(ScenarioMap().GetChangedSet(), IsEmpty());

    // An item without a spell makes the builder answer false.
    const CNorvastID plain = GetStack(&Map(), StackAt(kHereticStack))->GetInventory().GetItems()[0];
    if (!QueryItemSpell(GetItem(&Map(), plain)->GetItemType())) {
        EffectList none;
        EXPECT_FALSE(BuildCastWandScrollEffects(Map(), none, Player(2), StackAt(kHereticStack),
                                                StackAt(kHereticStack), plain, cell, false));
        EXPECT_TRUE(none.IsEmpty());
    }
}

// The stacks of a whole-map spell: a heal the caster's own, an attack those of every player neither
// the caster nor its ally; the single-target spell on an empty cell builds nothing and answers true.
TEST_F(SpellBuildersTest, WholeMapAndSingleTargetSpellsPickTheirStacks) {
    auto owners = [&](const EffectList& effects) {
        std::set<CNorvastID> hit;
        for (const auto& [unit, amount] : Damage(effects)) {
            for (iterator_omap walk(&Map(), kIdTypeStack); !walk.IsEnd(); walk.Next()) {
                const auto* stack = dynamic_cast<const CNorStack*>(walk.GetObject());
                if (stack->GetGroup().HasUnit(unit)) hit.insert(stack->GetOwner());
            }
        }
        return hit;
    };
    ASSERT_NE(FindSpell(IdOf(kWholeMapHeal)), nullptr);
    EffectList heal;
    EXPECT_TRUE(BuildSpellCastEffects(Map(), heal, Player(1), IdOf(kWholeMapHeal), CKyPoint(20, 4), false,
                                      SpellSummonOrder(), true, false));
    EXPECT_EQ(owners(heal), (std::set<CNorvastID>{Player(1)}));
    for (const auto& [unit, amount] : Damage(heal))
        EXPECT_EQ(amount, 0) << "the whole map counts as distance 0: SPLPWR_0 of the healing";

    EffectList attack;
    EXPECT_TRUE(BuildSpellCastEffects(Map(), attack, Player(1), IdOf("G000SS000e"), CKyPoint(20, 4), false,
                                      SpellSummonOrder(), true, false));
    EXPECT_EQ(owners(attack), (std::set<CNorvastID>{Player(2), Player(3)}));

    EffectList empty;
    const CKyPoint nobody = FreeCellFrom(CKyPoint(20, 4), kHumanNoble);
    EXPECT_TRUE(BuildSpellCastEffects(Map(), empty, Player(1), IdOf("G000SS0001"), nobody, false,
                                      SpellSummonOrder(), true, false));
    EXPECT_TRUE(empty.IsEmpty());
}

// A summon without a caster goes to the player of its unit's race, else to the neutral player, and
// is cast where its unit finds a free cell.
TEST_F(SpellBuildersTest, ASummonWithoutACasterGoesToItsRaceOrTheNeutrals) {
    for (const char* spell : {"G000SS0009", "G000SS000f"}) {
        SCOPED_TRACE(spell);
        ASSERT_NO_FATAL_FAILURE(EffectWorldTest::SetUp());
        const CNorvastID unitType = FindSpell(IdOf(spell))->GetUnitId();
        const IUsSoldier* soldier = QueryIUsSoldier(FindGlobalUnitType(unitType));
        ASSERT_NE(soldier, nullptr);
        const CNorPlayer* racePlayer = FindPlayerByRaceId(soldier->GetRaceId(), &Map());
        const CNorvastID expected = racePlayer ? racePlayer->GetId() : Player(3);
        const CKyPoint taken = StackAt(kHereticStack).IsEmpty() ? CKyPoint(20, 4) : kHereticStack;
        EffectList effects;
        EXPECT_TRUE(BuildSpellCastEffects(Map(), effects, CNorvastID(), IdOf(spell), taken, false,
                                          SpellSummonOrder(), true, false));
        auto* cast = dynamic_cast<const CEffectSpell*>(&effects.At(0));
        ASSERT_NE(cast, nullptr);
        EXPECT_NE(cast->GetCell(), taken) << "the stack's cell is taken";
        EXPECT_EQ(cast->GetSummonedType(), unitType);
        EffectTriggerList triggers;
        for (size_t i = 0; i < effects.Size(); ++i)
            EXPECT_TRUE(effects.At(i).Apply(Map(), sender, triggers));
        bool created = false;
        for (const std::string& line : sender.lines)
            created = created || (line.find("CreateStack: ") == 0 &&
                                  line.find(" owner " + IdText(expected)) != std::string::npos);
        EXPECT_TRUE(created) << ::testing::PrintToString(sender.lines);
    }
}

} // namespace
