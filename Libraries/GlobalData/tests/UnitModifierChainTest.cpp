// Chains of unit-modifier decorators around a hand-made unit type: the answers of every layer stay
// within the unit and attack limits (each layer works on the clamped answer of the one inside),
// removing a modifier at any position leaves the answers of a chain built without it, and every
// view of a chain carries the base type's identifier.
#include "GlobalData/CUmAttack.h"
#include "GlobalData/CUmStack.h"
#include "GlobalData/CUmUnit.h"
#include "GlobalData/TUnitModifier.h"
#include "ModifierFixture.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using umtest::FakeAttack;
using umtest::FakeUnitType;

namespace {

// One modifier of a chain: its group and the element values it carries.
struct Mod {
    // Selects how MakeDecorator reads the four numbers below. Each helper after this struct fills
    // one slot and leaves the rest 0, and a 0 leaves the matching answer as the inner layer gave
    // it, so a case changes one answer per modifier.
    enum Kind { kUnit, kStack, kAttack } kind;
    // Unit: hit points %, regeneration %, armour. Stack: movement %, scouting, leadership.
    // Attack: damage %, power %, initiative %, drain %.
    int a = 0, b = 0, c = 0, d = 0;
};

// Percent of the inner layer's hit points, added to them: Hp(50) turns 10 into 15, and Hp(-50)
// turns it into 5.
Mod Hp(int p) {
    return {Mod::kUnit, p, 0, 0};
}
// Not a sum: the layer answers the larger of this and the inner regeneration, so Regen(20) under
// Regen(15) on a base of 10 gives 20.
Mod Regen(int p) {
    return {Mod::kUnit, 0, p, 0};
}
// Plain points added to the inner armour, unlike the percentages of Hp: Armor(5) on 10 gives 15.
Mod Armor(int n) {
    return {Mod::kUnit, 0, 0, n};
}
// Percent of the inner movement, so it has no effect once an inner layer has answered 0.
Mod Move(int p) {
    return {Mod::kStack, p, 0, 0};
}
Mod Scout(int n) {
    return {Mod::kStack, 0, n, 0};
}
Mod Lead(int n) {
    return {Mod::kStack, 0, 0, n};
}
// Percent of the inner attack's damage: Damage(50) turns 50 into 75.
Mod Damage(int p) {
    return {Mod::kAttack, p, 0, 0, 0};
}
Mod Power(int p) {
    return {Mod::kAttack, 0, p, 0, 0};
}
Mod Init(int p) {
    return {Mod::kAttack, 0, 0, p, 0};
}
// Percent of the damage passed to GetDrain, not of the inner drain: Drain(50) adds 5 when asked
// about a damage of 10, whatever the inner layers drain.
Mod Drain(int p) {
    return {Mod::kAttack, 0, 0, 0, p};
}

// Numbers start at 1, so index 0 gives number 1. Different indexes give different identifiers,
// which lets a test remove one chosen modifier; a test that wants duplicates passes the same index
// twice.
CNorvastID ModifierId(size_t index) {
    return CNorvastID::FromParts(0, 0, 8, static_cast<int>(index) + 1); // G000UM000n
}

// Builds an unlinked decorator that the caller owns until it is released into a chain. Only the
// elements a Mod can carry are set; the others, such as immunities and grounds, keep the defaults
// of Elements.
std::unique_ptr<CUmModifier> MakeDecorator(const Mod& m, const CNorvastID& id) {
    switch (m.kind) {
    case Mod::kUnit: {
        CUmUnit::Elements e;
        e.hitPoints = CPercent(m.a);
        e.regen = CPercent(m.b);
        e.armor = m.c;
        return std::make_unique<CUmUnit>(id, e);
    }
    case Mod::kStack: {
        CUmStack::Elements e;
        e.movement = CPercent(m.a);
        e.scout = m.b;
        e.leadership = m.c;
        return std::make_unique<CUmStack>(id, e);
    }
    case Mod::kAttack:
    default: {
        CUmAttack::Elements e;
        e.damage = CPercent(m.a);
        e.power = CPercent(m.b);
        e.initiative = CPercent(m.c);
        e.drain = CPercent(m.d);
        return std::make_unique<CUmAttack>(id, e);
    }
    }
}

// What a unit's outermost view answers.
struct Answers {
    // The case tables fill these by position, so a new or moved field means changing each table
    // row. drainOf10 is what the attack drains for a damage of 10; as part of a base it sets the
    // fake attack's own drain.
    int hitPoints, armor, regen, movement, scout, leadership, initiative, power, damage, drainOf10;

