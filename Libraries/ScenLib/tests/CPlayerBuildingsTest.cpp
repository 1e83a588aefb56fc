// A player's buildings and known spells: their records, the sorting and checks of streaming, the
// capital's slot rules and the buildings a player may build next.
#include "ScenPlayerFixture.h"
#include "ScenTestFixture.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/TBuildingType.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CPlayerBuildings.h"
#include "ScenLib/CPlayerKnownSpells.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/ScenarioFileHeader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace scentest;
using namespace scentest::sample;

namespace {

// Builds an expected list in exactly the order given. It returns a std::vector, the same type that
// ListedIds returns, so the two compare directly and a difference in order fails the test.
std::vector<CNorvastID> IdsOf(std::initializer_list<const char*> texts) {
    std::vector<CNorvastID> ids;
    for (const char* text : texts)
        ids.push_back(Gid(text));
    return ids;
}

// The KyVector counterpart of IdsOf, for the list constructors. It neither sorts nor drops
// duplicates, so a test can hand an object a list that is out of order.
KyVector<CNorvastID> OwnedIds(std::initializer_list<const char*> texts) {
    KyVector<CNorvastID> ids;
    for (const char* text : texts)
        ids.push_back(Gid(text));
    return ids;
}

// Copies a list through Begin and End, which CPlayerBuildings and CPlayerKnownSpells both offer,
// without changing the order.
template <class List>
std::vector<CNorvastID> ListedIds(const List& list) {
    return std::vector<CNorvastID>(list.Begin(), list.End());
}

// Replaces the `occurrence`-th (from 0) copy of `from` after the header by `to` (same length).
void ReplaceStoredText(std::vector<uint8_t>& file, const std::string& from, const std::string& to,
                       int occurrence) {
    // The copy below overwrites bytes in place, so a longer text would run into the next field and
    // a shorter one would leave the old ending behind. A failed ASSERT returns from this helper
    // only; the calling test goes on.
    ASSERT_EQ(from.size(), to.size());
    size_t at = kScenarioFileHeaderSize;
    for (int i = 0; i <= occurrence; ++i) {
        // The first search starts right after the header, and each later one starts a byte past
        // the previous hit. Occurrence 0 takes one search, occurrence 1 takes two.
        at = Find(file, from, i == 0 ? at : at + 1);
        ASSERT_NE(at, std::string::npos) << from << " " << i;
    }
    std::copy(to.begin(), to.end(), file.begin() + static_cast<ptrdiff_t>(at));
}

class PlayerBuildingsTest : public ScenGlobalsTest {
protected:
    std::string Path(const char* name) const { return m_dir / name; }

    // Saves a map holding just this object and returns the whole file, header included. The raw
    // pointer goes to the map, so callers pass a fresh object and do not delete it.
    std::vector<uint8_t> SaveObject(INorScenarioObject* object) {
        CNorvastScenarioMap map(ScenarioId());
        map.InsertObject(object);
        std::string errors;
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(SaveMap(map, Path("one.sg"), &errors)) << errors;
        return kytest::ReadBytes(Path("one.sg"));
    }
    // Returns the error text of loading; an empty string means that the file was accepted. It uses
    // a file name other than the one in SaveObject.
    std::string Load(const std::vector<uint8_t>& bytes, CNorvastScenarioMap& map) {
        return LoadBytes(map, Path("load.sg"), bytes);
    }

    kytest::TempDir m_dir;
};

} // namespace

