// The attack lists of units and items, and what the factory and the look-ups answer for requests and
// records they cannot serve.
#include "BatTargetFixture.h"

#include "Battle/BatAttackFactory.h"
#include "Battle/CBatAttackChoice.h"
#include "Battle/CBatAttackDamage.h"
#include "Battle/CBatAttackDisable.h"
#include "Battle/CBatAttackGroupAction.h"
#include "Battle/CBatAttackTransform.h"
#include "BattleRecord/BatAttackLists.h"
#include "BattleRecord/CBatPositionId.h"
#include "GlobalData/IAttack.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/UnitGroupVisitors.h"

#include <cstring>
#include <string>

namespace battarget {
namespace {

// Writes the whole list as one text, so a single comparison checks the number, order, attacks and
// kinds of the entries. Each entry ends in a space, the last one too: attacks A and B of kinds 0
// and 1 read "A:0 B:1 ", and an expected text without the final space does not match. An entry
// without an attack shows "-" in place of the id.
std::string BatListsIds(const std::vector<CBatAttackEntry>& list) {
    std::string text;
    for (const CBatAttackEntry& entry : list) {
        char id[CNorvastID::kTextSize] = {};
        if (entry.attack) entry.attack->GetId().ToString(id);
        text += std::string(entry.attack ? id : "-") + ":" + std::to_string(entry.kind) + " ";
    }
    return text;
}

// Turns a missing attack into the text "none", so a table row can expect an attack or its absence
// in the same column, and a failed check prints an id instead of a pointer.
std::string BatListsId(const IAttack* attack) {
    char id[CNorvastID::kTextSize] = {};
    if (!attack) return "none";
    attack->GetId().ToString(id);
    return id;
}

// Items and stacks go into the map that SetUp makes anew for each test, so no test sees what
// another one left behind.
class BatAttackListsTest : public BatTargetTest {
protected:
    // A new item of the type in the stack's inventory; its id.
    CNorvastID GiveItem(const CNorvastID& stack, const char* type) {
        // The id has to be read before the item is created: the new item takes the map's next item
        // id, and the visitor itself reports only success. Read afterwards, it would name the item
        // after this one.
        const CNorvastID id = m_map->GetNextId(kIdTypeItem);
        // EXPECT and not ASSERT, because a fatal assertion cannot leave a function that returns a
        // value. After a refusal the returned id names no item.
        EXPECT_TRUE(VisitorCreateItem(stack, kytest::Id(type), m_map.get(), kVisitorApply)) << type;
        return id;
    }
};

// The same list object serves all the calls. It holds the two entries of `second` when the
// leader's list is asked for, so the size of 1 that follows also shows that a call replaces the
// old contents.
TEST_F(BatAttackListsTest, AUnitListsItsTypesAttacksThenALeaderItsArtifactAttacks) {
    const CNorvastID stack = NewStack(1, {{0, kTwoAttacks}, {2, kFighter}});
    const CNorvastID leader = LeaderOf(stack), second = UnitAt(stack, 0), fighter = UnitAt(stack, 2);
    std::vector<CBatAttackEntry> list;
    GetUnitAttackList(m_map.get(), second, true, list);
    EXPECT_EQ(BatListsIds(list), std::string(kFighterAttack) + ":0 " + kPoisonAttack + ":1 ");
    GetUnitAttackList(m_map.get(), leader, true, list);
    EXPECT_EQ(list.size(), 1u);

    // An artifact in ARTIFACT2 only: its attack is the leader's single kind-2 entry; the others get none.
    const CNorvastID artifact = GiveItem(stack, kArtifactType);
    // An item that only lies in the inventory is not enough for the leader to gain an attack; it
    // has to be equipped, and the list is asked for again afterwards.
    ASSERT_TRUE(VisitorEquipItem(stack, artifact, CNorStack::kSlotArtifact2, m_map.get(), kVisitorApply));
    GetUnitAttackList(m_map.get(), leader, true, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(BatListsId(list[1].attack), kArtifactAttack);
    EXPECT_EQ(list[1].kind, kBatAttackEntryArtifact);
    GetUnitAttackList(m_map.get(), fighter, true, list);
    EXPECT_EQ(list.size(), 1u) << "a unit that is not the leader gets no artifact attack";

    // One request by attack number and the answer expected from both look-ups. Numbers count from
    // 1 through the owner's list, so 0 and the number after the last entry have neither an attack
    // nor a kind.
    struct Row {
        CNorvastID owner;
        int n;
        const char* attack;
        int kind;
    };
    // The artifact is still equipped here. The leader has one attack of its type, so the
    // artifact's attack moves up to number 2 and 3 is the first number without one; the fighter in
    // the same stack already ends at 1.
    const Row rows[] = {
        {second, 1, kFighterAttack, kBatAttackEntryFirst},
        {second, 2, kPoisonAttack, kBatAttackEntrySecond},
        {second, 3, "none", kBatAttackEntryNone},
        {second, 0, "none", kBatAttackEntryNone},
        {leader, 2, kArtifactAttack, kBatAttackEntryArtifact},
        {leader, 3, "none", kBatAttackEntryNone},
        {fighter, 2, "none", kBatAttackEntryNone},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.n));
        EXPECT_EQ(BatListsId(GetOwnerAttack(m_map.get(), r.owner, r.n)), r.attack);
        EXPECT_EQ(GetOwnerAttackKind(m_map.get(), r.owner, r.n), r.kind);
    }
    // For an attack action the count is the length of the owner's list: two type attacks for
    // `second`, one type attack and the artifact's for the leader. Defending counts as 1 however
    // many attacks the unit has.
    EXPECT_EQ(CountOwnerAttacks(m_map.get(), second, kBatActionAttack), 2);
    EXPECT_EQ(CountOwnerAttacks(m_map.get(), leader, kBatActionAttack), 2);
    EXPECT_EQ(CountOwnerAttacks(m_map.get(), second, kBatActionDefend), 1);
}

// The leader's holder is remembered between lists; a remembered holder that no longer lists the unit
// is never believed.
TEST_F(BatAttackListsTest, ALeadersArtifactAttacksFollowItsHolderThroughMovesRollBacksAndDestruction) {
    const CNorvastID home = NewStack(1, {{2, kFighter}});
    const CNorvastID other = NewStack(1, {});
    const CNorvastID leader = LeaderOf(home);
    const CNorvastID artifact = GiveItem(home, kArtifactType);
    ASSERT_TRUE(VisitorEquipItem(home, artifact, CNorStack::kSlotArtifact1, m_map.get(), kVisitorApply));
    // Asks anew at every call, which matters because each query may leave a remembered holder for
    // the next one. A count of 2 is the type's attack and the artifact's; 1 means the unit is not
    // taken for the leader of a stack with the artifact.
    const auto count = [&] { return CountOwnerAttacks(m_map.get(), leader, kBatActionAttack); };
    ASSERT_EQ(count(), 2);
    EXPECT_EQ(GetOwnerAttackKind(m_map.get(), leader, 2), kBatAttackEntryArtifact);

    // Moved to the other stack within a batch: no longer its holder's leader; rolled back, it is again.
    m_map->BeginBatch();
    // The unit keeps its id while it changes groups. Place 0 of the other stack is free because
    // that stack's own leader stands on 1, and it stays that stack's leader, so the moved unit
    // arrives as an ordinary member.
    ASSERT_TRUE(VisitorExtractUnitFromGroup(home, leader, m_map.get(), kVisitorApply));
    ASSERT_TRUE(VisitorReinsertUnitIntoGroup(other, leader, 0, m_map.get(), kVisitorApply));
    EXPECT_EQ(count(), 1);
    m_map->RollBackBatch();
    EXPECT_EQ(count(), 2);
    // Rolled back and changed again as often, to another state: the map's change count is the one the
    // moved unit was asked about at, its holder is not.
    const int64_t changes = m_map->GetChangeCount();
    m_map->BeginBatch();
    ASSERT_TRUE(VisitorExtractUnitFromGroup(home, leader, m_map.get(), kVisitorApply));
    ASSERT_TRUE(VisitorReinsertUnitIntoGroup(other, leader, 0, m_map.get(), kVisitorApply));
    // This query is needed for the case below: it makes the look-up answer while the unit is in
    // the other stack, at a change count that will come up again.
    EXPECT_EQ(count(), 1);
    m_map->RollBackBatch();
    m_map->BeginBatch();
    // Two changes again, as in the batch rolled back, but ending in the home stack. If the count
    // was 40 before, the query above ran at 42, the roll-back returned to 40 and this batch ends
    // at 42 too. A holder trusted by the count alone would still be the other stack.
    ASSERT_TRUE(VisitorExtractUnitFromGroup(home, leader, m_map.get(), kVisitorApply));
    ASSERT_TRUE(VisitorReinsertUnitIntoGroup(home, leader, 1, m_map.get(), kVisitorApply));
    m_map->CommitBatch();
    // Checks that the two counts really coincide; otherwise the next line would pass without
    // testing the case.
    EXPECT_EQ(m_map->GetChangeCount(), changes + 2);
    EXPECT_EQ(count(), 2);

    // Its stack destroyed, the unit has its type's attack alone.
    ASSERT_TRUE(m_map->EraseObject(home));
    // Only the stack object is erased. The unit can still be looked up by its id and keeps its
    // type's attack, but no holder lists it, so there is no artifact to add.
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(GetOwnerAttackKind(m_map.get(), leader, 2), kBatAttackEntryNone);
}

// The shifter's attack names a second attack as its alternative. GetOwnerAttack answers with the
// alternative and GetOwnerAttackRaw with the attack itself; passing false to GetUnitAttackList
// likewise keeps the attack itself in the list.
TEST_F(BatAttackListsTest, AShapeChangingAttackStandsForItsAlternativeExceptForTheFactorysChoice) {
    const CNorvastID stack = NewStack(1, {{0, kShifter}});
    const CNorvastID shifter = UnitAt(stack, 0);
    EXPECT_EQ(BatListsId(GetOwnerAttack(m_map.get(), shifter, 1)), kShiftedAttack);
    EXPECT_EQ(BatListsId(GetOwnerAttackRaw(m_map.get(), shifter, 1)), kShiftAttack);
    std::vector<CBatAttackEntry> list;
    GetUnitAttackList(m_map.get(), shifter, false, list);
    EXPECT_EQ(BatListsIds(list), std::string(kShiftAttack) + ":0 ");
}

// The artifact type is given but not equipped, and asked about as an item of its own: it yields an
// attack only through a leader who wears it, not through its item id.
TEST_F(BatAttackListsTest, ABattleItemHasItsTypesAttackAndAPotionNone) {
    const CNorvastID stack = NewStack(1, {});
    const CNorvastID orb = GiveItem(stack, kOrbType);
    const CNorvastID potion = GiveItem(stack, "G000IG000d");
    const CNorvastID weapon = GiveItem(stack, kArtifactType);
    EXPECT_EQ(BatListsId(GetOwnerAttack(m_map.get(), orb, 1)), kOrbAttack);
    EXPECT_EQ(BatListsId(GetOwnerAttackRaw(m_map.get(), orb, 1)), kOrbAttack);
    EXPECT_EQ(BatListsId(GetOwnerAttack(m_map.get(), potion, 1)), "none");
    EXPECT_EQ(BatListsId(GetOwnerAttack(m_map.get(), weapon, 1)), "none") << "equipment is no battle item";
    // The potion has no attack and still counts one use of kind item, so a count of 1 does not
    // promise that GetOwnerAttack returns something; a caller has to check for null.
    for (const CNorvastID& item : {orb, potion}) {
        EXPECT_EQ(CountOwnerAttacks(m_map.get(), item, kBatActionUseItem), 1);
        EXPECT_EQ(GetOwnerAttackKind(m_map.get(), item, 1), kBatAttackEntryItem);
    }
}

TEST_F(BatAttackListsTest, IdsThatNameNoUnitOrItemHaveNoAttacksAndGetNoAction) {
    const CNorvastID stack = NewStack(1, {{0, kFighter}});
    // Covers the ways an id can miss: empty, invalid, an existing object of another kind, a unit
    // and an item that the map lacks, an attack's id, and a battle position. Each has to be turned
    // down without a crash.
    const CNorvastID ids[] = {CNorvastID(),
                              CNorvastID::MakeInvalid(),
                              stack,
                              kytest::Id("S143UN0fff"),
                              kytest::Id("S143IM0fff"),
                              kytest::Id(kFighterAttack),
                              CBatPositionId(3)};
    CBattleState battle;
    battle.Init(m_map.get(), stack, NewStack(1, {}), nullptr);
    for (const CNorvastID& id : ids) {
        char text[CNorvastID::kTextSize] = {};
        id.ToString(text);
        SCOPED_TRACE(text);
        std::vector<CBatAttackEntry> list;
        GetUnitAttackList(m_map.get(), id, true, list);
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(GetOwnerAttack(m_map.get(), id, 1), nullptr);
        EXPECT_EQ(GetOwnerAttackRaw(m_map.get(), id, 1), nullptr);
        EXPECT_EQ(CountOwnerAttacks(m_map.get(), id, kBatActionAttack), 0);
        EXPECT_EQ(GetOwnerAttackKind(m_map.get(), id, 1), kBatAttackEntryNone);
        // The attack and the item use need a real owner; the choices name only the actor.
        for (int kind : {-1, int{kBatActionAttack}, int{kBatActionUseItem}, 8})
            EXPECT_EQ(CreateBatAttack(m_map.get(), kind, battle, id, id, 1, false), nullptr) << kind;
    }
}

TEST_F(BatAttackListsTest, TheFactoryBuildsTheClassOfTheRequestAndNoneOutsideItsTables) {
    const CNorvastID stack = NewStack(1, {{0, kFighter}, {2, kTwoAttacks}, {4, kShifter}});
    CBattleState battle;
    battle.Init(m_map.get(), stack, NewStack(1, {}), nullptr);
    const CNorvastID fighter = UnitAt(stack, 0), twoAttacks = UnitAt(stack, 2), shifter = UnitAt(stack, 4);
    // The actor is always the fighter while the owner of the attack varies, which lets the checks
    // below tell apart what the factory takes from the one and from the other.
    auto make = [&](int kind, const CNorvastID& owner, int n) {
        return CreateBatAttack(m_map.get(), kind, battle, fighter, owner, n, false);
    };
    // The temporary action lives until the end of the full expression, so the raw pointer is valid
    // for the cast. A dynamic_cast of null gives null, so a refused request fails this check just
    // as a wrong class does.
    EXPECT_NE(dynamic_cast<CBatAttackDamage*>(make(kBatActionAttack, fighter, 1).get()), nullptr);
    EXPECT_NE(dynamic_cast<CBatAttackDamage*>(make(kBatActionAttack, twoAttacks, 1).get()), nullptr);
    // The lambdas capture nothing and therefore convert to plain function pointers; this lets each
    // row carry its own class test.
    struct Row {
        int kind;
        bool (*is)(IBatAttack*);
    };
    const Row choices[] = {
        {kBatActionSkip, [](IBatAttack* a) { return dynamic_cast<CBatAttackSkip*>(a) != nullptr; }},
        {kBatActionRetreat, [](IBatAttack* a) { return dynamic_cast<CBatAttackRetreat*>(a) != nullptr; }},
        {kBatActionWait, [](IBatAttack* a) { return dynamic_cast<CBatAttackWait*>(a) != nullptr; }},
        {kBatActionDefend, [](IBatAttack* a) { return dynamic_cast<CBatAttackDefend*>(a) != nullptr; }},
        {kBatActionAutoBattle,
         [](IBatAttack* a) { return dynamic_cast<CBatAttackAutoBattle*>(a) != nullptr; }},
        {kBatActionResolve, [](IBatAttack* a) { return dynamic_cast<CBatAttackResolve*>(a) != nullptr; }},
    };
    for (const Row& row : choices) {
        // A choice ignores owner and attack number.
        EXPECT_TRUE(row.is(make(row.kind, CNorvastID(), 0).get())) << row.kind;
        EXPECT_TRUE(row.is(make(row.kind, shifter, 9).get())) << row.kind;
    }
    EXPECT_NE(dynamic_cast<CBatAttackGroupUpgrade*>(CreateBatGroupAction(kBatGroupUpgrade, stack).get()),
              nullptr);
    EXPECT_NE(
        dynamic_cast<CBatAttackGroupBattleCount*>(CreateBatGroupAction(kBatGroupBattleCount, stack).get()),
        nullptr);

    // The second attack's poison makes a poison action; the class is chosen by the attack as it
    // stands, never by the alternative (which would make a damage action).
    EXPECT_NE(dynamic_cast<CBatAttackPoison*>(make(kBatActionAttack, twoAttacks, 2).get()), nullptr);
    EXPECT_NE(dynamic_cast<CBatAttackDoppelganger*>(make(kBatActionAttack, shifter, 1).get()), nullptr);
    // Effects are chosen by number: 0 for poison, 1 for frostbite and 2 for the untransform
    // effect.
    EXPECT_NE(dynamic_cast<CBatAttackUntransformEffect*>(CreateBatEffect(2, fighter).get()), nullptr);
    EXPECT_NE(dynamic_cast<CBatAttackPoisonEffect*>(CreateBatEffect(0, fighter).get()), nullptr);
    EXPECT_NE(dynamic_cast<CBatAttackFrostbiteEffect*>(CreateBatEffect(1, fighter).get()), nullptr);
    for (int kind : {-1, 8, 255})
        EXPECT_EQ(make(kind, fighter, 1), nullptr) << kind;
    // The fighter has a single attack, so 2 is the first number past its list; 0 and -1 lie before
    // the first.
    for (int n : {0, 2, -1})
        EXPECT_EQ(make(kBatActionAttack, fighter, n), nullptr) << n;
    for (int effect : {-1, 5, 100})
        EXPECT_EQ(CreateBatEffect(effect, fighter), nullptr) << effect;
    for (int action : {-1, 2})
        EXPECT_EQ(CreateBatGroupAction(action, stack), nullptr) << action;
}

// Garbage records: every byte pattern read as a record, then every look-up and shared operation over
// every id the record and the map name; none may crash, and no unit without an entry is a target.
TEST_F(BatAttackListsTest, BrokenRecordsNeverCrashTheLookUpsAndTheSharedOperations) {
    const CNorvastID own = NewStack(1, {{0, kFighter}, {2, kArcher}});
    const CNorvastID enemy = NewStack(1, {{4, kGiant}, {0, kFighter}});
    CBattleState good;
    good.Init(m_map.get(), own, enemy, nullptr);
    uint8_t image[CBattleState::kRecordSize];
    // The broken records start from the bytes of a valid battle, so a variant damages one aspect
    // and leaves the rest plausible. Purely random bytes would mostly fail at the first look-up by
    // id.
    good.WriteImage(image);

    // Six units that have entries in the valid record, then a unit the map lacks, the empty id and
    // a stack's id. Each serves both as actor and as target.
    const CNorvastID units[] = {LeaderOf(own),
                                UnitAt(own, 0),
                                UnitAt(own, 2),
                                LeaderOf(enemy),
                                UnitAt(enemy, 4),
                                UnitAt(enemy, 0),
                                kytest::Id("S143UN0fff"),
                                CNorvastID(),
                                own};
    for (int variant = 0; variant < 6; ++variant) {
        SCOPED_TRACE(variant);
        uint8_t bytes[CBattleState::kRecordSize];
        std::memcpy(bytes, image, sizeof bytes);
        for (int entry = 0; entry < CBattleState::kUnitEntryCount; ++entry) {
            uint8_t* e = bytes + entry * 56;
            // Byte 44 of an entry is its flags, whose low three bits hold the position. Setting
            // them all gives 7, beyond the last position 5, while the side bit above them stays as
            // it was.
            if (variant == 0) e[44] |= 0x07;                       // position 7
            if (variant == 1) std::memcpy(e, bytes, 4);            // every entry the same unit
            if (variant == 2) std::memset(e + 8, 0xFF, 8);         // every status bit
            if (variant == 3) e[45] = 0xFF;                        // hidden and more
            if (variant == 4) std::memset(e, 0, 56);               // entries gone, slots still naming units
            // The value is cut to one byte: entry 0 is filled with 11, entry 1 with 48, and entry
            // 7 with 14, because 7 * 37 + 11 = 270 wraps at 256. No two of the 22 entries get the
            // same filler.
            if (variant == 5) std::memset(e, entry * 37 + 11, 56); // noise
        }
        // The 22 entries of 56 bytes and the 13 queue slots of 8 end at byte 1336, where the four
        // header ids of 4 bytes begin.
        if (variant == 5) std::memset(bytes + 22 * 56 + 13 * 8, 0x5A, 16); // group and owner ids of noise
        CBattleState battle;
        battle.ReadImage(bytes, sizeof bytes);
        for (const CNorvastID& actor : units) {
            // Inside this loop `own` is the probe for the actor's own side and hides the stack id
            // of the same name.
            BatTargetProbe probe(actor), own(actor, true);
            probe.summon = variant % 2 == 0;
            CBatTargetList targets;
            probe.FillTargets(m_map.get(), battle, targets);
            own.FillTargets(m_map.get(), battle, targets);
            for (int t : targets)
                EXPECT_TRUE(t >= 0 && t < CBattleState::kPositionCount) << t;
            for (const CNorvastID& target : units) {
                if (!battle.HasUnit(target)) {
                    EXPECT_FALSE(CanTargetUnit(m_map.get(), battle, probe, target));
                }
                // The result is dropped because only surviving the call counts. For the last three
                // actors GetOwnerAttack gives null, so the immunity check also has to cope with a
                // missing attack.
                IsImmuneToAttack(m_map.get(), battle, target, GetOwnerAttack(m_map.get(), actor, 1), false);
            }
            // The record is read once per variant and not per actor, so whatever this call changes
            // in it is what the following actors work on.
            MarkDeadIfKilled(m_map.get(), battle, actor);
        }
    }
}

} // namespace
} // namespace battarget