    // Compares all the fields, so a chain case also fails when a modifier disturbs an answer it
    // should leave alone.
    friend bool operator==(const Answers&, const Answers&) = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print both sides of a failed
// comparison, in the order of the fields.
std::ostream& operator<<(std::ostream& out, const Answers& a) {
    return out << "{hp " << a.hitPoints << ", armor " << a.armor << ", regen " << a.regen << ", move "
               << a.movement << ", scout " << a.scout << ", lead " << a.leadership << ", init "
               << a.initiative << ", power " << a.power << ", damage " << a.damage << ", drain(10) "
               << a.drainOf10 << "}";
}

// Asks the views the way a caller would, through the query functions, so it works on the bare
// type, an inner layer or the whole chain. A missing view is recorded with EXPECT and answered
// with zeros, because the ASSERT macros cannot be used in a function that returns a value.
Answers Read(IUsUnit* outer) {
    const IUsSoldier* soldier = QueryIUsSoldier(outer);
    const IUsStackLeader* leader = QueryIUsStackLeader(outer);
    EXPECT_NE(soldier, nullptr);
    EXPECT_NE(leader, nullptr);
    if (!soldier || !leader) return {};
    const IAttack* attack = soldier->GetAttack();
    EXPECT_NE(attack, nullptr);
    if (!attack) return {};
    // Both getters write into the object passed to them, so they have to run before the return
    // statement reads armor and power.
    CPercent armor, power;
    soldier->GetArmor(armor);
    attack->GetPower(power);
    return {soldier->GetHitPoints(), armor.Get(),        soldier->GetRegen().Get(),
            leader->GetMovement(),   leader->GetScout(), leader->GetLeadership(),
            attack->GetInitiative(), power.Get(),        attack->GetQtyDamage(),
            attack->GetDrain(10)};
}

// A unit type and its attack, with values a case can change, and the chain around them.
class Chain {
public:
    // With no modifier added, the outermost view is the type itself, so Read gives back the base.
    // The type holds the addresses of the two attack members and m_outer that of the type, so a
    // Chain is to be used where it was built and not copied.
    explicit Chain(const Answers& base) {
        m_attack.initiative = base.initiative;
        m_attack.power = base.power;
        m_attack.damage = base.damage;
        m_attack.drain = base.drainOf10;
        m_type.hitPoints = base.hitPoints;
        m_type.armor = base.armor;
        m_type.regen = CPercent(base.regen);
        m_type.movement = base.movement;
        m_type.scout = base.scout;
        m_type.leadership = base.leadership;
        m_type.attack = &m_attack;
        m_type.attack2 = &m_second;
        m_outer = &m_type;
    }
    // The body runs before the members are destroyed, so the type that the innermost decorator
    // points to still exists while the decorators are deleted.
    ~Chain() { CUmModifier::DeleteChain(m_outer); }

    void Add(const Mod& m, const CNorvastID& id) {
        // release() hands the decorator over to the chain, which deletes it on removal or in
        // DeleteChain. m_outer is passed by reference and then refers to the new decorator's view,
        // so each added modifier becomes the outermost.
        CUmModifier::AddToChain(m_outer, MakeDecorator(m, id).release());
    }
    // Gives false when no decorator carries the identifier. Taking out the outermost one also
    // moves m_outer inward.
    bool Remove(const CNorvastID& id) { return CUmModifier::RemoveFromChain(m_outer, id); }
    IUsUnit* Outer() const { return m_outer; }
    const FakeUnitType& Type() const { return m_type; }
    const FakeAttack& Second() const { return m_second; }

    // The unit view of every decorator, from the innermost outward.
    std::vector<IUsUnit*> Layers() const {
        std::vector<IUsUnit*> layers;
        // FromUnit gives null for a view that is no decorator, which ends the walk at the base
        // type. The walk goes inward, so inserting at the front puts the innermost layer at index
        // 0, matching the order in which the cases list their modifiers.
        for (IUsUnit* view = m_outer; CUmModifier* decorator = CUmModifier::FromUnit(view);
             view = decorator->GetPrev())
            layers.insert(layers.begin(), view);
        return layers;
    }