// Saving writes the list in its own order and leaves it sorted; reading gives the sorted list.
TEST_F(PlayerBuildingsTest, ListsAreWrittenInTheirOrderAndSortedBySaving) {
    struct Case {
        const char* what;
        // A factory rather than a ready object, so each object is created only when its case runs
        // and goes straight into that case's map.
        std::function<INorScenarioObject*()> make;
        std::vector<uint8_t> expected;
        std::vector<CNorvastID> sorted;
    };
    const CNorvastID buildingsId = ObjectId(kIdTypePlayerBuildings, 1);
    const CNorvastID spellsId = ObjectId(kIdTypeKnownSpells, 1);
    const std::vector<Case> cases = {
        {"buildings",
         [&] {
             // Deliberately out of order: the expected bytes keep fighters 3 first, while the
             // sorted list puts the guild first.
             return new CPlayerBuildings(buildingsId, OwnedIds({kFighters3, kGuild}));
         },
         Bytes()
             .IntField("S001OB0000", 1)
             .StrField("WHAT", ".?AVCPlayerBuildings@@")
             .StrField("OBJ_ID", "S001PB0001")
             .Marker("BEGOBJECT")
             .IntField("S001PB0001", 2)
             .StrField("BUILD_ID", kFighters3)
             .StrField("BUILD_ID", kGuild)
             .Marker("ENDOBJECT")
             .Get(),
         IdsOf({kGuild, kFighters3})},
        {"known spells",
         [&] {
             // The identifiers end in hexadecimal digits, so 000e sorts after 0009. Stored as e,
             // 2, 9, the list becomes 2, 9, e.
             return new CPlayerKnownSpells(spellsId, OwnedIds({"G000SS000e", "G000SS0002", "G000SS0009"}));
         },
         Bytes()
             .IntField("S001OB0000", 1)
             .StrField("WHAT", ".?AVCPlayerKnownSpells@@")
             .StrField("OBJ_ID", "S001KS0001")
             .Marker("BEGOBJECT")
             .IntField("S001KS0001", 3)
             .StrField("SPELL_ID", "G000SS000e")
             .StrField("SPELL_ID", "G000SS0002")
             .StrField("SPELL_ID", "G000SS0009")
             .Marker("ENDOBJECT")
             .Get(),
         IdsOf({"G000SS0002", "G000SS0009", "G000SS000e"})},
        {"empty buildings",
         [&] { return new CPlayerBuildings(buildingsId); },
         Bytes()
             .IntField("S001OB0000", 1)
             .StrField("WHAT", ".?AVCPlayerBuildings@@")
             .StrField("OBJ_ID", "S001PB0001")
             .Marker("BEGOBJECT")
             .IntField("S001PB0001", 0)
             .Marker("ENDOBJECT")
             .Get(),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNorvastScenarioMap map(ScenarioId());
        // The pointer is kept so that the very object that was saved can be inspected afterwards;
        // the map it is in lives until the end of the loop body.
        INorScenarioObject* object = c.make();
        map.InsertObject(object);
        ASSERT_TRUE(SaveMap(map, Path("list.sg")));
        // The header is cut off, so only the object records are compared.
        EXPECT_EQ(Tail(kytest::ReadBytes(Path("list.sg")), kScenarioFileHeaderSize), c.expected);
        CNorvastScenarioMap loaded(ScenarioId());
        ASSERT_EQ(Load(kytest::ReadBytes(Path("list.sg")), loaded), "");
        // The cast tells the two list classes apart: it gives null for known spells, which are
        // handled in the else branch.
        if (auto* buildings = dynamic_cast<CPlayerBuildings*>(object)) {
            // The saved object itself must have changed its order, not just the one read back,
            // which the next line checks.
            EXPECT_EQ(ListedIds(*buildings), c.sorted);
            EXPECT_EQ(ListedIds(*dynamic_cast<CPlayerBuildings*>(loaded.FindObject(buildingsId))), c.sorted);
        } else {
            auto* spells = dynamic_cast<CPlayerKnownSpells*>(object);
            EXPECT_EQ(ListedIds(*spells), c.sorted);
            EXPECT_EQ(ListedIds(*dynamic_cast<CPlayerKnownSpells*>(loaded.FindObject(spellsId))), c.sorted);
        }
    }
}

// Each case alters a copy of a valid file in place and compares the load error. An empty error
// means that the list is accepted, as for an unknown building; an unknown spell is refused.
TEST_F(PlayerBuildingsTest, StoredListsThatAreRefused) {
    const CNorvastID buildingsId = ObjectId(kIdTypePlayerBuildings, 1);
    const CNorvastID spellsId = ObjectId(kIdTypeKnownSpells, 1);
    const std::vector<uint8_t> buildings =
        SaveObject(new CPlayerBuildings(buildingsId, OwnedIds({kGuild, kFighters3})));
    // Putting spell 1 in place of spell 3 gives 1, 2, 1, so the duplicate check must also catch
    // equal entries that are not neighbours in the file.
    const std::vector<uint8_t> spells =
        SaveObject(new CPlayerKnownSpells(spellsId, OwnedIds({"G000SS0001", "G000SS0002", "G000SS0003"})));
    struct Case {
        const char* what;
        // A reference to one of the two files saved above, which outlive the table. The loop
        // copies it before changing anything, so cases do not affect each other.
        const std::vector<uint8_t>& saved;
        std::function<void(std::vector<uint8_t>&)> change;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"a building twice", buildings,
         [](std::vector<uint8_t>& f) { ReplaceStoredText(f, kFighters3, kGuild, 0); },
         "PlayerBuilding: Duplicate entries"},
        {"a building the global data lacks is kept", buildings,
         [](std::vector<uint8_t>& f) { ReplaceStoredText(f, kFighters3, "G000BB0099", 0); }, ""},
        {"a spell twice", spells,
         [](std::vector<uint8_t>& f) { ReplaceStoredText(f, "G000SS0003", "G000SS0001", 0); },
         "KnownSpell: Duplicate entries"},
        {"a spell the global data lacks", spells,
         [](std::vector<uint8_t>& f) { ReplaceStoredText(f, "G000SS0002", "G000SS0099", 0); },
         "KnownSpell: invalid spell 'G000SS0099'"},
        {"the first unknown spell in identifier order is named", spells,
         [](std::vector<uint8_t>& f) {
             // The stored order becomes f9, 2, 99. By position f9 would be the first unknown
             // spell, but 99 is smaller, so the expected error names 99.
             ReplaceStoredText(f, "G000SS0001", "G000SS00f9", 0);
             ReplaceStoredText(f, "G000SS0003", "G000SS0099", 0);
         },
         "KnownSpell: invalid spell 'G000SS0099'"},
        {"fewer records than counted", spells,
         [](std::vector<uint8_t>& f) { EditIntField(f, "S001KS0001", 4); },
         "CNorStreamEnvFile::ReadFile: Reading from file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file = c.saved;
        c.change(file);
        CNorvastScenarioMap map(ScenarioId());
        EXPECT_EQ(Load(file, map), c.error);
    }
}

TEST_F(PlayerBuildingsTest, SameSlot) {
    struct Row {
        const char* a;
        const char* b;
        bool same;
    };
    const Row rows[] = {
        {kGuild, kGuild, false},          // a building and itself
        {kGuild, kDwarfGuild, true},      // one of a category
        {kTemple, "G000BB000a", true},    // two temples
        {kGuild, kTemple, false},         // two categories
        {kFighters2, "G000BB000c", true}, // unit buildings of one branch and level
        {kFighters2, kArchers2, false},   // another branch
        {kFighters2, kFighters3, false},  // another level
        {kGuild, "G000BB0099", true},     // a type the global data lacks
        {"G000BB0099", "G000BB0098", true},
    };
    // Each pair is asked both ways round, since the answer must not depend on the order of the
    // arguments.
    for (const Row& r : rows) {
        EXPECT_EQ(SameSlot(Gid(r.a), Gid(r.b)), r.same) << r.a << " " << r.b;
        EXPECT_EQ(SameSlot(Gid(r.b), Gid(r.a)), r.same) << r.b << " " << r.a;
    }
}

// Of two unit buildings, the higher one is followed down its requirements to the level of the
// other, and the slots are compared there. Fighters 3 against G000BB000c steps to fighters 2,
// which shares that building's slot, so the answer is true.
TEST_F(PlayerBuildingsTest, SameUpgradeLine) {
    struct Row {
        const char* a;
        const char* b;
        bool same;
    };
    const Row rows[] = {
        {kFighters3, "G000BB000c", true}, // fighters 3 steps to fighters 2, the dwarves' slot
        {"G000BB000c", kFighters3, true}, // the higher one steps, whichever comes first
        {kFighters3, kArchers2, false},   // it steps to fighters 2: another branch
        {kFighters3, kSideShow1, false},  // fighters 2 requires nothing
        {kArchers2, kSideShow1, false},   // archers 2 requires nothing
        {kFighters3, kFighters2, false},  // it steps to the other one itself
        {kGuild, kDwarfGuild, true},      // not unit buildings: one of a category
        {kGuild, kFighters3, false},      {kGuild, "G000BB0099", true}, // a type the global data lacks
    };
    for (const Row& r : rows)
        EXPECT_EQ(SameUpgradeLine(Gid(r.a), Gid(r.b)), r.same) << r.a << " " << r.b;
}

// The global data refuses only a building that requires itself: with fighters 2 and 3 requiring
// each other, the walk from fighters 3 down to level 1 comes round and ends.
TEST_F(PlayerBuildingsTest, ARequirementCycleEnds) {
    ScopedGlobalsVariant cycle([](kytest::TestWorld& world) {
        world.Set("GBuild.dbf", "BUILD_ID", kFighters2, "REQUIRED", kFighters3);
    });
    ASSERT_EQ(cycle.GetError(), "");
    // Makes sure that the changed requirement is really in the global data; without it the checks
    // below could pass with no cycle present.
    const auto* fighters2 =
        static_cast<const TBuildingType*>(GlobalDataGet()->GetBuildings()->Find(Gid(kFighters2)));
    ASSERT_NE(fighters2, nullptr);
    ASSERT_EQ(fighters2->GetRequired(), Gid(kFighters3));
    // The walk goes from fighters 3 to fighters 2 and back to fighters 3 without meeting level 1.
    // If it did not notice the repeat, this call would never return.
    EXPECT_FALSE(SameUpgradeLine(Gid(kFighters3), Gid(kSideShow1)));
    // The same cycle entered at fighters 2, with the higher building as the second argument.
    EXPECT_FALSE(SameUpgradeLine(Gid(kSideShow1), Gid(kFighters2)));
    // A cycle does no harm when the level is reached first: one step from fighters 3 gives
    // fighters 2, already on the level of G000BB000c.
    EXPECT_TRUE(SameUpgradeLine(Gid(kFighters3), Gid("G000BB000c")));
}

TEST_F(PlayerBuildingsTest, FindingOwnedBuildings) {
    const CPlayerBuildings owned(ObjectId(kIdTypePlayerBuildings, 1), OwnedIds({kFighters2, kGuild}));
    // Turns End into the invalid identifier, so that a failed search can be compared like a found
    // one and End is never dereferenced.
    auto at = [&](CPlayerBuildings::const_iterator it) {
        return it == owned.End() ? CNorvastID::MakeInvalid() : *it;
    };
    EXPECT_EQ(at(owned.Find(Gid(kGuild))), Gid(kGuild));
    EXPECT_EQ(at(owned.Find(Gid(kTemple))), CNorvastID::MakeInvalid());
    EXPECT_EQ(at(owned.FindByCategory(LBuildingCategory::L_GUILD)), Gid(kGuild));
    EXPECT_EQ(at(owned.FindByCategory(LBuildingCategory::L_UNIT)), Gid(kFighters2));
    EXPECT_EQ(at(owned.FindByCategory(LBuildingCategory::L_MAGIC)), CNorvastID::MakeInvalid());
    EXPECT_EQ(at(owned.FindSameSlot(Gid(kDwarfGuild))), Gid(kGuild));
    EXPECT_EQ(at(owned.FindSameSlot(Gid("G000BB000c"))), Gid(kFighters2));
    // Fighters 2 is owned, but a different level of the same branch is a different slot.
    EXPECT_EQ(at(owned.FindSameSlot(Gid(kFighters3))), CNorvastID::MakeInvalid());
    EXPECT_EQ(at(owned.FindSameSlot(Gid(kGuild))), CNorvastID::MakeInvalid()) << "not with itself";
    // This differs from SameSlot, which answers true for the guild and this same unknown type. The
    // search finds nothing when the type asked for is unknown, but does match when the owned one
    // is.
    EXPECT_EQ(at(owned.FindSameSlot(Gid("G000BB0099"))), CNorvastID::MakeInvalid())
        << "a type the global data lacks conflicts with nothing";
    // An owned building the global data lacks shares a slot with every building.
    const CPlayerBuildings unknown(ObjectId(kIdTypePlayerBuildings, 2), OwnedIds({"G000BB0099"}));
    EXPECT_NE(unknown.FindSameSlot(Gid(kTemple)), unknown.End());
}

TEST_F(PlayerBuildingsTest, BuildableBuildings) {
    const CNorvastID human = PlayerIdsOf(kHumanPlayer).player;
    auto buildable = [&](CNorvastScenarioMap& map, const CNorvastID& player, bool* ok = nullptr) {
        KyVector<CNorvastID> result;
        // A leftover entry that must be gone afterwards, which shows that the search clears the
        // list on success and on failure alike.
        result.push_back(Gid("G000BB0099"));
        const bool answer = GetBuildableBuildings(result, &map, player);
        if (ok) *ok = answer;
        return std::vector<CNorvastID>(result.begin(), result.end());
    };
    // The mage's list: guild, temple, tower, fighters 2 and 3, archers, mages, specials. The player
    // owns fighters 2 and the guild; the highest unit level is 3.
    CNorvastScenarioMap map(ScenarioId());
    BuildPlayerWorld(map);
    bool ok = false;
    // Of the eight listed buildings the two owned ones drop out. Fighters 3 stays because fighters
    // 2, which it requires, is owned and level 3 is within the limit. The result keeps the order
    // of the mage's list.
    EXPECT_EQ(buildable(map, human, &ok),
              IdsOf({kTemple, kTower, kFighters3, kArchers2, kMages2, kSpecials2}));
    EXPECT_TRUE(ok);

    // A highest unit level of 2 leaves out fighters 3.
    CScenarioInfoData low = GetScenarioInfo(&map)->GetData();
    low.maxUnit = 2;
    // The replacement uses the same identifier, so the old information is erased first. The data
    // was copied into low before that and stays usable.
    ASSERT_TRUE(map.EraseObject(CScenarioInfo::MakeId(map.GetId())));
    ASSERT_TRUE(map.InsertObject(new CScenarioInfo(CScenarioInfo::MakeId(map.GetId()), low)));
    EXPECT_EQ(buildable(map, human), IdsOf({kTemple, kTower, kArchers2, kMages2, kSpecials2}));

    // Without fighters 2 its successor waits for it, and fighters 2 itself is offered.
    CNorvastScenarioMap other(ScenarioId());
    // A fresh world with the limit of 3 again; in the first map fighters 3 would be missing
    // because of the lowered limit, not because of its requirement.
    BuildPlayerWorld(other);
    CTestVisitor remover(&other);
    ASSERT_TRUE(GetPlayerBuildingsForChange(&other, human)->RemoveBuilding(remover, Gid(kFighters2)));
    EXPECT_EQ(buildable(other, human), IdsOf({kTemple, kTower, kFighters2, kArchers2, kMages2, kSpecials2}));

    // What the search needs: the information, the player, its buildings, its lord.
    struct Failure {
        const char* what;
        std::function<void(CNorvastScenarioMap&)> change;
        CNorvastID player;
    };
    const std::vector<Failure> failures = {
        {"no scenario information",
         [](CNorvastScenarioMap& m) { m.EraseObject(CScenarioInfo::MakeId(m.GetId())); }, human},
        {"no such player", [](CNorvastScenarioMap&) {}, PlayerIdsOf(9).player},
        {"no buildings object",
         [](CNorvastScenarioMap& m) { m.EraseObject(PlayerIdsOf(kHumanPlayer).buildings); }, human},
        {"a lord the global data lacks",
         [](CNorvastScenarioMap& m) {
             CNorPlayerData d;
             d.race = Gid(kHumanRace);
             d.lord = Gid("G000LR0099");
             AddPlayer(m, 8, d);
         },
         PlayerIdsOf(8).player},
    };
    for (const Failure& f : failures) {
        // Each failure starts from a complete world, so just the one thing its change removes or
        // adds can cause it.
        CNorvastScenarioMap m(ScenarioId());
        BuildPlayerWorld(m);
        f.change(m);
        // Starts as true, so that a false afterwards must come from the search itself.
        bool answer = true;
        EXPECT_TRUE(buildable(m, f.player, &answer).empty()) << f.what;
        EXPECT_FALSE(answer) << f.what;
    }
}

TEST_F(PlayerBuildingsTest, AddingAndRemoving) {
    CNorvastScenarioMap map(ScenarioId());
    CTestVisitor visitor(&map);
    CPlayerBuildings buildings(ObjectId(kIdTypePlayerBuildings, 1));
    EXPECT_TRUE(buildings.AddBuilding(visitor, Gid(kTower)));
    EXPECT_TRUE(buildings.AddBuilding(visitor, Gid(kGuild)));
    // A second addition is refused and leaves the list as it was; the next check still finds two
    // entries.
    EXPECT_FALSE(buildings.AddBuilding(visitor, Gid(kTower)));
    EXPECT_EQ(ListedIds(buildings), IdsOf({kTower, kGuild})) << "kept in the order of addition";
    // Removing a building that is not owned reports false and takes nothing away.
    EXPECT_FALSE(buildings.RemoveBuilding(visitor, Gid(kTemple)));
    EXPECT_TRUE(buildings.RemoveBuilding(visitor, Gid(kTower)));
    EXPECT_EQ(ListedIds(buildings), IdsOf({kGuild}));

    // Known spells follow the same rule: adding a spell again returns false, and the spell remains
    // known.
    CPlayerKnownSpells spells(ObjectId(kIdTypeKnownSpells, 1));
    EXPECT_TRUE(spells.AddKnownSpell(visitor, Gid("G000SS0004")));
    EXPECT_FALSE(spells.AddKnownSpell(visitor, Gid("G000SS0004")));
    EXPECT_TRUE(spells.IsKnown(Gid("G000SS0004")));
    EXPECT_FALSE(spells.IsKnown(Gid("G000SS0005")));
}
