// The strategic spell, wand and scroll rules on the sample scenario. The human player (a mage lord)
// knows an attack, a heal and a boost spell; the heretics (a warrior lord, allied with the wild
// folk) two lowering spells. Each test adds the stacks, items, money, fog and casts it needs through
// the game's visitors; each check table has a row for every code in the order the check tests
// them, each row making a later refusal hold as well, so that a wrong order shows.
#include "NobleSampleFixture.h"

#include "GlobalData/CCurrency.h"
#include "GlobalData/IItem.h"
#include "Rules/StrategicSpellRules.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorSpellCast.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CPlayerKnownSpells.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/SpellVisitors.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "ScenLib/UnitVisitors.h"
#include "ScenLib/InfoVisitors.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/DiplomacyVisitors.h"
#include "Rules/SpellQueries.h"

#include "TestSupport/KyTestCaseName.h"
#include "TestSupport/KyTestWorld/KyAllOrNothing.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

using kytest::Id;
using noblefix::NobleIdText;
using noblefix::NobleSample;

namespace {

// Spells of the sample Globals.
constexpr const char kSpellAttack[] = "G000SS0001";     // single target, fire, R0020
constexpr const char kSpellAreaAttack[] = "G000SS0002"; // area 3, level 3
constexpr const char kSpellHeal[] = "G000SS0003";       // single target, W0015
constexpr const char kSpellAreaHeal[] = "G000SS0004";   // area 5, Y0020:W0050
constexpr const char kSpellBoost[] = "G000SS0005";      // single target, Y0035
constexpr const char kSpellLowerArmor[] = "G000SS0007"; // its modifier lowers hit points and armour
constexpr const char kSpellLowerMove[] = "G000SS0008";  // a stack modifier: movement and scouting
constexpr const char kSpellSummon[] = "G000SS0009";
constexpr const char kSpellFog[] = "G000SS000a";   // area 5
constexpr const char kSpellUnfog[] = "G000SS000b"; // area 7
constexpr const char kSpellRestore[] = "G000SS000c";
constexpr const char kSpellWholeMap[] = "G000SS000e"; // a level 5 attack on the whole map
constexpr const char kSpellNone[] = "G000SS0fff";
// Items: a scroll of the attack spell (free to use), a wand of the unfog spell (Y0010 a use), armour.
constexpr const char kItemScroll[] = "G000IG0009";
constexpr const char kItemWand[] = "G000IG000a";
constexpr const char kItemArmour[] = "G000IG0002";
// Leaders: wands allowed, armour 0, 80 hit points; no wands, armour 10; a heretic with wands.
constexpr const char kLeaderWand[] = "G000UU0014";
constexpr const char kLeaderArmoured[] = "G000UU0011";
// An illusion unit type; a soldier type (no stack leader).
constexpr const char kIllusion[] = "G000UU0002";
constexpr const char kSoldier[] = "G000UU0043";
// Any cost above zero is beyond this amount. Tests set it so that the refusal for money (9) would
// hold as well, and a row expecting another code then proves that the other check comes first.
constexpr const char kNoMoney[] = "G0000:R0000:Y0000:E0000:W0000";

// Only the column puts this cell outside: row 5 is an ordinary one, as cells from row 8 to row 40
// are used by the tests below.
const CKyPoint kSpellOffMap(48, 5);

// One line of a check table. `actual` is a plain number, so the check has already run by the time
// the row exists: a whole table is evaluated, top to bottom, before its first comparison, on the
// state the test left just before it.
struct SpellCodeRow {
    const char* what;
    int32_t expected;
    int32_t actual;
};

// Uses EXPECT rather than ASSERT, so one wrong code does not hide the rows after it. `what` is the
// only thing that tells a failing row from its neighbours, so it has to be distinct within a
// table.
void SpellExpectRows(const std::vector<SpellCodeRow>& rows) {
    for (const SpellCodeRow& row : rows)
        EXPECT_EQ(row.actual, row.expected) << row.what;
}

// Builds a fresh sample scenario for each test and gives it short helpers over the visitors. The
// helpers put the scenario into a wanted state directly, without asking the spell rules under
// test, so a set-up may go where a rule would refuse to. Most helpers return void because ASSERT
// needs that; a failed ASSERT leaves the helper only, and the calling test runs on.
class StrategicSpellTest : public ::testing::Test {
public:
    // Table changes have to be in place before the scenario is built on them, hence Prepare first.
    // If the build fails, the ASSERT is fatal inside SetUp and the test body is not run, so tests
    // may use `map` without a null check.
    void SetUp() override {
        Prepare();
        ASSERT_TRUE(sample.Build());
        map = sample.map.get();
        ids = sample.ids;
    }
    // Changes the Globals before the scenario is built.
    virtual void Prepare() {}

    // Tries the cell itself, then the squares of radius 1 to 6 around it, row by row from the top
    // left. For (10, 30) the order is (10, 30), (9, 29), (10, 29), (11, 29), (9, 30) and so on.
    // Several stacks asked for near one point therefore spread around it instead of colliding.
    // With nothing free the test fails and the answer is (-1, -1), which is off the map.
    CKyPoint FreeCell(const CKyPoint& near) {
        for (int32_t radius = 0; radius <= 6; ++radius)
            for (int32_t y = near.y - radius; y <= near.y + radius; ++y)
                for (int32_t x = near.x - radius; x <= near.x + radius; ++x)
                    if (StackMayStandOn(map, CKyPoint(x, y), CNorvastID())) return CKyPoint(x, y);
        ADD_FAILURE() << "no free cell near " << near.x << "," << near.y;
        return CKyPoint(-1, -1);
    }
    // A new stack of the owner led by a new unit of the type, on a free cell near `near`.
    CNorvastID NewStack(const char* leaderType, const CNorvastID& owner, const CKyPoint& near) {
        // The visitor only says whether it worked, so the new stack's id is looked up on the plan
        // by the cell it was placed on. The cell must be kept from before the creation: FreeCell
        // would name another one afterwards, since this one is then taken.
        const CKyPoint cell = FreeCell(near);
        EXPECT_TRUE(VisitorCreateStack(Id(leaderType), cell, 1, map, kVisitorApply)) << leaderType;
        const CNorvastID stack = GetNorvastPlan(map)->GetObjectAt(cell, kIdTypeStack);
        EXPECT_TRUE(VisitorChangeStackOwner(stack, owner, CNorvastID(), map, kVisitorApply));
        return stack;
    }
    // Read from the scenario on each call, so the answer follows the stack's present position.
    CKyPoint At(const CNorvastID& stack) { return GetStackPosition(map, stack); }
    CNorvastID LeaderOf(const CNorvastID& stack) { return GetStack(map, stack)->GetLeader(); }
    // SetFogCell takes whether the cell is fogged, the opposite of `seen`, hence the negation:
    // See(player, cell) passes false and uncovers the cell. Passing false for `seen` covers it
    // again. Only the one cell changes, not its surroundings.
    void See(const CNorvastID& player, const CKyPoint& cell, bool seen = true) {
        CNorvastMapFog* fog = GetPlayerFogForChange(map, player);
        ASSERT_TRUE(fog && fog->SetFogCell(!seen, cell));
    }
    // The amount replaces what the player had and is not added to it; the payment tables rely on
    // this when they set the banks anew for each row.
    void SetBank(const CNorvastID& player, const char* amount) {
        ASSERT_TRUE(VisitorChangePlayerBank(player, CCurrency(amount), map, kVisitorApply)) << amount;
    }
    void SetSpellBank(const CNorvastID& player, const char* amount) {
        ASSERT_TRUE(VisitorChangePlayerSpellBank(player, CCurrency(amount), map, kVisitorApply)) << amount;
    }
    CCurrency Bank(const CNorvastID& player) { return GetPlayer(map, player)->GetBank(); }
    CCurrency SpellBank(const CNorvastID& player) { return GetPlayer(map, player)->GetSpellBank(); }
    // Learnt on turn 1, so that it counts as no research of the current turn (3).
    void Learn(const CNorvastID& player, const char* spell) {
        ASSERT_TRUE(VisitorPlayerAddKnownSpell(player, Id(spell), 1, map, kVisitorApply)) << spell;
    }
    // Records casts without checking or paying for them. This is how a test uses up a player's
    // casts of a spell for the turn: two recorded casts make a mage lord's next one answer 18, one
    // makes a warrior lord's answer 17.
    void Cast(const CNorvastID& player, const char* spell, int times = 1) {
        for (int i = 0; i < times; ++i)
            ASSERT_TRUE(VisitorAddSpellCast(player, Id(spell), 4, map, kVisitorApply));
    }
    int SpellCasts(const CNorvastID& player, const char* spell) {
        return GetSpellCast(map)->CountSpellCasts(player, Id(spell));
    }
    // The creating visitor does not return the new item's id, so the id is asked for first,
    // relying on the visitor to take that next free one. Nothing that creates an item may come
    // between the two calls.
    CNorvastID Give(const CNorvastID& holder, const char* itemType) {
        const CNorvastID item = map->GetNextId(kIdTypeItem);
        EXPECT_TRUE(VisitorCreateItem(holder, Id(itemType), map, kVisitorApply)) << itemType;
        return item;
    }
    // The visitor takes a change in hit points, so a loss is passed as a negative number. An
    // amount far above what the unit has, such as 100000, kills it, and a negative `hp` heals.
    void Hurt(const CNorvastID& unit, int32_t hp) {
        ASSERT_TRUE(VisitorChangeUnitHP(unit, -hp, map, kVisitorApply));
    }
    // Every living unit of the stack back to full hit points.
    void HealAll(const CNorvastID& stack) {
        // Dead units are left out: they count nothing towards the missing hit points, and the aim
        // is not to revive them. The -100000 becomes a gain of 100000.
        for (const CNorvastID& unit : GetStack(map, stack)->GetGroup().GetUnits())
            if (GetUnit(map, unit)->IsAlive()) Hurt(unit, -100000);
        // Proves that the huge gain stopped at each unit's full hit points and left nothing
        // missing, which a later heal check depends on for its code 5.
        ASSERT_EQ(SumMissingHitPoints(map, stack), 0);
    }
    // The second assertion ties the building id to the rule: if the sample's building stopped
    // counting as a magic one, set-up would fail here instead of a research check answering 20 for
    // no visible reason.
    void MagicBuilding(const CNorvastID& player) {
        ASSERT_TRUE(VisitorPlayerAddCapitalBuilding(player, Id("G000BB0003"), 1, false, map, kVisitorApply));
        ASSERT_TRUE(HasMagicBuilding(map, player));
    }
    void Invisible(const CNorvastID& stack) {
        ASSERT_TRUE(VisitorInvisibleStack(stack, true, map, kVisitorApply));
    }
    // The effect goes on the leader alone, which is where CheckSpellOnStack is expected to find it
    // when it answers 4. The modifier is given separately from the spell, so the caller has to
    // name the one that belongs to it.
    void Effect(const CNorvastID& stack, const char* spell, const CNorvastID& caster, const char* modifier) {
        ASSERT_TRUE(
            VisitorAddSpellEffect(LeaderOf(stack), Id(spell), caster, Id(modifier), 5, map, kVisitorApply));
    }
    // The stacks an area spell of that size aimed at the cell reaches.
    std::vector<CNorvastID> Reached(const CKyPoint& cell, int32_t area) {
        // Copied into a standard vector so that tests can compare it with ==. That comparison also
        // covers the order in which the stacks were collected.
        KyVector<CNorvastID> stacks;
        CollectStacksInSquare(map, cell, area, false, stacks);
        return {stacks.begin(), stacks.end()};
    }
    // Meaningful only after map->ResetChanges(), since the set-up itself adds and changes objects.
    // The usual order is set-up, ResetChanges, the checks, then this call; any visitor call in
    // between would show up here as a change made by the checks.
    void ExpectNoChange(const char* what) {
        EXPECT_TRUE(sample.Added().empty()) << what;
        EXPECT_TRUE(sample.Changed().empty()) << what;
        EXPECT_TRUE(sample.Erased().empty()) << what;
    }