    // The modifier identifiers from the innermost decorator outward, checking the links both ways
    // and that every view holds the base type's identifier.
    std::vector<CNorvastID> Walk() const {
        std::vector<CNorvastID> ids;
        // The decorator visited just before, one step further out. It starts as null because the
        // outermost decorator must have no next one.
        CUmModifier* outer = nullptr;
        for (IUsUnit* view = m_outer; CUmModifier* decorator = CUmModifier::FromUnit(view);
             view = decorator->GetPrev()) {
            // The inward link was used to get here; this checks that the outward link leads back.
            // A removal that mends only one of the two directions fails here even if the answers
            // are right.
            EXPECT_EQ(decorator->GetNext(), outer);
            EXPECT_EQ(view->GetId(), m_type.GetId());
            ids.insert(ids.begin(), decorator->GetModifierId());
            outer = decorator;
        }
        return ids;
    }

private:
    // The attacks are declared before the type that points to them, so they are destroyed after
    // it.
    FakeAttack m_attack{"G000AA0001"};
    FakeAttack m_second{"G000AA0002"};
    FakeUnitType m_type{"G000UU0007"};
    IUsUnit* m_outer = nullptr;
};

// One row of the parameterised test. The name becomes part of the test's name, so it must still
// differ from the others once its spaces and signs have turned into underscores.
struct ChainCase {
    const char* name;
    Answers base;
    std::vector<Mod> mods; // innermost first
    Answers expected;
};

// Lies within all the limits, so a clamped answer comes from the modifiers. Its order is hit
// points, armour, regeneration, movement, scouting, leadership, initiative, power, damage, drain.
constexpr Answers kBase{10, 10, 10, 20, 3, 3, 50, 50, 50, 0};

// The expected numbers come from clamping after each step. Leadership 3 goes 3+5=8 to 6, 6-10 to
// 1, then 2; clamping only at the end would give 1. Initiative 100 goes to 150, then 0 to 1, then
// 2. Movement and power may reach 0, and a percentage of 0 cannot raise them again. In the
// interleaved case hit points go 10, 15, 12, because the last 20% is taken from 15.
std::vector<ChainCase> ChainCases() {
    return {
        // 10 -> 5 -> 3: 5 * -50 / 100 truncates to -2.
        {"hit points -50% twice", kBase, {Hp(-50), Hp(-50)}, {3, 10, 10, 20, 3, 3, 50, 50, 50, 0}},
        {"hit points capped at 9999 by each layer",
         {9000, 10, 10, 20, 3, 3, 50, 50, 50, 0},
         {Hp(100), Hp(100)},
         {9999, 10, 10, 20, 3, 3, 50, 50, 50, 0}},
        // The inner layer answers 1 (not 0), which the outer layer doubles.
        {"hit points floored at 1 before the next layer",
         kBase,
         {Hp(-100), Hp(100)},
         {2, 10, 10, 20, 3, 3, 50, 50, 50, 0}},
        {"armour capped at 90", kBase, {Armor(50), Armor(50)}, {10, 90, 10, 20, 3, 3, 50, 50, 50, 0}},
        {"armour floored at 0 before the next layer",
         kBase,
         {Armor(-30), Armor(20)},
         {10, 20, 10, 20, 3, 3, 50, 50, 50, 0}},
        {"regeneration: the larger of inner and own",
         {10, 10, 50, 20, 3, 3, 50, 50, 50, 0},
         {Regen(20)},
         {10, 10, 50, 20, 3, 3, 50, 50, 50, 0}},
        {"regeneration raised to the modifier's",
         kBase,
         {Regen(20), Regen(15)},
         {10, 10, 20, 20, 3, 3, 50, 50, 50, 0}},
        {"movement capped at 100 and floored at 0",
         {10, 10, 10, 60, 3, 3, 50, 50, 50, 0},
         {Move(100), Move(-100), Move(50)},
         {10, 10, 10, 0, 3, 3, 50, 50, 50, 0}},
        {"scouting within 1..8",
         kBase,
         {Scout(10), Scout(-20), Scout(2)},
         {10, 10, 10, 20, 3, 3, 50, 50, 50, 0}},
        {"leadership within 1..6",
         kBase,
         {Lead(5), Lead(-10), Lead(1)},
         {10, 10, 10, 20, 3, 2, 50, 50, 50, 0}},
        {"initiative within 1..150",
         {10, 10, 10, 20, 3, 3, 100, 50, 50, 0},
         {Init(100), Init(-100), Init(100)},
         {10, 10, 10, 20, 3, 3, 2, 50, 50, 0}},
        {"power within 0..100",
         {10, 10, 10, 20, 3, 3, 50, 80, 50, 0},
         {Power(50), Power(-100), Power(100)},
         {10, 10, 10, 20, 3, 3, 50, 0, 50, 0}},
        {"damage within 1..300",
         {10, 10, 10, 20, 3, 3, 50, 50, 200, 0},
         {Damage(100), Damage(-100), Damage(100)},
         {10, 10, 10, 20, 3, 3, 50, 50, 2, 0}},
        // The base drains 3 of a 10 damage; each layer adds 10 * 50 / 100.
        {"drain adds per layer",
         {10, 10, 10, 20, 3, 3, 50, 50, 50, 3},
         {Drain(50), Drain(50)},
         {10, 10, 10, 20, 3, 3, 50, 50, 50, 13}},
        {"every group interleaved",
         kBase,
         {Hp(50), Move(50), Damage(50), Armor(5), Lead(2), Init(20), Hp(-20)},
         {12, 15, 10, 30, 3, 5, 60, 50, 75, 0}},
    };
}

// Holds no state; it only ties the test body to the table, and each case runs as a test of its
// own.
class ModifierChain : public ::testing::TestWithParam<ChainCase> {};

// Checks the full chain against the table, then takes each modifier out of a newly built chain in
// turn. The remainder is compared with a chain that never held it, so the table needs no numbers
// for the shortened chains.
TEST_P(ModifierChain, ClampsEveryLayerAndComesApartAtEveryPosition) {
    const ChainCase& c = GetParam();
    kytest::TestWorld world; // resolves the enumeration constants the views answer with
    world.Build();

    Chain full(c.base);
    for (size_t i = 0; i < c.mods.size(); ++i)
        full.Add(c.mods[i], ModifierId(i));
    EXPECT_EQ(Read(full.Outer()), c.expected);
    EXPECT_EQ(full.Outer()->GetId(), full.Type().GetId());
    // Walk also checks the links and identifiers on its way, so the call matters beyond the count.
    EXPECT_EQ(full.Walk().size(), c.mods.size());

    // Taking out modifier i leaves what the chain without it answers, with the others in order.
    for (size_t removed = 0; removed < c.mods.size(); ++removed) {
        SCOPED_TRACE("without modifier " + std::to_string(removed));
        // Both are rebuilt for each position, since a removal changes the chain. For Hp(-100),
        // Hp(100) on 10, removing the first has to leave 20 and removing the second has to leave
        // 1.
        Chain partial(c.base), fresh(c.base);
        std::vector<CNorvastID> expectedIds;
        for (size_t i = 0; i < c.mods.size(); ++i) {
            partial.Add(c.mods[i], ModifierId(i));
            // The modifier goes into partial but not into fresh. The others keep the identifier of
            // their original index in both chains, so the two can be compared one to one.
            if (i == removed) continue;
            fresh.Add(c.mods[i], ModifierId(i));
            expectedIds.push_back(ModifierId(i));
        }
        EXPECT_TRUE(partial.Remove(ModifierId(removed)));
        // A second attempt finds nothing, which shows that the decorator was really unlinked and
        // that a failed removal is reported by the result.
        EXPECT_FALSE(partial.Remove(ModifierId(removed)));
        // The answers alone could agree by chance where two modifiers change different things, so
        // the order of the remaining identifiers is checked as well.
        EXPECT_EQ(partial.Walk(), expectedIds);
        EXPECT_EQ(Read(partial.Outer()), Read(fresh.Outer()));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ModifierChain, ::testing::ValuesIn(ChainCases()),
                         [](const ::testing::TestParamInfo<ChainCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so other characters are replaced: "scouting within
                             // 1..8" becomes scouting_within_1__8.
                             std::string name;
                             // The cast in the loop body matters because isalnum is defined for
                             // unsigned char values, and a plain char may be negative.
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Every layer clamps the answer it passes outward, not only the outermost one. In each case an
// inner layer pushes the answer past a bound and an outer layer would bring it back inside, so the
// outermost answer shows a missing inner clamp too; reading every layer's own view shows it at the
// layer itself, also where no outer layer could undo it (a base answer already outside).
struct LayerCase {
    const char* name;
    Answers base;
    std::vector<Mod> mods;   // innermost first
    // A pointer to a member, so one test body can pick the field a row is about with .* instead of
    // having a copy for each answer.
    int Answers::*answer;    // the answer the modifiers change
    // Needs one entry per modifier; the test compares the counts before it uses the index.
    std::vector<int> layers; // its value at each layer, innermost first
};

// Hit points 9000 doubled are held at 9999, then lose 9999*50/100, truncated to 4999, which leaves
// 5000. Scouting 3+10 is held at 8, and the next layer gives 6; if the inner layer passed on 13,
// the outer one would answer 8. The rows with a base of -10 show that a layer also corrects a
// value it did not push out of range itself.
std::vector<LayerCase> LayerCases() {
    return {
        {"hit points above 9999",
         {9000, 10, 10, 20, 3, 3, 50, 50, 50, 0},
         {Hp(100), Hp(-50)},
         &Answers::hitPoints,
         {9999, 5000}},
        {"hit points below 1", kBase, {Hp(-100), Hp(100)}, &Answers::hitPoints, {1, 2}},
        {"armour above 90",
         {10, 60, 10, 20, 3, 3, 50, 50, 50, 0},
         {Armor(50), Armor(-20)},
         &Answers::armor,
         {90, 70}},
        {"armour below 0", kBase, {Armor(-30), Armor(20)}, &Answers::armor, {0, 20}},
        {"movement above 100",
         {10, 10, 10, 80, 3, 3, 50, 50, 50, 0},
         {Move(100), Move(-50)},
         &Answers::movement,
         {100, 50}},
        {"movement below 0",
         {10, 10, 10, -10, 3, 3, 50, 50, 50, 0},
         {Move(10), Move(10)},
         &Answers::movement,
         {0, 0}},
        {"scouting above 8", kBase, {Scout(10), Scout(-2)}, &Answers::scout, {8, 6}},
        {"scouting below 1", kBase, {Scout(-10), Scout(2)}, &Answers::scout, {1, 3}},
        {"leadership above 6", kBase, {Lead(5), Lead(-2)}, &Answers::leadership, {6, 4}},
        {"leadership below 1", kBase, {Lead(-5), Lead(2)}, &Answers::leadership, {1, 3}},
        {"initiative above 150",
         {10, 10, 10, 20, 3, 3, 100, 50, 50, 0},
         {Init(100), Init(-50)},
         &Answers::initiative,
         {150, 75}},
        {"initiative below 1", kBase, {Init(-100), Init(100)}, &Answers::initiative, {1, 2}},
        {"power above 100",
         {10, 10, 10, 20, 3, 3, 50, 80, 50, 0},
         {Power(50), Power(-50)},
         &Answers::power,
         {100, 50}},
        {"power below 0",
         {10, 10, 10, 20, 3, 3, 50, -10, 50, 0},
         {Power(10), Power(10)},
         &Answers::power,
         {0, 0}},
        {"damage above 300",
         {10, 10, 10, 20, 3, 3, 50, 50, 200, 0},
         {Damage(100), Damage(-50)},
         &Answers::damage,
         {300, 150}},
        {"damage below 1", kBase, {Damage(-100), Damage(100)}, &Answers::damage, {1, 2}},
        // Numbers as large as a row may hold: the sums do not overflow on their way to the bound.
        {"armour of the largest number", kBase, {Armor(INT32_MAX), Armor(-20)}, &Answers::armor, {90, 70}},
        {"scouting of the largest number", kBase, {Scout(INT32_MAX), Scout(-2)}, &Answers::scout, {8, 6}},
        {"leadership of the smallest number",
         kBase,
         {Lead(INT32_MIN), Lead(2)},
         &Answers::leadership,
         {1, 3}},
    };
}

// Reads each layer through its own view, so a failure names the layer that passed on a wrong
// value. All rows run in one test; the trace tells which row failed.
TEST(ModifierChainLayers, EachLayerClampsTheAnswerItPassesOn) {
    kytest::TestWorld world;
    world.Build();
    for (const LayerCase& c : LayerCases()) {
        SCOPED_TRACE(c.name);
        Chain chain(c.base);
        for (size_t i = 0; i < c.mods.size(); ++i)
            chain.Add(c.mods[i], ModifierId(i));
        const std::vector<IUsUnit*> layers = chain.Layers();
        // Stops the whole test, remaining rows included, because the loop below indexes c.layers
        // by layer.
        ASSERT_EQ(layers.size(), c.layers.size());
        for (size_t i = 0; i < layers.size(); ++i)
            EXPECT_EQ(Read(layers[i]).*c.answer, c.layers[i]) << "layer " << i;
        EXPECT_EQ(Read(chain.Outer()).*c.answer, c.layers.back());
    }
}

// One decorator of each group, with the attack one innermost, so an answer about the attack has to
// pass through two decorators that do not change attacks.
TEST(ModifierChainViews, DecoratorsForwardWhatTheyDoNotChange) {
    kytest::TestWorld world;
    world.Build();
    Chain chain(kBase);
    chain.Add(Damage(50), ModifierId(0));
    chain.Add(Move(50), ModifierId(1));
    chain.Add(Hp(50), ModifierId(2));

    IUsUnit* outer = chain.Outer();
    const IUsSoldier* soldier = QueryIUsSoldier(outer);
    ASSERT_NE(soldier, nullptr);
    // The outer unit decorator's soldier view reaches the attack decorator two layers in.
    const IAttack* attack = soldier->GetAttack();
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->GetQtyDamage(), 75);
    // The modified attack keeps the identifier of the attack it modifies; its record is the base's.
    EXPECT_EQ(attack->GetId(), CNorvastID::FromString("G000AA0001"));
    // GetData fills in the base's record, so it still shows the damage of 50 while GetQtyDamage on
    // the same attack answers 75. Code that needs modified values has to use the getters.
    CAttackData data;
    attack->GetData(data);
    EXPECT_EQ(data.damage, 50);
    // The second attack is never modified.
    EXPECT_EQ(soldier->GetAttack2(), &chain.Second());
    EXPECT_EQ(soldier->GetAttack2()->GetQtyDamage(), chain.Second().damage);
    EXPECT_STREQ(soldier->GetDescription(), "fake unit description");
    // Chain sets none of the values from here to the ability text; they are the fake type's own,
    // so they have to match ModifierFixture.h.
    EXPECT_EQ(soldier->GetXpNext(), 100);
    EXPECT_EQ(soldier->GetLevel(), 1);
    EXPECT_EQ(QueryIUsStackLeader(outer)->GetNegotiate(), 7);
    EXPECT_STREQ(QueryIUsStackLeader(outer)->GetAbilityText(), "fake ability");
    // Views no layer offers stay unoffered.
    EXPECT_EQ(CastToIUsLeader(outer), nullptr);
    EXPECT_EQ(QueryIUsGlobal(outer), nullptr);
}

// The base has a drain of 4, yet a damage of 0 or less must drain nothing, neither the base's
// share nor the modifier's.
TEST(ModifierChainViews, DrainIsZeroWithoutDamage) {
    kytest::TestWorld world;
    world.Build();
    Chain chain({10, 10, 10, 20, 3, 3, 50, 50, 50, 4});
    chain.Add(Drain(50), ModifierId(0));
    const IAttack* attack = QueryIUsSoldier(chain.Outer())->GetAttack();
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->GetDrain(0), 0);
    EXPECT_EQ(attack->GetDrain(-5), 0);
    EXPECT_EQ(attack->GetDrain(7), 4 + 3); // 7 * 50 / 100 truncates to 3
}

// Damage 0 plus 50% is still 0, which the damage layer raises to 1, and the initiative layer
// passes that 1 on. Power may be 0 and stays so; initiative is 50 plus 10%, which is 55.
TEST(ModifierChainViews, AttackWithoutDamageIsClampedLikeAnyOther) {
    kytest::TestWorld world;
    world.Build();
    Chain chain({10, 10, 10, 20, 3, 3, 50, 0, 0, 0});
    chain.Add(Damage(50), ModifierId(0));
    chain.Add(Init(10), ModifierId(1));
    const IAttack* attack = QueryIUsSoldier(chain.Outer())->GetAttack();
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->GetQtyDamage(), 1); // every layer clamps damage into 1..300
    CPercent power;
    // GetPower both fills its argument and returns the value, so it can be read in the same
    // expression.
    EXPECT_EQ(attack->GetPower(power).Get(), 0);
    EXPECT_EQ(attack->GetInitiative(), 55);
}

// Uses the fake type directly because Chain gives its type an attack. The attack decorator has to
// pass the missing attack on as null instead of answering with a modified one.
TEST(ModifierChainViews, UnitWithoutAttackHasNoModifiedAttack) {
    kytest::TestWorld world;
    world.Build();
    FakeUnitType type;
    IUsUnit* outer = &type;
    CUmAttack::Elements e;
    e.damage = CPercent(50);
    CUmModifier::AddToChain(outer, new CUmAttack(ModifierId(0), e));
    EXPECT_EQ(QueryIUsSoldier(outer)->GetAttack(), nullptr);
    CUmModifier::DeleteChain(outer);
    // DeleteChain sets the caller's pointer back to the base type, so the pointer stays usable
    // after the decorators are gone.
    EXPECT_EQ(outer, &type);
}

// A unit decorator that counts the decorators alive, so that a test sees which ones a chain
// destroys.
class CountedUnit : public CUmUnit {
public:
    CountedUnit(const CNorvastID& id, int* alive) : CUmUnit(id, {}), m_alive(alive) { ++*m_alive; }
    // Copies have to be counted too: the implicit copy constructor would leave the counter alone
    // while the copy's destructor still lowered it.
    CountedUnit(const CountedUnit& other) : CUmUnit(other), m_alive(other.m_alive) { ++*m_alive; }
    ~CountedUnit() override { --*m_alive; }

private:
    int* m_alive;
};

// Removing a modifier destroys its decorator, and deleting the chain destroys every decorator but
// leaves the unit type.
TEST(ModifierChainViews, RemovedAndDeletedDecoratorsAreDestroyed) {
    kytest::TestWorld world;
    world.Build();
    int alive = 0;
    FakeUnitType type;
    IUsUnit* outer = &type;
    for (size_t i = 0; i < 4; ++i)
        CUmModifier::AddToChain(outer, new CountedUnit(ModifierId(i), &alive));
    EXPECT_EQ(alive, 4);
    // The three removals cover the different relinking cases: a neighbour on both sides, no outer
    // neighbour, where the caller's pointer has to move, and the base type as inner neighbour. The
    // decorator from index 2 is left at the end.
    EXPECT_TRUE(CUmModifier::RemoveFromChain(outer, ModifierId(1))); // one in the middle
    EXPECT_EQ(alive, 3);
    EXPECT_TRUE(CUmModifier::RemoveFromChain(outer, ModifierId(3))); // the outermost
    EXPECT_EQ(alive, 2);
    EXPECT_TRUE(CUmModifier::RemoveFromChain(outer, ModifierId(0))); // the innermost
    EXPECT_EQ(alive, 1);
    EXPECT_FALSE(CUmModifier::RemoveFromChain(outer, ModifierId(1)));
    EXPECT_EQ(alive, 1);
    // Adding after the removals shows that the chain can still be extended, and it gives
    // DeleteChain two decorators to destroy.
    CUmModifier::AddToChain(outer, new CountedUnit(ModifierId(5), &alive));
    CUmModifier::DeleteChain(outer);
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(outer, &type);
}

// The search goes from the outermost decorator inward and stops at the first match, so one call
// removes one decorator even when the identifier occurs twice.
TEST(ModifierChainViews, RemovingTheFirstOfTwoEqualModifiersTakesTheOutermost) {
    kytest::TestWorld world;
    world.Build();
    Chain chain(kBase);
    chain.Add(Hp(-50), ModifierId(0));
    chain.Add(Hp(100), ModifierId(1));
    chain.Add(Armor(5), ModifierId(0));
    EXPECT_TRUE(chain.Remove(ModifierId(0)));
    // The armour modifier (outermost of the two) went; the hit-point one stayed.
    EXPECT_EQ(chain.Walk(), (std::vector<CNorvastID>{ModifierId(0), ModifierId(1)}));
    // 10 is halved to 5 and doubled back to 10. Had the hit-point modifier with the same
    // identifier been removed instead, the answer would be 20.
    EXPECT_EQ(QueryIUsSoldier(chain.Outer())->GetHitPoints(), 10);
    EXPECT_FALSE(chain.Remove(ModifierId(5)));
}

// The immunity rule of one layer: the modifier raises the inner answer for the source it names.
TEST(ModifierImmunity, RaisesButNeverLowers) {
    kytest::TestWorld world;
    // Has to come before the cases are used, since it resolves the constants whose values are
    // copied and compared below.
    world.Build();
    const LImmuneCat& none = LImmuneCat::L_NOTIMMUNE;
    const LImmuneCat& once = LImmuneCat::L_ONCE;
    const LImmuneCat& always = LImmuneCat::L_ALWAYS;
    struct Case {
        const char* name;
        const LImmuneCat* base; // null: no entry for the source
        // Null leaves the modifier's source and class unset, although its categories are still
        // filled in.
        const LAttackSource* modSource;
        const LImmuneCat* modCat;
        const LImmuneCat* expected;
    };
    const LAttackSource& fire = LAttackSource::L_FIRE;
    const LAttackSource& water = LAttackSource::L_WATER;
    // With a matching source the answer is the stronger of the two, in the order not immune, once,
    // always. Otherwise the base's answer stands, and a base without an entry answers not immune.
    const Case cases[] = {
        {"once stays once under not-immune", &once, &fire, &none, &once},
        {"always stays always under once", &always, &fire, &once, &always},
        {"none raised to once", nullptr, &fire, &once, &once},
        {"once raised to always", &once, &fire, &always, &always},
        {"another source leaves the answer", &once, &water, &always, &once},
        {"no source set leaves the answer", nullptr, nullptr, &always, &none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeUnitType type;
        // Source and class get the same base category, so each row tests both rules. The questions
        // below are about fire and paralysis.
        if (c.base) type.bySource[fire.GetValue()] = *c.base;
        if (c.base) type.byClass[LAttackClass::L_PARALYZE.GetValue()] = *c.base;
        CUmUnit::Elements e;
        if (c.modSource) {
            e.immunitySource = *c.modSource;
            // Pairs each source with a class: fire matches both questions below, and water with
            // fear matches neither.
            e.immunityClass = *c.modSource == fire ? LAttackClass::L_PARALYZE : LAttackClass::L_FEAR;
        }
        // Set even when no source is named, which shows that a category alone grants nothing.
        e.immunitySourceCat = *c.modCat;
        e.immunityClassCat = *c.modCat;
        IUsUnit* outer = &type;
        CUmModifier::AddToChain(outer, new CUmUnit(ModifierId(0), e));
        EXPECT_EQ(QueryIUsSoldier(outer)->GetImmunityBySource(fire), *c.expected);
        EXPECT_EQ(QueryIUsSoldier(outer)->GetImmunityByClass(LAttackClass::L_PARALYZE), *c.expected);
        CUmModifier::DeleteChain(outer);
    }
}

// The questions asked of a modifier before it is applied.
TEST(ModifierApplicability, LeadershipCategoriesAndViews) {
    kytest::TestWorld world;
    world.Build();
    // Builds a stack modifier that carries only a leadership change and, if given, an ability, so
    // that each refusal below has one possible cause.
    auto stack = [](int leadership, const LLeaderAbility* ability = nullptr) {
        CUmStack::Elements e;
        e.leadership = leadership;
        if (ability) e.leaderAbility = *ability;
        return CUmStack(ModifierId(0), e);
    };
    // Variables rather than literals, because the check takes the address of a value and accepts
    // null as well.
    const int one = 1, three = 3, six = 6;
    // Leadership runs from 1 to 6, so a raise is refused at 6 and a cut at 1, where it could have
    // no effect. A change of 0 fits at any of the values tried, and a null leadership is no reason
    // to refuse.
    EXPECT_FALSE(stack(1).CanApplyAtLeadership(&six));
    EXPECT_TRUE(stack(1).CanApplyAtLeadership(&one));
    EXPECT_FALSE(stack(-1).CanApplyAtLeadership(&one));
    EXPECT_TRUE(stack(-1).CanApplyAtLeadership(&six));
    for (const int* value : {&one, &three, &six})
        EXPECT_TRUE(stack(0).CanApplyAtLeadership(value));
    EXPECT_TRUE(stack(1).CanApplyAtLeadership(nullptr));
    EXPECT_TRUE(CUmUnit(ModifierId(0), {}).CanApplyAtLeadership(&six));

    struct Category {
        const LUnitCategory& category;
        bool stackAccepts;
    };
    const Category categories[] = {
        {LUnitCategory::L_LEADER, true},   {LUnitCategory::L_NOBLE, true},
        {LUnitCategory::L_SUMMON, true},   {LUnitCategory::L_ILLUSION, true},
        {LUnitCategory::L_SOLDIER, false}, {LUnitCategory::L_GUARDIAN, false},
    };
    for (const Category& c : categories) {
        SCOPED_TRACE(c.category.GetText());
        // Stack modifiers are refused for plain soldiers and guardians; unit and attack modifiers
        // accept each category in the table.
        EXPECT_EQ(stack(1).CanApplyToCategory(c.category), c.stackAccepts);
        EXPECT_TRUE(CUmUnit(ModifierId(0), {}).CanApplyToCategory(c.category));
        EXPECT_TRUE(CUmAttack(ModifierId(0), {}).CanApplyToCategory(c.category));
    }

    FakeUnitType soldierOnly;
    // Switches off one view of the fake: a stack modifier needs the stack-leader view, while unit
    // and attack modifiers need the soldier view.
    soldierOnly.leader = false;
    FakeUnitType leader;
    leader.abilities.push_back(LLeaderAbility::L_ROD);
    FakeUnitType leaderOnly;
    leaderOnly.soldier = false;
    EXPECT_FALSE(stack(1).CanApplyToUnit(&soldierOnly));
    EXPECT_TRUE(stack(1).CanApplyToUnit(&leader));
    // An ability the leader already has is refused, since granting it again would change nothing;
    // the next line offers one the leader lacks.
    EXPECT_FALSE(stack(0, &LLeaderAbility::L_ROD).CanApplyToUnit(&leader));
    EXPECT_TRUE(stack(0, &LLeaderAbility::L_ORB_USE).CanApplyToUnit(&leader));
    EXPECT_TRUE(CUmUnit(ModifierId(0), {}).CanApplyToUnit(&soldierOnly));
    EXPECT_FALSE(CUmUnit(ModifierId(0), {}).CanApplyToUnit(&leaderOnly));
    EXPECT_FALSE(CUmAttack(ModifierId(0), {}).CanApplyToUnit(&leaderOnly));
    EXPECT_FALSE(CUmUnit(ModifierId(0), {}).CanApplyToUnit(nullptr));

    // Through the record, the same answers; a clone starts unlinked.
    TUnitModifier record(ModifierId(3), LModifGroup::L_STACK, std::make_unique<CUmStack>(stack(1)));
    EXPECT_FALSE(record.CanApplyToUnit(&soldierOnly));
    EXPECT_TRUE(record.CanApplyTo(&leader));
    EXPECT_FALSE(record.AcceptsValue(&six));
    EXPECT_FALSE(record.CanApplyToCategory(LUnitCategory::L_SOLDIER));
    // The caller owns the new decorator, so it goes straight into a unique_ptr. It has to be an
    // object apart from the record's prototype, so that linking it into a chain leaves the
    // prototype unlinked.
    std::unique_ptr<CUmModifier> clone(record.CreateModifier());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetPrev(), nullptr);
    EXPECT_EQ(clone->GetNext(), nullptr);
    EXPECT_NE(clone.get(), record.GetPrototype());
}

// Grounds and abilities are granted on top of the inner view's.
TEST(ModifierApplicability, StackGrantsOneGroundAndOneAbility) {
    kytest::TestWorld world;
    world.Build();
    FakeUnitType type;
    type.grounds.push_back(LGroundCategory::L_PLAIN);
    CUmStack::Elements e;
    e.moveGround = LGroundCategory::L_FOREST;
    e.leaderAbility = LLeaderAbility::L_BANNER_USE;
    IUsUnit* outer = &type;
    CUmModifier::AddToChain(outer, new CUmStack(ModifierId(0), e));
    const IUsStackLeader* leader = QueryIUsStackLeader(outer);
    EXPECT_TRUE(leader->CanMoveOn(LGroundCategory::L_PLAIN));
    EXPECT_TRUE(leader->CanMoveOn(LGroundCategory::L_FOREST));
    EXPECT_FALSE(leader->CanMoveOn(LGroundCategory::L_WATER));
    EXPECT_TRUE(leader->HasAbility(LLeaderAbility::L_BANNER_USE));
    EXPECT_FALSE(leader->HasAbility(LLeaderAbility::L_ROD));
    CUmModifier::DeleteChain(outer);
}

} // namespace