    NobleSample sample;
    CNorvastScenarioMap* map = nullptr;
    noblefix::NobleSampleIds ids;
};

// The last argument of CheckSpellFog tells an actual cast (true) from a preview (false), and for
// spells that change fog it reverses the wanted state. An unfog spell is previewed on a hidden
// cell but applied on a seen one; the fog spell is the other way round as far as the rows go. An
// attack needs a seen cell either way.
TEST_F(StrategicSpellTest, FogCodesFollowTheSpellAndTheSwitch) {
    const CNorvastID& human = ids.human;
    const CKyPoint seen = At(ids.hereticStack);
    const CKyPoint hidden = At(ids.neutralStack);
    See(human, seen);
    // The rows on `hidden` mean nothing if the sample ever lets the human see the neutral stack,
    // so this is asserted rather than assumed.
    ASSERT_TRUE(GetFogAt(map, human, hidden));
    map->ResetChanges();
    // The first row joins three reasons for refusal, and the whole-map row shows that such a spell
    // is let through before the cell is looked at. The unit of measure for codes here: 1 for a
    // missing spell or fog object, 7 for a cell outside the grid, 8 for the wrong fog state.
    SpellExpectRows({
        {"no such spell, no fog object and a cell outside", 1,
         CheckSpellFog(map, Id(kSpellNone), ids.humanStack, kSpellOffMap, false)},
        {"a whole-map spell needs no cell", 0,
         CheckSpellFog(map, Id(kSpellWholeMap), human, kSpellOffMap, false)},
        {"no fog object (an id of another class) and a cell outside", 1,
         CheckSpellFog(map, Id(kSpellAttack), ids.humanStack, kSpellOffMap, false)},
        {"outside the fog grid", 7, CheckSpellFog(map, Id(kSpellAttack), human, kSpellOffMap, false)},
        {"below the fog grid", 7, CheckSpellFog(map, Id(kSpellAttack), human, CKyPoint(3, -1), false)},
        {"an unfog spell previewed on a seen cell", 8,
         CheckSpellFog(map, Id(kSpellUnfog), human, seen, false)},
        {"an unfog spell previewed on a hidden cell", 0,
         CheckSpellFog(map, Id(kSpellUnfog), human, hidden, false)},
        {"a fog spell applied on a hidden cell", 0, CheckSpellFog(map, Id(kSpellFog), human, hidden, true)},
        {"a fog spell previewed on a hidden cell", 8,
         CheckSpellFog(map, Id(kSpellFog), human, hidden, false)},
        {"an unfog spell applied on a hidden cell", 8,
         CheckSpellFog(map, Id(kSpellUnfog), human, hidden, true)},
        {"an unfog spell applied on a seen cell", 0, CheckSpellFog(map, Id(kSpellUnfog), human, seen, true)},
        {"an attack on a hidden cell", 8, CheckSpellFog(map, Id(kSpellAttack), human, hidden, true)},
        {"an attack on a seen cell", 0, CheckSpellFog(map, Id(kSpellAttack), human, seen, false)},
    });
    ExpectNoChange("the fog checks");
}

// Expected order: a missing spell, player or known-spells object (1), then free casts pass (0),
// then no casting cost for the lord (10), an unknown spell (12), the casts used up this turn (17
// for a warrior, 18 for a mage) and money last (9).
TEST_F(StrategicSpellTest, CostCodesInTheirOrder) {
    const CNorvastID& human = ids.human;     // a mage lord
    const CNorvastID& heretic = ids.heretic; // a warrior lord, who cast his armour-lowering spell once
    // The row for the warrior's second cast depends on this one cast being in the sample already;
    // without it the answer would be 9.
    ASSERT_EQ(SpellCasts(heretic, kSpellLowerArmor), 1);
    // A player whose lord the lords table lacks: no casting cost for him.
    const CNorPlayer* model = GetPlayer(map, human);
    // Race, fog and buildings are borrowed from the human player, so that the lord is the one
    // thing wrong with the new player and code 10 can come from nothing else.
    CNorPlayerData data;
    data.race = model->GetRaceId();
    data.lord = Id("G000LR00ff");
    data.knownSpells = Id("S001KS00f0");
    data.fog = model->GetFogId();
    data.buildings = model->GetBuildingsId();
    const CNorvastID lordless = Id("S001PL00f0");
    ASSERT_TRUE(map->InsertObject(new CPlayerKnownSpells(data.knownSpells)));
    ASSERT_TRUE(map->InsertObject(new CNorPlayer(lordless, data)));
    // The same data once more, now naming a known-spells id for which no object is inserted. This
    // player must answer 1 even for a free cast, which shows that the object is looked up before
    // the free cast is let through.
    data.knownSpells = Id("S001KS0fff");
    const CNorvastID noKnown = Id("S001PL00f1");
    ASSERT_TRUE(map->InsertObject(new CNorPlayer(noKnown, data)));
    // Both banks are emptied, as some rows below allow the spell bank and would otherwise find
    // money there.
    SetBank(heretic, kNoMoney);
    SetSpellBank(heretic, kNoMoney);
    // The heretic does not know the attack spell, yet gets a cast of it recorded. His row then has
    // three refusals at once (12, 17 and 9), and 12 must win.
    Cast(heretic, kSpellAttack);
    Cast(human, kSpellAttack, 2);
    map->ResetChanges();
    // Read the heretic's attack rows as a pair: the same spell, player and empty banks give 0 when
    // free and 12 when not. The lowering spells then separate 17 from 9, since one has been cast
    // this turn and the other has not.
    SpellExpectRows({
        {"no such spell, even free", 1, CheckSpellCost(map, Id(kSpellNone), human, false, true)},
        {"no such player (an id of another class)", 1,
         CheckSpellCost(map, Id(kSpellAttack), ids.humanStack, false, true)},
        {"no known-spells object", 1, CheckSpellCost(map, Id(kSpellAttack), noKnown, false, true)},
        {"free: unknown, cast once by a warrior, no money", 0,
         CheckSpellCost(map, Id(kSpellAttack), heretic, false, true)},
        {"no casting cost for the lord, spell unknown", 10,
         CheckSpellCost(map, Id(kSpellAttack), lordless, false, false)},
        {"unknown, cast once by a warrior, no money", 12,
         CheckSpellCost(map, Id(kSpellAttack), heretic, false, false)},
        {"a warrior's second cast, no money", 17,
         CheckSpellCost(map, Id(kSpellLowerArmor), heretic, true, false)},
        {"a warrior's first cast, no money", 9,
         CheckSpellCost(map, Id(kSpellLowerMove), heretic, true, false)},
        {"a mage's third cast, no money", 18, CheckSpellCost(map, Id(kSpellAttack), human, false, false)},
        {"a mage's second cast", 0, CheckSpellCost(map, Id(kSpellBoost), human, false, false)},
    });
    ExpectNoChange("the cost checks");
    // The money for the heretic's movement-lowering spell (E0030): BANK alone, or BANK and
    // SPELL_BANK part by part.
    struct Money {
        const char* bank;
        const char* spellBank;
        bool useSpellBank;
        int32_t expected;
    };
    // The cost is E0030 and the other parts are free. Row one has E0029 in the bank and may not
    // touch the spell bank's E0030, so 9. Row three adds 10 and 20 to exactly 30, which is enough.
    // Row four has plenty of other parts but 0 + 29 = 29 of the needed one, so 9: parts do not
    // stand in for each other.
    const Money money[] = {
        {"G0900:R0000:Y0000:E0029:W0000", "G0000:R0000:Y0000:E0030:W0000", false, 9},
        {"G0900:R0000:Y0000:E0029:W0000", "G0000:R0000:Y0000:E0000:W0000", true, 9},
        {"G0000:R0000:Y0000:E0010:W0000", "G0000:R0000:Y0000:E0020:W0000", true, 0},
        {"G0000:R0000:Y0000:E0000:W0000", "G0900:R0900:Y0000:E0029:W0000", true, 9},
        {"G0000:R0000:Y0000:E0030:W0000", "G0000:R0000:Y0000:E0000:W0000", false, 0},
    };
    // ResetChanges comes after the banks are set, because setting them is itself a change that
    // ExpectNoChange would report.
    for (const Money& m : money) {
        SetBank(heretic, m.bank);
        SetSpellBank(heretic, m.spellBank);
        map->ResetChanges();
        EXPECT_EQ(CheckSpellCost(map, Id(kSpellLowerMove), heretic, m.useSpellBank, false), m.expected)
            << m.bank << " + " << m.spellBank << (m.useSpellBank ? " allowed" : " not allowed");
        ExpectNoChange(m.bank);
    }
}

// Leaves the stack `movement` points to move (the visitor's amount is what the stack spends).
void SpellSetMove(INorvastObjectMap* map, const CNorvastID& stack, int32_t movement) {
    // The amount to spend is what the stack has less what it should keep: with 20 points and 18
    // wanted, 2 are spent. The result is read through a new GetStack call instead of `object`, so
    // it does not depend on the visitor changing that same object in place.
    const CNorStack* object = GetStack(map, stack);
    ASSERT_TRUE(VisitorChangeStackMoveAllowance(stack, object->GetMove() - movement, map, kVisitorApply));
    ASSERT_EQ(GetStack(map, stack)->GetMove(), movement);
}

class StrategicSpellImmuneTest : public StrategicSpellTest {
protected:
    // The armoured leader type becomes immune to fire, the attack spell's damage source.
    void Prepare() override {
        // Added to the tables from Prepare, since the scenario and its units are built right after
        // it. The other leader type gets no such row and stays open to the attack spell.
        sample.world.Add("GImmu.dbf",
                         {{"UNIT_ID", kLeaderArmoured}, {"IMMUNITY", "334"}, {"IMMUNECAT", "551"}});
    }
};

// Covers one spell against one stack. Nearly every stack below is built to meet one refusal while
// a later one would hold too, so the table can tell which comes first. Ownership matters
// throughout: the same stack is a fit target for one caster and not for another.
TEST_F(StrategicSpellImmuneTest, OneTargetCodesInTheirOrder) {
    const CNorvastID& human = ids.human;
    const CNorvastID& heretic = ids.heretic;
    const CKyPoint west(10, 30);
    // Two invisible stacks, because the answer depends on the owner: 16 for a hostile spell on
    // one's own, 6 for a stack of somebody else that the caster cannot see.
    const CNorvastID ownInvisible = NewStack(kLeaderWand, human, west);
    Invisible(ownInvisible);
    const CNorvastID enemyInvisible = NewStack(kLeaderWand, heretic, west);
    Invisible(enemyInvisible);
    const CNorvastID leaderless = NewStack(kLeaderWand, heretic, west);
    // Erases the unit object but leaves the stack naming it as leader, so the stack is found while
    // its leader is not. LeaderOf still returns the id afterwards.
    ASSERT_TRUE(map->EraseObject(LeaderOf(leaderless)));
    // Heretic stacks of one wand leader: one whole and rested, one tired, wounded and lowered.
    const CNorvastID fresh = NewStack(kLeaderWand, heretic, west);
    // 18 is where the restore row expects nothing left to restore (5), while the 10 points of
    // `tired` leave room (0).
    SpellSetMove(map, fresh, 18);
    const CNorvastID tired = NewStack(kLeaderWand, heretic, west);
    SpellSetMove(map, tired, 10);
    // The leader goes from 80 to 50 hit points, which makes a heal useful. Together with the
    // movement and the effect, `tired` is the counterpart to `fresh` in four pairs of rows.
    Hurt(LeaderOf(tired), 30);
    // This leader has armour 0, so a second armour lowering could be refused both because he
    // carries the effect (4) and because there is no armour to lower (5). The table expects 4;
    // `fresh`, without the effect, gets 5.
    Effect(tired, kSpellLowerArmor, human, "G000UM0004");
    // An immune heretic stack with armour; a human stack boosted already and one not.
    const CNorvastID immune = NewStack(kLeaderArmoured, heretic, west);
    const CNorvastID boosted = NewStack(kLeaderWand, human, west);
    Effect(boosted, kSpellBoost, human, "G000UM0001");
    const CNorvastID plain = NewStack(kLeaderWand, human, west);
    const CNorvastID illusion = NewStack(kLeaderWand, heretic, west);
    ASSERT_TRUE(VisitorTransformUnit(LeaderOf(illusion), Id(kIllusion), true, map, kVisitorApply));
    ASSERT_TRUE(GetStack(map, illusion)->IsLeaderIllusion(map));
    // With no wounds left, a heal on this stack could answer 5. The table expects 2, so being in a
    // city is checked before whether the heal would do anything.
    HealAll(ids.humanStack);
    // These two premises separate the armour rows: the lowering is useless on `fresh` (5) and
    // useful on `immune` (0), whose immunity to fire has no bearing on it.
    ASSERT_EQ(SumArmor(map, fresh), 0);
    ASSERT_GT(SumArmor(map, immune), 0);
    map->ResetChanges();
    const CNorvastID unit = LeaderOf(plain); // an id of another class
    // The answers come in layers: a missing spell or stack (1), invisibility (16 or 6), a missing
    // leader (1), a target the spell may not have (2), immunity (3), then effects carried (4) or a
    // spell that would do nothing (5). An empty caster id may heal the heretic stack, which shows
    // that without a caster the question of ownership is not raised.
    SpellExpectRows({
        {"no such spell, no stack", 1, CheckSpellOnStack(map, Id(kSpellNone), human, unit)},
        {"a whole-map spell, no stack", 0, CheckSpellOnStack(map, Id(kSpellWholeMap), human, unit)},
        {"no stack (a unit id)", 1, CheckSpellOnStack(map, Id(kSpellAttack), human, unit)},
        {"one's own invisible stack, attacked", 16,
         CheckSpellOnStack(map, Id(kSpellAttack), human, ownInvisible)},
        {"another's invisible stack, healed", 6,
         CheckSpellOnStack(map, Id(kSpellHeal), human, enemyInvisible)},
        {"no leader unit", 1, CheckSpellOnStack(map, Id(kSpellAttack), human, leaderless)},
        {"a fog spell on an enemy stack", 1, CheckSpellOnStack(map, Id(kSpellFog), human, ids.hereticStack)},
        {"an attack on one's own stack in a city", 2,
         CheckSpellOnStack(map, Id(kSpellAttack), human, ids.humanStack)},
        {"a heal on another's unwounded stack", 2, CheckSpellOnStack(map, Id(kSpellHeal), human, fresh)},
        {"no caster: a heal on a wounded stack", 0,
         CheckSpellOnStack(map, Id(kSpellHeal), CNorvastID(), ids.hereticStack)},
        {"a heal on one's own unwounded stack in a city", 2,
         CheckSpellOnStack(map, Id(kSpellHeal), human, ids.humanStack)},
        {"an attack on all-immune units", 3, CheckSpellOnStack(map, Id(kSpellAttack), human, immune)},
        {"an attack on a stack with units not immune", 0,
         CheckSpellOnStack(map, Id(kSpellAttack), human, ids.hereticStack)},
        {"restore movement at the leader's movement", 5,
         CheckSpellOnStack(map, Id(kSpellRestore), heretic, fresh)},
        {"restore movement below it", 0, CheckSpellOnStack(map, Id(kSpellRestore), heretic, tired)},
        {"a heal on one's own unwounded stack", 5, CheckSpellOnStack(map, Id(kSpellHeal), heretic, fresh)},
        {"a heal on one's own wounded stack", 0, CheckSpellOnStack(map, Id(kSpellHeal), heretic, tired)},
        {"invisibility on a stack led by an illusion", 2,
         CheckSpellOnStack(map, Id("G000SS000d"), heretic, illusion)},
        {"invisibility on a visible stack", 0, CheckSpellOnStack(map, Id("G000SS000d"), heretic, fresh)},
        {"a boost the leader carries", 4, CheckSpellOnStack(map, Id(kSpellBoost), human, boosted)},
        {"a boost", 0, CheckSpellOnStack(map, Id(kSpellBoost), human, plain)},
        {"an armour lowering the armourless leader carries", 4,
         CheckSpellOnStack(map, Id(kSpellLowerArmor), human, tired)},
        {"an armour lowering on a stack without armour", 5,
         CheckSpellOnStack(map, Id(kSpellLowerArmor), human, fresh)},
        {"an armour lowering on armour", 0, CheckSpellOnStack(map, Id(kSpellLowerArmor), human, immune)},
        {"a movement lowering on a stack without armour", 0,
         CheckSpellOnStack(map, Id(kSpellLowerMove), human, fresh)},
    });
    ExpectNoChange("the target checks");
    // Allied, the two players may not use hostile spells on each other.
    ASSERT_TRUE(VisitorDiploAlliance(human, heretic, true, 3, false, map, kVisitorApply));
    map->ResetChanges();
    // The alliance puts 15 ahead of codes seen above: the city stack would give 2 and the effect
    // carried 4. It makes the ally no friend for helpful spells, though: `tired` is wounded, yet
    // the heal is still refused with 2, as on any stack that is not the caster's own.
    SpellExpectRows({
        {"an attack on an ally's stack in a city", 15,
         CheckSpellOnStack(map, Id(kSpellAttack), heretic, ids.humanStack)},
        {"a lowering the ally's leader carries", 15,
         CheckSpellOnStack(map, Id(kSpellLowerArmor), human, tired)},
        {"a heal on an ally's stack", 2, CheckSpellOnStack(map, Id(kSpellHeal), human, tired)},
    });
    ExpectNoChange("the target checks");
}

TEST_F(StrategicSpellTest, SumsOverTheLivingUnits) {
    // The heretic stack: 90 of 112, 180 of 180, 105 of 105 hit points.
    EXPECT_EQ(SumMissingHitPoints(map, ids.hereticStack), 22);
    // An armoured leader (armour 10) with a soldier: a dead unit lacks nothing and has no armour.
    const CNorvastID stack = NewStack(kLeaderArmoured, ids.heretic, CKyPoint(10, 30));
    const CNorvastID armoured = LeaderOf(stack);
    EXPECT_EQ(SumArmor(map, stack), 10);
    // The id the next unit will take, noted before the unit exists; the HasUnit assertion further
    // down confirms that the soldier did get it.
    const CNorvastID soldier = map->GetNextId(kIdTypeUnit);
    bool added = false;
    // The leader already holds one of the six places, and which one is not assumed. The loop
    // offers the places in turn and stops at the first the visitor accepts.
    for (int32_t place = 0; place < 6 && !added; ++place)
        added = VisitorAddUnitToGroup(Id(kSoldier), stack, place, 1, false, map, kVisitorApply);
    ASSERT_TRUE(added);
    ASSERT_TRUE(GetStack(map, stack)->GetGroup().HasUnit(soldier));
    // Taken from the rule and not written as a number, so the test does not depend on how much
    // armour the soldier type has. Only the drop of 10 when the leader dies is fixed.
    const int32_t bothArmour = SumArmor(map, stack);
    Hurt(soldier, 5);
    EXPECT_EQ(SumMissingHitPoints(map, stack), 5);
    // Killing the leader takes all his hit points, yet the sum stays at the soldier's 5. Counting
    // a dead unit would add the leader's full hit points here.
    Hurt(armoured, 100000);
    ASSERT_FALSE(GetUnit(map, armoured)->IsAlive());
    EXPECT_EQ(SumMissingHitPoints(map, stack), 5);
    EXPECT_EQ(SumArmor(map, stack), bothArmour - 10);
    // A unit of the group missing from the map: nothing is summed through it.
    ASSERT_TRUE(map->EraseObject(soldier));
    // The group still lists the soldier's id, but no unit is found under it: the 5 points he
    // lacked disappear from the sum and the lookup must not fail.
    EXPECT_EQ(SumMissingHitPoints(map, stack), 0);
    // An empty id, a player and a unit: none is a stack, and the sums answer 0 for them instead of
    // failing.
    for (const CNorvastID& id : {CNorvastID(), ids.human, LeaderOf(ids.hereticStack)}) {
        EXPECT_EQ(SumMissingHitPoints(map, id), 0) << NobleIdText(id);
        EXPECT_EQ(SumArmor(map, id), 0) << NobleIdText(id);
    }
}

// Follows spells from a target cell to the stacks they reach. For an area spell one acceptable
// stack is enough, and a refusal comes out only when none of them will do.
TEST_F(StrategicSpellTest, TargetCodesOverCellsAndAreas) {
    const CNorvastID& human = ids.human;
    // No stack may be in reach around the capital, or the 2 in the table could come from that
    // stack instead of from the city's cell.
    const CKyPoint capital(2, 12);
    ASSERT_TRUE(Reached(capital, 5).empty());
    // Three human stacks around each of two cells; one of the second three is wounded.
    const CKyPoint whole(24, 8), wounded(24, 40);
    std::vector<CNorvastID> near;
    for (int i = 0; i < 3; ++i)
        near.push_back(NewStack(kLeaderWand, human, whole));
    for (int i = 0; i < 3; ++i)
        near.push_back(NewStack(kLeaderWand, human, wounded));
    // Indexes 0 to 2 stand around `whole` and 3 to 5 around `wounded`, so near[4] is the second
    // stack of the second group. The leader is left with 60 of 80 hit points.
    Hurt(LeaderOf(near[4]), 20);
    // The vectors are compared in order, so these also expect the stacks in the order they were
    // created. They make sure that an area of 5 reaches exactly the intended three.
    ASSERT_EQ(Reached(whole, 5), std::vector<CNorvastID>(near.begin(), near.begin() + 3));
    ASSERT_EQ(Reached(wounded, 5), std::vector<CNorvastID>(near.begin() + 3, near.end()));
    // FreeCell only returns a cell a stack may stand on, which the summon row needs for its 0; the
    // attack row needs the same cell to hold nobody and so answer 6.
    const CKyPoint empty = FreeCell(CKyPoint(30, 40));
    ASSERT_TRUE(Reached(empty, 1).empty());
    const CKyPoint enemy = At(ids.hereticStack);
    map->ResetChanges();
    // Compared after the table as a second proof beside the change lists: those show what was
    // recorded as changed, this shows that the scenario's state is the same.
    const noblefix::NobleSnapshot before = sample.Snapshot();
    // In the wounded group two stacks would answer 5 and one 0, and the area heal answers 0; with
    // no wound among the three it answers 5. The area attack on `whole` turns on the caster alone:
    // 2 for the human who owns the stacks, 0 for the heretic.
    SpellExpectRows({
        {"no such spell, off the map", 1, CheckSpellTargets(map, Id(kSpellNone), human, kSpellOffMap)},
        {"an area heal off the map", 1, CheckSpellTargets(map, Id(kSpellAreaHeal), human, CKyPoint(-1, 3))},
        {"an area heal on a city's cell, no stack on the map around", 2,
         CheckSpellTargets(map, Id(kSpellAreaHeal), human, capital)},
        {"a fog spell on a city's cell", 0, CheckSpellTargets(map, Id(kSpellFog), human, capital)},
        {"an unfog spell on a city's cell", 0, CheckSpellTargets(map, Id(kSpellUnfog), human, capital)},
        {"a summon on a free cell", 0, CheckSpellTargets(map, Id(kSpellSummon), human, empty)},
        {"a summon on a stack", 2, CheckSpellTargets(map, Id(kSpellSummon), human, enemy)},
        {"an attack on an empty cell", 6, CheckSpellTargets(map, Id(kSpellAttack), human, empty)},
        {"an area heal over nobody", 6, CheckSpellTargets(map, Id(kSpellAreaHeal), human, empty)},
        {"a heal on an enemy", 2, CheckSpellTargets(map, Id(kSpellHeal), human, enemy)},
        {"an attack on an enemy", 0, CheckSpellTargets(map, Id(kSpellAttack), human, enemy)},
        {"an area heal over three unwounded stacks", 5,
         CheckSpellTargets(map, Id(kSpellAreaHeal), human, whole)},
        {"an area heal over three stacks, one wounded", 0,
         CheckSpellTargets(map, Id(kSpellAreaHeal), human, wounded)},
        {"an area attack over one's own stacks", 2,
         CheckSpellTargets(map, Id(kSpellAreaAttack), human, whole)},
        {"an area attack over another's stacks", 0,
         CheckSpellTargets(map, Id(kSpellAreaAttack), ids.heretic, whole)},
        {"an attack on the whole map", 0, CheckSpellTargets(map, Id(kSpellWholeMap), human, empty)},
    });
    EXPECT_TRUE(sample.Snapshot() == before) << "the target checks";
    ExpectNoChange("the target checks");
}

TEST_F(StrategicSpellTest, CastCodesTakeFogThenCostThenTargets) {
    const CNorvastID& human = ids.human;
    // Enough of everything for the spells cast here, so no row can be refused for money and 8, 12
    // and 6 stand out clearly.
    SetBank(human, "G0450:R0100:Y0100:E0100:W0100");
    const CKyPoint enemy = At(ids.hereticStack);
    const CKyPoint seenEmpty = FreeCell(CKyPoint(30, 40));
    // The seen cells have to be uncovered for the human; otherwise fog would answer 8 first and
    // the later codes would not be reached.
    See(human, enemy);
    See(human, seenEmpty);
    const CKyPoint hidden = At(ids.neutralStack);
    ASSERT_TRUE(GetFogAt(map, human, hidden));
    map->ResetChanges();
    const noblefix::NobleSnapshot before = sample.Snapshot();
    // The rows remove one obstacle at a time. The area attack is unknown to the human: on a hidden
    // cell fog wins (8), on a seen cell the cost check does (12), and when free the empty cell
    // remains (6). A neutral player or an empty id gets 0 before any of this, even for a spell
    // that does not exist.
    SpellExpectRows({
        {"a neutral player: no such spell, off the map", 0,
         CheckCastSpell(map, Id(kSpellNone), ids.neutral, kSpellOffMap, false, false, false)},
        {"no caster: no such spell, off the map", 0,
         CheckCastSpell(map, Id(kSpellNone), CNorvastID(), kSpellOffMap, false, false, false)},
        {"no such player (a stack id)", 1,
         CheckCastSpell(map, Id(kSpellAttack), ids.humanStack, CKyPoint(3, 3), false, true, false)},
        {"a hidden cell, an unknown spell", 8,
         CheckCastSpell(map, Id(kSpellAreaAttack), human, hidden, false, false, false)},
        {"a seen empty cell, an unknown spell", 12,
         CheckCastSpell(map, Id(kSpellAreaAttack), human, seenEmpty, false, false, false)},
        {"a seen empty cell, free", 6,
         CheckCastSpell(map, Id(kSpellAreaAttack), human, seenEmpty, false, true, false)},
        {"a seen empty cell, a known spell", 6,
         CheckCastSpell(map, Id(kSpellAttack), human, seenEmpty, false, false, false)},
        {"an attack on the seen enemy", 0,
         CheckCastSpell(map, Id(kSpellAttack), human, enemy, false, false, true)},
    });
    EXPECT_TRUE(sample.Snapshot() == before) << "the cast checks";
    ExpectNoChange("the cast checks");
}

TEST_F(StrategicSpellTest, CastsArePaidAndCountedPerTurn) {
    const CNorvastID& human = ids.human;
    const CNorvastID& heretic = ids.heretic;
    SetBank(human, "G0450:R0100:Y0100:E0100:W0100");
    const CKyPoint enemy = At(ids.hereticStack);
    See(human, enemy);
    // A mage lord casts twice; the third try answers 18 and changes nothing.
    kytest::ExpectAllOrNothing(*map, [&](INorvastObjectMap* m) {
        // Uses the map the helper passes in and not the fixture's `map`, so the action works on
        // whichever scenario it is run against.
        return ApplyCastSpell(m, human, Id(kSpellAttack), enemy, false, false);
    });
    // The counts that follow start from zero: the helper's own runs must leave no cast or payment
    // behind, or the second of these two casts would already be refused. At R0020 each, the bank
    // goes from R0100 to R0060.
    EXPECT_TRUE(ApplyCastSpell(map, human, Id(kSpellAttack), enemy, false, false));
    EXPECT_TRUE(ApplyCastSpell(map, human, Id(kSpellAttack), enemy, false, false));
    EXPECT_EQ(Bank(human), CCurrency("G0450:R0060:Y0100:E0100:W0100"));
    EXPECT_EQ(SpellCasts(human, kSpellAttack), 2);
    // The spell is known, the cell seen and R0060 left, so the number of casts is the only
    // obstacle. The check and the apply call must agree, and the refused apply must take no money.
    EXPECT_EQ(CheckCastSpell(map, Id(kSpellAttack), human, enemy, false, false, false), 18);
    EXPECT_FALSE(ApplyCastSpell(map, human, Id(kSpellAttack), enemy, false, false));
    EXPECT_EQ(Bank(human), CCurrency("G0450:R0060:Y0100:E0100:W0100"));
    EXPECT_EQ(SpellCasts(human, kSpellAttack), 2);
    // A free cast neither pays nor counts.
    EXPECT_TRUE(ApplyCastSpell(map, human, Id(kSpellAttack), enemy, false, true));
    EXPECT_EQ(Bank(human), CCurrency("G0450:R0060:Y0100:E0100:W0100"));
    EXPECT_EQ(SpellCasts(human, kSpellAttack), 2);
    // A warrior lord casts once: the second try answers 17.
    const CNorvastID target = NewStack(kLeaderWand, human, CKyPoint(10, 30));
    // The heretic needs a seen cell with a stack that is not his own, in the open and not in a
    // city; hence the new human stack instead of the sample's.
    See(heretic, At(target));
    SetBank(heretic, "G0000:R0000:Y0000:E0100:W0000");
    // His earlier cast in the sample was of another spell, and casts are counted per spell, so
    // this is his first of this one. It costs E0030, taking E0100 to E0070.
    EXPECT_TRUE(ApplyCastSpell(map, heretic, Id(kSpellLowerMove), At(target), false, false));
    EXPECT_EQ(Bank(heretic), CCurrency("G0000:R0000:Y0000:E0070:W0000"));
    EXPECT_EQ(CheckCastSpell(map, Id(kSpellLowerMove), heretic, At(target), false, false, false), 17);
    EXPECT_FALSE(ApplyCastSpell(map, heretic, Id(kSpellLowerMove), At(target), false, false));
    EXPECT_EQ(Bank(heretic), CCurrency("G0000:R0000:Y0000:E0070:W0000"));
    // A neutral player casts without paying or counting.
    EXPECT_TRUE(ApplyCastSpell(map, ids.neutral, Id(kSpellAttack), enemy, false, false));
    EXPECT_EQ(SpellCasts(ids.neutral, kSpellAttack), 0);
    // A refused cast changes nothing.
    map->ResetChanges();
    // Three different refusals: a heal on somebody else's stack, a spell that does not exist and a
    // caster id that is no player. ResetChanges above drops the changes of the successful casts,
    // so only these three are judged.
    EXPECT_FALSE(ApplyCastSpell(map, human, Id(kSpellHeal), enemy, false, false));
    EXPECT_FALSE(ApplyCastSpell(map, human, Id(kSpellNone), enemy, false, false));
    EXPECT_FALSE(ApplyCastSpell(map, ids.humanStack, Id(kSpellAttack), enemy, false, false));
    ExpectNoChange("refused casts");
}

class StrategicSpellPayTest : public StrategicSpellTest {
public:
    // The attack spell costs R0050.
    void Prepare() override {
        // Raised so that the cost can be split: with R0030 in one bank and R0040 in the other,
        // neither is enough alone but both together are.
        sample.world.Set("GSpells.dbf", "SPELL_ID", kSpellAttack, "CASTING_C",
                         "G0000:R0050:Y0000:E0000:W0000");
    }
};

TEST_F(StrategicSpellPayTest, TheSpellBankPaysOnlyWhatTheBankLacks) {
    const CNorvastID& human = ids.human;
    struct Payment {
        const char* bank;
        const char* spellBank;
        bool useSpellBank;
        bool paid;
        const char* bankAfter;
        const char* spellBankAfter;
    };
    // The cost is R0050. In the first row the bank gives its 30 and the spell bank the missing 20,
    // leaving 0 and 20. In the second the bank's 60 covers it, so the spell bank stays whole
    // although it was allowed. In the last row 30 + 19 = 49 falls one short, and the spell bank's
    // gold does not help.
    const Payment payments[] = {
        // The bank's gold and the spell bank's other mana stay.
        {"G0100:R0030:Y0000:E0000:W0000", "G0000:R0040:Y0000:E0000:W0010", true, true,
         "G0100:R0000:Y0000:E0000:W0000", "G0000:R0020:Y0000:E0000:W0010"},
        {"G0100:R0060:Y0005:E0000:W0000", "G0000:R0040:Y0000:E0000:W0010", true, true,
         "G0100:R0010:Y0005:E0000:W0000", "G0000:R0040:Y0000:E0000:W0010"},
        {"G0100:R0060:Y0005:E0000:W0000", "G0000:R0000:Y0000:E0000:W0000", false, true,
         "G0100:R0010:Y0005:E0000:W0000", "G0000:R0000:Y0000:E0000:W0000"},
        // What neither can pay is refused, changing nothing.
        {"G0100:R0030:Y0000:E0000:W0000", "G0000:R0040:Y0000:E0000:W0010", false, false,
         "G0100:R0030:Y0000:E0000:W0000", "G0000:R0040:Y0000:E0000:W0010"},
        {"G0100:R0030:Y0000:E0000:W0000", "G0900:R0019:Y0000:E0000:W0010", true, false,
         "G0100:R0030:Y0000:E0000:W0000", "G0900:R0019:Y0000:E0000:W0010"},
    };
    // Both banks are set anew for each row, so a payment does not carry over into the next one.
    // The balances are checked after refusals too, where they must equal the starting amounts.
    for (const Payment& p : payments) {
        SetBank(human, p.bank);
        SetSpellBank(human, p.spellBank);
        EXPECT_EQ(PaySpellCost(map, human, Id(kSpellAttack), p.useSpellBank), p.paid) << p.bank;
        EXPECT_EQ(Bank(human), CCurrency(p.bankAfter)) << p.bank;
        EXPECT_EQ(SpellBank(human), CCurrency(p.spellBankAfter)) << p.bank;
    }
    // An unknown spell or an id that is no player is refused by the payment itself, without a
    // check having to run before it.
    EXPECT_FALSE(PaySpellCost(map, human, Id(kSpellNone), true));
    EXPECT_FALSE(PaySpellCost(map, ids.humanStack, Id(kSpellAttack), true));
}

TEST_F(StrategicSpellPayTest, ACastThroughTheSpellBankKeepsTheGold) {
    const CNorvastID& human = ids.human;
    SetBank(human, "G0100:R0030:Y0000:E0000:W0000");
    SetSpellBank(human, "G0000:R0040:Y0000:E0000:W0000");
    const CKyPoint enemy = At(ids.hereticStack);
    See(human, enemy);
    // The same cast judged without the spell bank is 20 short and answers 9. That shows the
    // success on the next line comes from allowing the spell bank.
    EXPECT_EQ(CheckCastSpell(map, Id(kSpellAttack), human, enemy, false, false, false), 9);
    EXPECT_TRUE(ApplyCastSpell(map, human, Id(kSpellAttack), enemy, true, false));
    EXPECT_EQ(Bank(human), CCurrency("G0100:R0000:Y0000:E0000:W0000"));
    EXPECT_EQ(SpellBank(human), CCurrency("G0000:R0020:Y0000:E0000:W0000"));
    // Paying from two banks still counts as a single cast.
    EXPECT_EQ(SpellCasts(human, kSpellAttack), 1);
}

// Unlike for spells, money is checked before the uses of the turn: a used wand with an empty bank
// answers 9 here, while CheckSpellCost answers 17 for a second cast without money.
TEST_F(StrategicSpellTest, WandCasterCodesInTheirOrder) {
    const CNorvastID& heretic = ids.heretic; // a warrior lord
    const CNorvastID& human = ids.human;     // a mage lord
    const CKyPoint west(10, 30);
    const CNorvastID dead = NewStack(kLeaderArmoured, heretic, west);
    // The armour and the wand are handed over while the leader lives. The armour row then shows
    // that an item without a spell answers 1 ahead of the 14 for the leader.
    const CNorvastID armour = Give(dead, kItemArmour);
    const CNorvastID deadWand = Give(dead, kItemWand);
    Hurt(LeaderOf(dead), 100000);
    const CNorvastID unable = NewStack(kLeaderArmoured, heretic, west);
    const CNorvastID unableWand = Give(unable, kItemWand);
    // This leader is turned into a soldier after getting the wand, so the stack has a living
    // leader of a type that cannot lead. The answer is 1, not the 14 of a proper leader who lacks
    // the ability.
    const CNorvastID changed = NewStack(kLeaderArmoured, heretic, west);
    const CNorvastID changedWand = Give(changed, kItemWand);
    ASSERT_TRUE(VisitorTransformUnit(LeaderOf(changed), Id(kSoldier), true, map, kVisitorApply));
    const CNorvastID able = NewStack(kLeaderWand, heretic, west);
    // Its one recorded use exhausts a warrior lord's turn for this item. With no money the check
    // answers 9, and 17 only once the bank has been filled.
    const CNorvastID usedWand = Give(able, kItemWand);
    ASSERT_TRUE(VisitorAddWandCast(heretic, usedWand, 4, map, kVisitorApply));
    const CNorvastID neutralWand = Give(ids.neutralStack, kItemWand);
    const CNorvastID mage = NewStack(kLeaderWand, human, west);
    // Two wands of one type in the same stack: uses are counted per item and not per type, so one
    // can be spent for the turn while the other still works.
    const CNorvastID twiceUsed = Give(mage, kItemWand);
    const CNorvastID onceUsed = Give(mage, kItemWand);
    // The repeated entry is intended: it records two uses of the first wand and one of the second.
    for (const CNorvastID& wand : {twiceUsed, twiceUsed, onceUsed})
        ASSERT_TRUE(VisitorAddWandCast(human, wand, 4, map, kVisitorApply));
    SetBank(heretic, kNoMoney);
    // Enough for ten uses at Y0010, so the mage's rows are decided by the uses alone: 18 after
    // two, 0 after one.
    SetBank(human, "G0000:R0000:Y0100:E0000:W0000");
    map->ResetChanges();
    SpellExpectRows({
        {"no spell item (armour), the leader dead", 1, CheckWandScrollCaster(map, armour, dead)},
        {"no stack (an item id)", 1, CheckWandScrollCaster(map, deadWand, deadWand)},
        {"a neutral owner, a leader without the ability", 1,
         CheckWandScrollCaster(map, neutralWand, ids.neutralStack)},
        {"a dead leader without the ability, no money", 14, CheckWandScrollCaster(map, deadWand, dead)},
        {"a leader turned into a soldier, no money", 1, CheckWandScrollCaster(map, changedWand, changed)},
        {"a living leader without the ability, no money", 14, CheckWandScrollCaster(map, unableWand, unable)},
        {"no money, a warrior's wand used once", 9, CheckWandScrollCaster(map, usedWand, able)},
        {"a mage's wand used twice", 18, CheckWandScrollCaster(map, twiceUsed, mage)},
        {"a mage's wand used once", 0, CheckWandScrollCaster(map, onceUsed, mage)},
    });
    // Exactly the price of one use. Money no longer stands in the way, so the used wand now shows
    // its 17, and a new one passes, which also shows that an exact amount is enough.
    SetBank(heretic, "G0000:R0000:Y0010:E0000:W0000");
    map->ResetChanges();
    // The new wand is created while the table is being built, after the row above it has been
    // evaluated. Being a new item, it has no uses recorded.
    SpellExpectRows({
        {"a warrior's wand used once", 17, CheckWandScrollCaster(map, usedWand, able)},
        {"a warrior's new wand", 0, CheckWandScrollCaster(map, Give(able, kItemWand), able)},
    });
}

// Joins the three checks as for spells, but needs a real player: a neutral owner answers 1 here,
// where CheckCastSpell lets a neutral caster pass.
TEST_F(StrategicSpellTest, WandCastCodesTakeFogThenCasterThenTargets) {
    const CNorvastID& heretic = ids.heretic;
    const CKyPoint west(10, 30);
    const CNorvastID unable = NewStack(kLeaderArmoured, heretic, west);
    const CNorvastID unableWand = Give(unable, kItemWand);
    const CNorvastID able = NewStack(kLeaderWand, heretic, west);
    const CNorvastID scroll = Give(able, kItemScroll);
    const CNorvastID armour = Give(able, kItemArmour);
    const CNorvastID neutralWand = Give(ids.neutralStack, kItemWand);
    const CNorvastID target = NewStack(kLeaderWand, ids.human, west);
    const CKyPoint seenEmpty = FreeCell(CKyPoint(30, 40));
    // The heretic needs both cells uncovered for the attack scroll. The empty cell serves a second
    // purpose: being seen, it is the wrong place to preview an unfog wand.
    See(heretic, seenEmpty);
    See(heretic, At(target));
    const CKyPoint hidden = At(ids.humanStack);
    // This cell must stay hidden, for only there does the unfog preview get past the fog check and
    // reach the leader's missing ability.
    ASSERT_TRUE(GetFogAt(map, heretic, hidden));
    map->ResetChanges();
    // The two rows of the unfog wand differ only in the cell. The leader cannot use wands in
    // either, so 8 on the seen cell proves that fog is checked before the caster, and 14 on the
    // hidden one shows what comes next.
    SpellExpectRows({
        {"no spell item", 1, CheckCastWandScroll(map, armour, able, seenEmpty, false)},
        {"no player (a neutral owner)", 1,
         CheckCastWandScroll(map, neutralWand, ids.neutralStack, seenEmpty, false)},
        {"an unfog wand previewed on a seen cell, a leader without the ability", 8,
         CheckCastWandScroll(map, unableWand, unable, seenEmpty, false)},
        {"an unfog wand previewed on a hidden cell, a leader without the ability", 14,
         CheckCastWandScroll(map, unableWand, unable, hidden, false)},
        {"an attack scroll on a seen empty cell", 6, CheckCastWandScroll(map, scroll, able, seenEmpty, true)},
        {"an attack scroll on a seen enemy", 0, CheckCastWandScroll(map, scroll, able, At(target), true)},
    });
    ExpectNoChange("the wand checks");
}

TEST_F(StrategicSpellTest, WandsAndScrollsArePaidRecordedAndUsedUp) {
    const CNorvastID& heretic = ids.heretic;
    const CKyPoint west(10, 30);
    const CNorvastID able = NewStack(kLeaderWand, heretic, west);
    // Of the same type and owner as `able` but without items, so that as a holder only the missing
    // item can be held against it.
    const CNorvastID other = NewStack(kLeaderWand, heretic, west);
    const CNorvastID wand = Give(able, kItemWand);
    const CNorvastID scroll = Give(able, kItemScroll);
    const CNorvastID target = NewStack(kLeaderWand, ids.human, west);
    // An unfog spell is applied on a cell the caster sees.
    const CKyPoint hidden = At(target);
    See(heretic, At(target));
    SetBank(heretic, "G0000:R0000:Y0100:E0000:W0000");
    // Looks up the count by player and item id. The item itself is not needed, so it also works
    // once the scroll is gone.
    auto wandCasts = [&](const CNorvastID& item) { return GetSpellCast(map)->CountWandCasts(heretic, item); };
    // A holder that does not list the item: refused before anything is paid or recorded.
    map->ResetChanges();
    // The arguments after the map are the player, the stack that casts, the holder of the item,
    // the item and the cell. Caster and holder are separate, and the caster having the item does
    // not help: `able` carries both items, yet a holder without them, or an empty id, is refused.
    EXPECT_FALSE(ApplyCastWandScroll(map, heretic, able, other, wand, hidden));
    EXPECT_FALSE(ApplyCastWandScroll(map, heretic, able, ids.hereticStack, scroll, At(target)));
    EXPECT_FALSE(ApplyCastWandScroll(map, heretic, able, CNorvastID(), wand, hidden));
    ExpectNoChange("a holder without the item");
    // The wand: Y0010 a use, recorded, kept.
    kytest::ExpectAllOrNothing(*map, [&](INorvastObjectMap* m) {
        return ApplyCastWandScroll(m, heretic, able, able, wand, hidden);
    });
    // Y0100 less Y0010 leaves Y0090. That the use is counted as 1 afterwards also shows that the
    // helper's runs above left nothing recorded.
    EXPECT_TRUE(ApplyCastWandScroll(map, heretic, able, able, wand, hidden));
    EXPECT_EQ(Bank(heretic), CCurrency("G0000:R0000:Y0090:E0000:W0000"));
    EXPECT_EQ(wandCasts(wand), 1);
    EXPECT_NE(GetItem(map, wand), nullptr);
    // Refused for the number of uses, as Y0090 would pay for nine more.
    EXPECT_FALSE(ApplyCastWandScroll(map, heretic, able, able, wand, hidden)); // a warrior's second use
    EXPECT_EQ(Bank(heretic), CCurrency("G0000:R0000:Y0090:E0000:W0000"));
    // The scroll: free, recorded, gone.
    kytest::ExpectAllOrNothing(*map, [&](INorvastObjectMap* m) {
        return ApplyCastWandScroll(m, heretic, able, able, scroll, At(target));
    });
    // The warrior has used his wand this turn, but the scroll is another item with its own count,
    // so its first use is allowed.
    EXPECT_TRUE(ApplyCastWandScroll(map, heretic, able, able, scroll, At(target)));
    EXPECT_EQ(Bank(heretic), CCurrency("G0000:R0000:Y0090:E0000:W0000"));
    EXPECT_EQ(wandCasts(scroll), 1);
    // The item must be gone both from the scenario and from the stack's inventory; one without the
    // other would leave an orphan or a dangling id.
    EXPECT_EQ(GetItem(map, scroll), nullptr);
    EXPECT_FALSE(GetStack(map, able)->GetInventory().FindItem(scroll) >= 0);
}

TEST_F(StrategicSpellTest, KnownSpellAndLevelCodes) {
    // GetKnownSpellCode has no zero answer: 11 means known and 12 not known, also for a missing
    // spell or player. For levels, the lord's limit (10) is checked before the scenario's (19), as
    // level 5 is too high for the warrior on both counts.
    SpellExpectRows({
        {"known", 11, GetKnownSpellCode(map, Id(kSpellAttack), ids.human)},
        {"not known", 12, GetKnownSpellCode(map, Id(kSpellAttack), ids.heretic)},
        {"no such spell", 12, GetKnownSpellCode(map, Id(kSpellNone), ids.human)},
        {"no such player", 12, GetKnownSpellCode(map, Id(kSpellAttack), ids.humanStack)},
        {"level 5 for a warrior, above MAX_SPELL 4", 10, CheckSpellLevel(map, ids.heretic, 5)},
        {"level 5 for a mage, above MAX_SPELL 4", 19, CheckSpellLevel(map, ids.human, 5)},
        {"level 4 for a warrior", 0, CheckSpellLevel(map, ids.heretic, 4)},
        {"level 5 for no player", 10, CheckSpellLevel(map, ids.humanStack, 5)},
    });
    // MAX_SPELL 2.
    CScenarioInfoData data = GetScenarioInfo(map)->GetData();
    // The data is a copy, so changing it does not touch the scenario until a new info object with
    // the same id replaces the old one.
    data.maxSpell = 2;
    ASSERT_TRUE(map->ReplaceObject(
        refcount_ptr<INorScenarioObject>(new CScenarioInfo(GetScenarioInfo(map)->GetId(), data))));
    // The limit itself is still allowed: level 2 passes under a limit of 2 and level 3 does not.
    SpellExpectRows({
        {"level 3 under MAX_SPELL 2", 19, CheckSpellLevel(map, ids.human, 3)},
        {"level 2 under MAX_SPELL 2", 0, CheckSpellLevel(map, ids.heretic, 2)},
    });
    // Not simply a matter of area: the unfog spell counts as aimed at the map while the fog spell
    // and the area heal, which have areas too, do not. An id without a spell answers false.
    EXPECT_TRUE(IsMapTargetSpell(Id(kSpellWholeMap)));
    EXPECT_TRUE(IsMapTargetSpell(Id(kSpellSummon)));
    EXPECT_TRUE(IsMapTargetSpell(Id(kSpellUnfog)));
    EXPECT_FALSE(IsMapTargetSpell(Id(kSpellFog)));
    EXPECT_FALSE(IsMapTargetSpell(Id(kSpellAreaHeal)));
    EXPECT_FALSE(IsMapTargetSpell(Id(kSpellNone)));
}

TEST_F(StrategicSpellTest, ResearchCodesInTheirOrder) {
    const CNorvastID& human = ids.human;     // a mage lord with a magic building
    const CNorvastID& heretic = ids.heretic; // a warrior lord
    constexpr const char kOnList[] = "G000SS0006";
    constexpr const char kOffList[] = "G000SS000d"; // not on the mage's research list
    // Only the human gets the building. The heretic must lack it, as his row with a known spell is
    // what places 20 before 11.
    MagicBuilding(human);
    ASSERT_FALSE(HasMagicBuilding(map, heretic));
    SetBank(human, kNoMoney);
    map->ResetChanges();
    // The last argument says whether the cost counts: the same spell answers 9 with it and 0
    // without it on an empty bank. The rows give the order 1 for no spell, 10 for the lord's
    // level, 20 for the building, 11 for a known spell, 1 for a spell off the list and 9 for
    // money.
    SpellExpectRows({
        {"no such spell", 1, CheckSpellResearch(map, human, Id(kSpellNone), true)},
        {"level 5 for a warrior without a magic building", 10,
         CheckSpellResearch(map, heretic, Id(kSpellWholeMap), true)},
        {"no magic building, a known spell", 20,
         CheckSpellResearch(map, heretic, Id(kSpellLowerArmor), true)},
        {"known, no money", 11, CheckSpellResearch(map, human, Id(kSpellAttack), true)},
        {"not on the list, no money, with the cost", 1, CheckSpellResearch(map, human, Id(kOffList), true)},
        {"no money, with the cost", 9, CheckSpellResearch(map, human, Id(kOnList), true)},
        {"no money, without the cost", 0, CheckSpellResearch(map, human, Id(kOnList), false)},
        {"no such player", 10, CheckSpellResearch(map, ids.humanStack, Id(kSpellWholeMap), false)},
    });
    ExpectNoChange("the research checks");
    // Researched this turn.
    ASSERT_TRUE(VisitorPlayerAddKnownSpell(human, Id(kSpellSummon), 3, map, kVisitorApply));
    // The spell above was learnt with turn 3, the current one, and that alone marks the turn's
    // research as done; no research rule was called for it.
    map->ResetChanges();
    // The human's bank is still empty, so 21 in the second row is shown to come before 9, and 11
    // in the first before 21.
    SpellExpectRows({
        {"known and researched this turn", 11, CheckSpellResearch(map, human, Id(kSpellAttack), true)},
        {"researched this turn, no money", 21, CheckSpellResearch(map, human, Id(kOnList), true)},
    });
    ExpectNoChange("the research checks");
}

TEST_F(StrategicSpellTest, OneResearchATurn) {
    const CNorvastID& human = ids.human;
    constexpr const char kFirst[] = "G000SS0006";
    constexpr const char kSecond[] = "G000SS000c";
    SetBank(human, "G0900:R0100:Y0100:E0100:W0100");
    MagicBuilding(human);
    // The cost is asked from the rule and not written down, so the test checks that exactly this
    // amount leaves the bank, whatever the tables say.
    CCurrency cost;
    ASSERT_TRUE(GetSpellResearchCost(cost, map, human, Id(kFirst)));
    CCurrency expected("G0900:R0100:Y0100:E0100:W0100");
    expected -= cost;
    kytest::ExpectAllOrNothing(
        *map, [&](INorvastObjectMap* m) { return ApplySpellResearch(m, human, Id(kFirst), false); });
    // The last argument here means a free research, the opposite sense of the one in
    // CheckSpellResearch, where true makes the cost count.
    EXPECT_TRUE(ApplySpellResearch(map, human, Id(kFirst), false));
    EXPECT_EQ(Bank(human), expected);
    EXPECT_EQ(GetKnownSpellCode(map, Id(kFirst), human), 11);
    // The turn of the research is kept with the player; the 21 for another spell on the next line
    // rests on it.
    EXPECT_EQ(GetPlayer(map, human)->GetResearchTurn().Get(), 3);
    EXPECT_EQ(CheckSpellResearch(map, human, Id(kSecond), true), 21);
    EXPECT_EQ(CheckSpellResearch(map, human, Id(kFirst), true), 11);
    // Being free lifts only the cost and not the limit of one research a turn.
    EXPECT_FALSE(ApplySpellResearch(map, human, Id(kSecond), true));
    EXPECT_EQ(GetKnownSpellCode(map, Id(kSecond), human), 12);
    // The next turn: a free research costs nothing.
    ASSERT_TRUE(VisitorInfoCurrentTurn(4, map, kVisitorApply));
    // Turn 4 differs from the recorded 3, so research is open again. The bank must still equal
    // `expected`, which was last reduced by the first spell.
    EXPECT_TRUE(ApplySpellResearch(map, human, Id(kSecond), true));
    EXPECT_EQ(Bank(human), expected);
    EXPECT_EQ(GetKnownSpellCode(map, Id(kSecond), human), 11);
}

TEST_F(StrategicSpellTest, AResearchTheBankCannotPayChangesNothing) {
    SetBank(ids.human, kNoMoney);
    MagicBuilding(ids.human);
    map->ResetChanges();
    // Only the first call is refused for money. The other two are free, so an unknown spell and an
    // id that is no player must be caught on their own account.
    EXPECT_FALSE(ApplySpellResearch(map, ids.human, Id("G000SS0006"), false));
    EXPECT_FALSE(ApplySpellResearch(map, ids.human, Id(kSpellNone), true));
    EXPECT_FALSE(ApplySpellResearch(map, ids.humanStack, Id("G000SS0006"), true));
    ExpectNoChange("refused research");
}

// A payment that takes from both banks, alone and in a cast, refused at each of its fetches in turn:
// a refused payment leaves the scenario as it was.
using SpellPayCase = kytest::AllOrNothingCase<StrategicSpellPayTest>;

// Each row holds a function that prepares the fixture and returns the action to try. Preparation
// runs once, outside the action, so its changes are not among those that must be undone.
const SpellPayCase kSpellPayAllOrNothingCases[] = {
    {"pay from both banks",
     [](StrategicSpellPayTest& t) -> kytest::RuleAction {
         // The fixture is captured only for its ids; the work goes to the `m` passed in. The
         // reference stays valid because the action is used within the test that owns the fixture.
         return [&t](INorvastObjectMap* m) { return PaySpellCost(m, t.ids.human, Id(kSpellAttack), true); };
     }},
    {"cast paid from both banks",
     [](StrategicSpellPayTest& t) -> kytest::RuleAction {
         // The cell is worked out and uncovered before the action exists, since a cast on a hidden
         // cell would be refused for fog. It is captured by value, being a local that is gone when
         // the action runs.
         const CKyPoint enemy = t.At(t.ids.hereticStack);
         t.See(t.ids.human, enemy);
         return [&t, enemy](INorvastObjectMap* m) {
             return ApplyCastSpell(m, t.ids.human, Id(kSpellAttack), enemy, true, false);
         };
     }},
};

class SpellPayAllOrNothingTest : public StrategicSpellPayTest,
                                 public ::testing::WithParamInterface<SpellPayCase> {};

// With a cost of R0050 the bank gives 30 and the spell bank 20, so the payment has two balances to
// write. A refusal between the two is the case of interest: the first must not stay reduced.
TEST_P(SpellPayAllOrNothingTest, ARefusedStepLeavesNothing) {
    SetBank(ids.human, "G0100:R0030:Y0000:E0000:W0000");
    SetSpellBank(ids.human, "G0000:R0040:Y0000:E0000:W0000");
    // Made after the banks are set, so the action finds the money in place. answersTrue says which
    // result the undisturbed action should give.
    const kytest::RuleAction action = GetParam().make(*this);
    kytest::ExpectAllOrNothingRow(*sample.map, action, GetParam().answersTrue);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpellPayAllOrNothingTest, testing::ValuesIn(kSpellPayAllOrNothingCases),
                         kytest::CaseName());

} // namespace
