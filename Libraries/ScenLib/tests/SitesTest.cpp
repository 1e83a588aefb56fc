// Sites: the four kinds through the file, the tables and a message, what the merchant's buy flags
// keep, the goods operations, the mercenaries' order after a removal, the stored records a load
// refuses, their validity, and the visitors that change them.
#include "ScenObjectFixture.h"
#include "ScenPlayerFixture.h"
#include "ScenTablesFixture.h"
#include "ScenTestFixture.h"
#include "ScenUnitFixture.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitGenerator.h"
#include "GlobalData/IUsUnit.h"
#include "PlatformBase/KyByteOrder.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/ScenTableSchema.h"
#include "ScenLib/ScenarioFileHeader.h"
#include "ScenLib/SiteVisitors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace scentest;

namespace {

namespace us = unitsample;

// The tables the sites write, and their rows in the scenario built below.
const std::vector<ScenTableRows> kSiteTables = {
    {"SSite.dbf", 4}, {"SSiteV.dbf", 3}, {"SMerch.dbf", 2}, {"SMercs.dbf", 2}, {"SMage.dbf", 2}};

// Sorting makes the result independent of the order in which categories were added or read back,
// so two merchants compare equal when they buy the same set. An expected list must therefore be in
// sorted order too.
std::vector<std::string> BoughtTexts(const CNorSiteMerchant& merchant) {
    std::vector<std::string> texts;
    for (const LItemCategory& category : merchant.GetBoughtCategories())
        texts.push_back(category.GetText());
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Takes its argument by value and sorts that copy, so an expected list can be written in whatever
// order reads best and still match what BoughtTexts returns.
std::vector<std::string> SortedTexts(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

// The unit type of that base at that level, made by the generator when it is a generated one.
CNorvastID UnitAtLevel(const char* base, int level) {
    IUnitGenerator* generator = GlobalDataGet()->GetUnitGenerator();
    // Asking for the id does not by itself make the type, so GenerateUnitType runs before the id
    // is handed out. The check is an EXPECT because a fatal assertion cannot be used in a function
    // that returns a value; after a failure the id is returned all the same.
    const CNorvastID id = generator->GetGeneratedUnitId(Gid(base), level);
    EXPECT_TRUE(generator->GenerateUnitType(id)) << base << " " << level;
    return id;
}

// Joins name and level with a space, the level last, so that texts sort by name first and the last
// character can be swapped to get another one-digit level. A type that is no soldier gives "?".
std::string NameAndLevel(const CNorvastID& type) {
    const IUsSoldier* soldier = QueryIUsSoldier(FindGlobalUnitType(type));
    return soldier ? std::string(soldier->GetName()) + " " + std::to_string(soldier->GetLevel()) : "?";
}

// Creates the site under a fresh id of the map, inserts it and enters it in the plan. The position
// has to be set before AddToPlan, which is given nothing but the map and the site. The returned
// pointer is for further setup and must not be deleted by the caller, since the map's table holds
// the object from then on.
template <class T>
T* PlaceSite(CNorvastScenarioMap& map, const CKyPoint& cell, const char* title) {
    auto* site = new T(map.CreateId(CNorSite::kType));
    site->SetPosition(cell);
    site->SetTitle(title);
    site->SetDescription("A place to visit");
    EXPECT_TRUE(map.InsertObject(site));
    AddToPlan(map, *site);
    return site;
}

// A merchant with goods, bought categories and its mission set, visited by both players; a camp of
// a unique soldier and an archer; a tower of two spells visited by the dwarves; a trainer.
void BuildSites(CNorvastScenarioMap& map) {
    // The goods, spell and visitor calls below take a visitor bound to this map, while AddMerc and
    // AddBoughtCategory need none.
    CTestVisitor visitor(&map);
    const CNorvastID human = PlayerIdsOf(kHumanPlayer).player;
    const CNorvastID dwarf = PlayerIdsOf(kDwarfPlayer).player;

    auto* merchant = PlaceSite<CNorSiteMerchant>(map, CKyPoint(4, 4), "Market");
    merchant->SetIsoImage(7);
    ASSERT_TRUE(merchant->SetInterfaceImage("MERCH_01"));
    // The starting counts matter to later tests: adding 9997 to these 3 pieces would give 10000,
    // which is just past the limit of 9999.
    ASSERT_TRUE(merchant->AddGoods(visitor, Gid(sample::kArmour), 3));
    ASSERT_TRUE(merchant->AddGoods(visitor, Gid(sample::kHealPotion), 12));
    // All four potion categories are added together because the file and the tables keep a single
    // flag for them. With only one of the four here, a loaded merchant would buy more than this
    // one and the round trips would not match.
    for (const LItemCategory* category :
         {&LItemCategory::L_ARMOR, &LItemCategory::L_WAND, &LItemCategory::L_POTION_BOOST,
          &LItemCategory::L_POTION_HEAL, &LItemCategory::L_POTION_REVIVE, &LItemCategory::L_POTION_PERMANENT})
        merchant->AddBoughtCategory(*category);
    merchant->SetMission(true);
    merchant->SetAiPriority(5);
    // Two visitors here and one at the tower make the three rows expected of SSiteV.dbf.
    ASSERT_TRUE(merchant->AddVisiter(visitor, dwarf));
    ASSERT_TRUE(merchant->AddVisiter(visitor, human));

    auto* camp = PlaceSite<CNorSiteMercs>(map, CKyPoint(10, 4), "Camp");
    // One unique and one ordinary mercenary, so that a round trip which lost the flag or gave it
    // to both would be noticed.
    camp->AddMerc(Gid(us::kSoldier), true);
    camp->AddMerc(Gid(us::kArcher), false);

    auto* tower = PlaceSite<CNorSiteMage>(map, CKyPoint(16, 4), "Tower");
    ASSERT_TRUE(tower->AddSpell(visitor, Gid(sample::kBoostSpell)));
    ASSERT_TRUE(tower->AddSpell(visitor, Gid(sample::kAttackSpell)));
    ASSERT_TRUE(tower->AddVisiter(visitor, dwarf));

    // The trainer keeps its defaults and gets no visitor. Its untouched AI priority is checked
    // after a load, and the visitor test relies on its empty list.
    PlaceSite<CNorSiteTrainer>(map, CKyPoint(22, 4), "Trainer");
}

// Replaces the text value of the first field `name` after `anchor` (any length).
void ReplaceTextAfter(std::vector<uint8_t>& file, const std::string& anchor, const std::string& name,
                      const std::string& text) {
    // The search starts behind the file header, so header bytes cannot be taken for a field name.
    // The anchor picks the right record when several have a field of the same name; the first
    // match after it is the one changed.
    const size_t from = Find(file, anchor, kScenarioFileHeaderSize);
    ASSERT_NE(from, std::string::npos) << anchor;
    const size_t at = Find(file, name, from);
    ASSERT_NE(at, std::string::npos) << name;
    // The value follows the name directly: a 32-bit little-endian length, then that many bytes,
    // the closing zero included.
    const size_t value = at + name.size();
    const uint32_t stored = ky::GetLe32(file.data() + value);
    // The buffer starts out zeroed, so the byte after the copied text is already the terminator.
    // For "ABCDEFGH" the stored length is 9 and the whole value takes 4 + 8 + 1 = 13 bytes.
    std::vector<uint8_t> replacement(4 + text.size() + 1, 0);
    ky::PutLe32(replacement.data(), static_cast<uint32_t>(text.size() + 1));
    std::copy(text.begin(), text.end(), replacement.begin() + 4);
    // The old length and text go out together before the new ones come in at the same offset, so
    // the replacement may be longer or shorter than what was there. The iterator is worked out
    // again for the insertion because erasing invalidates it.
    file.erase(file.begin() + static_cast<ptrdiff_t>(value),
               file.begin() + static_cast<ptrdiff_t>(value + 4 + stored));
    file.insert(file.begin() + static_cast<ptrdiff_t>(value), replacement.begin(), replacement.end());
}

// Walks the object table and returns the first object whose dynamic type fits, or null when there
// is none. BuildSites makes one site of each kind, so asking for a concrete kind names exactly
// that site. The result is const; a test that wants to change a site goes through GetSiteForChange
// or a visitor.
template <class T>
const T* FirstSite(const CNorvastScenarioMap& map) {
    for (const CScenarioObjectTable::Node* node = map.GetTable().First(); node;
         node = map.GetTable().Next(node))
        if (const auto* site = dynamic_cast<const T*>(node->object.get())) return site;
    return nullptr;
}

// GoogleTest constructs a new fixture for each test, so what one test does to m_map is not seen by
// the next.
class Sites : public ScenGlobalsTest {
protected:
    // The order is fixed: the base class sets up the global data first, the object world then
    // supplies the players, and the sites come last because their goods, units and visitors refer
    // to both.
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        BuildObjectWorld(m_map);
        BuildSites(m_map);
        ASSERT_TRUE(m_map.RebuildIdCounters());
    }
    std::string Path(const char* name) const { return m_dir / name; }
    // Saves the scenario and returns the bytes of the file, which the load test then alters one
    // field at a time.
    std::vector<uint8_t> Saved() {
        std::string errors;
        EXPECT_TRUE(SaveMap(m_map, Path("s.sg"), &errors)) << errors;
        return kytest::ReadBytes(Path("s.sg"));
    }

    CNorvastScenarioMap m_map{ScenarioId()};
    kytest::TempDir m_dir;
};

} // namespace

// Saves, loads, compares the records and saves again. The getters are then read one by one,
// because a record comparison alone would not show that the loaded objects answer as the built
// ones do.
TEST_F(Sites, TheFileGivesTheSameSitesAndSavesThemAgainAlike) {
    std::string errors;
    ASSERT_TRUE(SaveMap(m_map, Path("1.sg"), &errors)) << errors;
    CNorvastScenarioMap second(ScenarioId());
    ASSERT_TRUE(LoadMap(second, Path("1.sg"), &errors)) << errors;
    EXPECT_TRUE(second.RebuildIdCounters());
    // The differences come back as texts, so a failure prints which records differ and not merely
    // that some do.
    EXPECT_EQ(RecordDifferences(second, m_map, false), std::vector<std::string>());
    ASSERT_TRUE(SaveMap(second, Path("2.sg"), &errors)) << errors;
    // Only the lengths of the two files are compared here; that the contents agree rests on the
    // record comparison above.
    EXPECT_EQ(kytest::ReadBytes(Path("2.sg")).size(), kytest::ReadBytes(Path("1.sg")).size());

    // What was read, beyond the records.
    const auto* merchant = FirstSite<CNorSiteMerchant>(second);
    const auto* camp = FirstSite<CNorSiteMercs>(second);
    const auto* tower = FirstSite<CNorSiteMage>(second);
    const auto* trainer = FirstSite<CNorSiteTrainer>(second);
    // Everything below dereferences these pointers, so a missing site has to end the test here.
    ASSERT_TRUE(merchant && camp && tower && trainer);
    EXPECT_EQ(merchant->GetCategory(), LSiteCategory::L_MERCHANT);
    EXPECT_EQ(camp->GetCategory(), LSiteCategory::L_MERCENARIES);
    EXPECT_EQ(tower->GetCategory(), LSiteCategory::L_MAGE_TOWER);
    EXPECT_EQ(trainer->GetCategory(), LSiteCategory::L_TRAINER);
    EXPECT_STREQ(merchant->GetTitle(), "Market");
    EXPECT_STREQ(merchant->GetInterfaceImage(), "MERCH_01");
    EXPECT_EQ(merchant->GetIsoImage(), 7);
    EXPECT_EQ(merchant->GetAiPriority(), 5);
    // BuildSites never sets the trainer's priority, so 3 is the default, carried through the file.
    EXPECT_EQ(trainer->GetAiPriority(), 3);
    EXPECT_TRUE(merchant->GetMission());
    ASSERT_EQ(merchant->SiteGoodsCount(), 2);
    // Goods keep the order in which they were added, so the armour is still the first entry after
    // loading.
    EXPECT_EQ(merchant->SiteGoodsBegin()->itemType, Gid(sample::kArmour));
    EXPECT_EQ(merchant->FindGoods(Gid(sample::kHealPotion))->count, 12);
    EXPECT_EQ(BoughtTexts(*merchant), SortedTexts({"L_ARMOR", "L_WAND", "L_POTION_BOOST", "L_POTION_HEAL",
                                                   "L_POTION_REVIVE", "L_POTION_PERMANENT"}));
    EXPECT_TRUE(merchant->HasVisiter(PlayerIdsOf(kHumanPlayer).player));
    EXPECT_EQ(merchant->GetVisiters().size(), 2u);
    ASSERT_EQ(camp->SiteGoodsCount(), 2);
    EXPECT_EQ(camp->SiteGoodsBegin()->unitType, Gid(us::kSoldier));
    EXPECT_TRUE(camp->SiteGoodsBegin()->unique);
    EXPECT_FALSE(camp->FindMerc(Gid(us::kArcher))->unique);
    EXPECT_EQ(std::vector<CNorvastID>(tower->SiteGoodsBegin(), tower->SiteGoodsEnd()),
              (std::vector<CNorvastID>{Gid(sample::kBoostSpell), Gid(sample::kAttackSpell)}));
    // Two entries, although the merchant holds 3 + 12 = 15 pieces.
    EXPECT_EQ(CountMerchantGoodsEntries(&second), 2);
    // Both pointers are cast to the base class so that the braced list has a single element type.
    // The const is cast away because IsValid is not a const method.
    for (const CNorSite* site :
         {static_cast<const CNorSite*>(merchant), static_cast<const CNorSite*>(trainer)})
        EXPECT_TRUE(const_cast<CNorSite*>(site)->IsValid(&second));
}

TEST_F(Sites, TablesAndMessagesGiveTheSameSites) {
    // The tables must exist in the directory before the map is saved into them.
    CreateTestTables(m_dir.Path());
    std::string errors;
    ASSERT_TRUE(SaveMapToTables(m_map, m_dir.Path(), &errors)) << errors;
    CNorvastScenarioMap fromTables(ScenarioId());
    ASSERT_TRUE(LoadMapFromTables(fromTables, m_dir.Path(), &errors)) << errors;
    EXPECT_TRUE(fromTables.RebuildIdCounters());
    EXPECT_EQ(RecordDifferences(fromTables, m_map, false), std::vector<std::string>());
    // The row counts follow from BuildSites: four sites, three visits, and two entries each of
    // goods, mercenaries and spells.
    for (const ScenTableRows& table : kSiteTables)
        EXPECT_EQ(SortedSchemaRows(m_dir.Path(), table.table).size(), table.rows) << table.table;
    // The site record's own visitor column stays empty; the visitors are rows of their table.
    const std::vector<std::string> visiterColumn = TableRows(m_dir / "SSite.dbf", {"VISITER"});
    ASSERT_EQ(visiterColumn.size(), 4u);
    for (const std::string& row : visiterColumn)
        EXPECT_EQ(row, "VISITER=" + Text(CNorvastID()));
    // The filter picks out the merchant's row by its id, as the table also holds the rows of the
    // other three sites.
    const std::string merchantFilter =
        "SITE_ID = \"" + Text(FirstSite<CNorSiteMerchant>(m_map)->GetId()) + "\"";
    const std::vector<std::string> merchantRows = TableRows(
        m_dir / "SSite.dbf", {"BUY_ARMOR", "BUY_JEWEL", "BUY_POTION", "BUY_WAND", "QTY_ITEM", "MISSION"},
        merchantFilter.c_str());
    // Jewels were never added, hence the one F. The four potion categories share the BUY_POTION
    // column, and QTY_ITEM counts entries, not pieces.
    EXPECT_EQ(merchantRows, (std::vector<std::string>{
                                "BUY_ARMOR=T|BUY_JEWEL=F|BUY_POTION=T|BUY_WAND=T|QTY_ITEM=2|MISSION=T"}));

    // The second set of tables needs a directory of its own, or it would overwrite the set it is
    // compared with. Rows are compared sorted, so their order in a table does not matter.
    kytest::TempDir again;
    CreateTestTables(again.Path());
    ASSERT_TRUE(SaveMapToTables(fromTables, again.Path(), &errors)) << errors;
    for (const ScenTableRows& table : kSiteTables)
        EXPECT_EQ(SortedSchemaRows(again.Path(), table.table), SortedSchemaRows(m_dir.Path(), table.table))
            << table.table;

    // The message is made from the map that came out of the tables, yet the result is compared
    // with the original. A loss in either step would show.
    const std::unique_ptr<CNorvastScenarioMap> fromMessage = ThroughMessage(fromTables);
    ASSERT_TRUE(fromMessage);
    EXPECT_TRUE(fromMessage->RebuildIdCounters());
    EXPECT_EQ(RecordDifferences(*fromMessage, m_map, false), std::vector<std::string>());
    EXPECT_EQ(CountMerchantGoodsEntries(fromMessage.get()), 2);
}

// The library's own writer and reader could share a mistake and still agree with each other.
// Reading the tables with the Python package dbfread checks the row counts independently.
TEST_F(Sites, AnOutsideReaderReadsTheSiteTables) {
    KY_REQUIRE_PYTHON("dbfread");
    CreateTestTables(m_dir.Path());
    std::string errors;
    ASSERT_TRUE(SaveMapToTables(m_map, m_dir.Path(), &errors)) << errors;
    ExpectOutsideReaderRows(m_dir.Path(), kSiteTables);
}

// Bought categories are stored as a few flags, so a save and load does not always return the set
// that was put in. A category without a flag is lost, and any one potion category comes back as
// all four. In the last case eight categories go in and eleven come out, since L_POTION_REVIVE
// brings the other three with it.
TEST_F(Sites, TheBuyFlagsKeepWhatTheyCanHold) {
    struct Case {
        const char* what;
        std::vector<const LItemCategory*> bought;
        // Compared directly with the sorted output of BoughtTexts, so each list must be sorted as
        // well.
        std::vector<std::string> read;
    };
    const std::vector<Case> cases = {
        {"one potion category brings back all four",
         {&LItemCategory::L_POTION_HEAL},
         {"L_POTION_BOOST", "L_POTION_HEAL", "L_POTION_PERMANENT", "L_POTION_REVIVE"}},
        {"an orb has no flag", {&LItemCategory::L_ORB}, {}},
        {"talismans, travel items and specials have none either",
         {&LItemCategory::L_TALISMAN, &LItemCategory::L_TRAVEL_ITEM, &LItemCategory::L_SPECIAL,
          &LItemCategory::L_JEWEL},
         {"L_JEWEL"}},
        {"every flag",
         {&LItemCategory::L_ARMOR, &LItemCategory::L_JEWEL, &LItemCategory::L_WEAPON,
          &LItemCategory::L_BANNER, &LItemCategory::L_POTION_REVIVE, &LItemCategory::L_SCROLL,
          &LItemCategory::L_WAND, &LItemCategory::L_VALUABLE},
         SortedTexts({"L_ARMOR", "L_JEWEL", "L_WEAPON", "L_BANNER", "L_POTION_BOOST", "L_POTION_HEAL",
                      "L_POTION_REVIVE", "L_POTION_PERMANENT", "L_SCROLL", "L_WAND", "L_VALUABLE"})},
    };
    const CNorvastID id = FirstSite<CNorSiteMerchant>(m_map)->GetId();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cast holds because the id was taken from a merchant.
        auto* merchant = static_cast<CNorSiteMerchant*>(GetSiteForChange(&m_map, id));
        // All cases use the same map, so the categories left by BuildSites or by the case before
        // must go first.
        merchant->ClearBoughtCategories();
        for (const LItemCategory* category : c.bought)
            merchant->AddBoughtCategory(*category);
        std::string errors;
        ASSERT_TRUE(SaveMap(m_map, Path("b.sg"), &errors)) << errors;
        CNorvastScenarioMap read(ScenarioId());
        ASSERT_TRUE(LoadMap(read, Path("b.sg"), &errors)) << errors;
        const CNorSite* site = GetSite(&read, id);
        ASSERT_NE(site, nullptr);
        EXPECT_EQ(BoughtTexts(*dynamic_cast<const CNorSiteMerchant*>(site)), c.read);
    }
}

// The limit of 9999 applies when pieces join an existing entry: 9997 + 5 = 10002 is cut to 9999. A
// first entry is taken as given, so 20000 scrolls stay 20000. The merchants here stand alone and
// are never inserted into the map.
TEST_F(Sites, GoodsStopAtTheLimitOnlyWhenAddedToAnEntry) {
    CTestVisitor visitor(&m_map);
    CNorSiteMerchant merchant(ObjectId(CNorSite::kType, 50));
    const CNorvastID armour = Gid(sample::kArmour);
    const CNorvastID scroll = Gid(sample::kScroll);
    ASSERT_TRUE(merchant.AddGoods(visitor, armour, 9997));
    ASSERT_TRUE(merchant.AddGoods(visitor, armour, 5));
    EXPECT_EQ(merchant.FindGoods(armour)->count, 9999);
    ASSERT_TRUE(merchant.AddGoods(visitor, scroll, 20000));
    EXPECT_EQ(merchant.FindGoods(scroll)->count, 20000);
    // Added to the 9999 already there, this count would overflow a 32-bit int, so the limit has to
    // hold without relying on the plain sum.
    ASSERT_TRUE(merchant.AddGoods(visitor, armour, 2147483647));
    EXPECT_EQ(merchant.FindGoods(armour)->count, 9999);
    EXPECT_EQ(merchant.SiteGoodsCount(), 2);

    CNorSiteMerchant small(ObjectId(CNorSite::kType, 51));
    ASSERT_TRUE(small.AddGoods(visitor, scroll, 2));
    // Each removal takes a single piece: two become one, then the entry itself disappears, so no
    // entry with a count of zero stays behind. A further removal reports failure, just as for
    // goods that were never listed.
    EXPECT_TRUE(small.RemoveGoods(visitor, scroll));
    EXPECT_EQ(small.FindGoods(scroll)->count, 1);
    EXPECT_TRUE(small.RemoveGoods(visitor, scroll));
    // A missing type is reported as the end iterator, so a lookup is compared with SiteGoodsEnd()
    // and not with null.
    EXPECT_EQ(small.FindGoods(scroll), small.SiteGoodsEnd());
    EXPECT_FALSE(small.RemoveGoods(visitor, scroll));
    EXPECT_FALSE(small.RemoveGoods(visitor, armour));

    // Entries, not pieces, of merchants only.
    EXPECT_EQ(CountMerchantGoodsEntries(&m_map), 2);
    EXPECT_EQ(CountMerchantGoodsEntries(nullptr), 0);
}

TEST_F(Sites, SpellsAreListedOnceAndRemovingAMercenaryOrdersTheRest) {
    CTestVisitor visitor(&m_map);
    CNorSiteMage tower(ObjectId(CNorSite::kType, 52));
    const CNorvastID spell = Gid(sample::kLowerSpell);
    EXPECT_FALSE(tower.RemoveSpell(visitor, spell));
    EXPECT_TRUE(tower.AddSpell(visitor, spell));
    EXPECT_FALSE(tower.AddSpell(visitor, spell));
    EXPECT_EQ(tower.SiteGoodsCount(), 1);
    EXPECT_TRUE(tower.RemoveSpell(visitor, spell));
    EXPECT_EQ(tower.FindSpell(spell), tower.SiteGoodsEnd());

    // Two names, the later one at two levels.
    const bool soldierFirst = NameAndLevel(Gid(us::kSoldier)) < NameAndLevel(Gid(us::kArcher));
    const char* a = soldierFirst ? us::kSoldier : us::kArcher;
    const char* b = soldierFirst ? us::kArcher : us::kSoldier;
    const CNorvastID b2 = UnitAtLevel(b, 2);
    // Makes sure that b2 has the same name as b and differs only in its level. Swapping the last
    // character works because the base level has one digit.
    ASSERT_EQ(NameAndLevel(b2), NameAndLevel(Gid(b)).substr(0, NameAndLevel(Gid(b)).size() - 1) + "2");
    CNorSiteMercs camp(ObjectId(CNorSite::kType, 53));
    // The units go in out of order on purpose, with b at level 2 ahead of both a and b. The big
    // soldier is there only to be removed, as it is a successful removal that sorts the list.
    camp.AddMerc(b2, false);
    camp.AddMerc(Gid(a), true);
    camp.AddMerc(Gid(b), false);
    camp.AddMerc(Gid(us::kBigSoldier), false);
    EXPECT_FALSE(camp.RemoveMerc(visitor, Gid(us::kLeader)));
    EXPECT_EQ(camp.SiteGoodsBegin()->unitType, b2) << "a refused removal orders nothing";
    ASSERT_TRUE(camp.RemoveMerc(visitor, Gid(us::kBigSoldier)));
    std::vector<CNorvastID> order;
    for (auto it = camp.SiteGoodsBegin(); it != camp.SiteGoodsEnd(); ++it)
        order.push_back(it->unitType);
    // Sorted by name and then by level: from b2, a, b the order becomes a, b, b2.
    EXPECT_EQ(order, (std::vector<CNorvastID>{Gid(a), Gid(b), b2}));
    // The unique flag moves with its entry when the list is sorted.
    EXPECT_TRUE(camp.FindMerc(Gid(a))->unique);
}

// Each case alters one field in the bytes of a good file and loads the result. The accepted values
// next to the refused ones mark the bounds: eight characters for an interface image pass and nine
// do not, and a goods entry needs at least one piece, so 1 passes while 0 and -3 are refused.
TEST_F(Sites, StoredSitesThatAreReadOrRefused) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        // The exact message expected from the load; empty means that the load succeeds.
        std::string error;
        // The load gives back the records as built.
        bool same = false;
    };
    const std::vector<Case> cases = {
        {"as saved", [](std::vector<uint8_t>&) {}, "", true},
        {"an interface image of eight characters",
         [](std::vector<uint8_t>& f) { ReplaceTextAfter(f, "IMG_ISO", "IMG_INTF", "ABCDEFGH"); }, "", false},
        {"an interface image of nine characters",
         [](std::vector<uint8_t>& f) { ReplaceTextAfter(f, "IMG_ISO", "IMG_INTF", "ABCDEFGHI"); },
         "Scenario: Error invalid value 'ABCDEFGHI' in field 'IMG_INTF'"},
        {"a player in the site record's visitor column is dropped",
         [](std::vector<uint8_t>& f) {
             ReplaceTextAfter(f, "TXT_DESC", "VISITER", Text(PlayerIdsOf(kHumanPlayer).player));
         },
         "", true},
        {"an item type the global data lacks",
         [](std::vector<uint8_t>& f) { ReplaceTextAfter(f, "QTY_ITEM", "ITEM_ID", "G000IG0999"); },
         "SiteMerchant: Error streaming item 'G000IG0999'"},
        {"a goods count below zero", [](std::vector<uint8_t>& f) { EditIntField(f, "QTY_ITEM", -1); },
         "Scenario: Error invalid value '-1' in field 'QTY_ITEM'"},
        {"a goods entry of no pieces", [](std::vector<uint8_t>& f) { EditIntField(f, "ITEM_COUNT", 0); },
         "Scenario: Error invalid value '0' in field 'ITEM_COUNT'"},
        {"a goods entry of fewer than none",
         [](std::vector<uint8_t>& f) { EditIntField(f, "ITEM_COUNT", -3); },
         "Scenario: Error invalid value '-3' in field 'ITEM_COUNT'"},
        {"a goods entry of one piece", [](std::vector<uint8_t>& f) { EditIntField(f, "ITEM_COUNT", 1); }, "",
         false},
        {"a mercenary base type the global data lacks",
         [](std::vector<uint8_t>& f) { ReplaceTextAfter(f, "QTY_UNIT", "UNIT_ID", "G000UU0999"); },
         "NorUnit: Invalid unit type 'G000UU0999'"},
        {"a mercenary without a type",
         [](std::vector<uint8_t>& f) { ReplaceTextAfter(f, "QTY_UNIT", "UNIT_ID", Text(CNorvastID())); },
         "SiteMerc: Error streaming unit 'G000000000'"},
        {"a spell the global data lacks",
         [](std::vector<uint8_t>& f) { ReplaceTextAfter(f, "QTY_SPELL", "SPELL_ID", "G000SS0999"); },
         "SiteMage: Error streaming spell 'G000SS0999'"},
    };
    const std::vector<uint8_t> saved = Saved();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that edits do not add up.
        std::vector<uint8_t> file = saved;
        c.change(file);
        CNorvastScenarioMap map(ScenarioId());
        EXPECT_EQ(LoadBytes(map, Path("load.sg"), file), c.error);
        // Some changed files load well but rightly differ from the original, such as the one with
        // a single piece of goods, so only the cases marked as same are compared.
        if (c.same) {
            EXPECT_EQ(RecordDifferences(map, m_map, false), std::vector<std::string>());
        }
    }
}

// SetPosition does not update the plan, so a site moved after it was placed no longer matches the
// cells entered for it, and even one cell is enough to make it invalid. Visitors are checked as
// well: each id must belong to an existing player.
TEST_F(Sites, ValidityOfPlaceAndVisitors) {
    struct Case {
        const char* what;
        std::function<void(CNorvastScenarioMap&, CNorSite&)> change;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"as built", [](CNorvastScenarioMap&, CNorSite&) {}, true},
        {"moved off its cells in the plan",
         [](CNorvastScenarioMap&, CNorSite& s) { s.SetPosition(CKyPoint(30, 30)); }, false},
        {"moved by one cell", [](CNorvastScenarioMap&, CNorSite& s) { s.SetPosition(CKyPoint(5, 4)); },
         false},
        {"a visitor that is a player",
         [](CNorvastScenarioMap& map, CNorSite& s) {
             CTestVisitor visitor(&map);
             s.AddVisiter(visitor, PlayerIdsOf(kDwarfPlayer).player);
         },
         true},
        {"a visitor that is no player",
         [](CNorvastScenarioMap& map, CNorSite& s) {
             CTestVisitor visitor(&map);
             s.AddVisiter(visitor, ObjectId(CNorSite::kType, 0));
         },
         false},
        {"a visitor of no object",
         [](CNorvastScenarioMap& map, CNorSite& s) {
             CTestVisitor visitor(&map);
             s.AddVisiter(visitor, PlayerIdsOf(9).player);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a map of its own with a newly placed trainer, because most of the
        // changes leave the site invalid.
        CNorvastScenarioMap map(ScenarioId());
        BuildObjectWorld(map);
        auto* trainer = PlaceSite<CNorSiteTrainer>(map, CKyPoint(4, 4), "Trainer");
        c.change(map, *trainer);
        EXPECT_EQ(trainer->IsValid(&map), c.valid);
    }
    // A name longer than eight characters is refused and changes nothing.
    CNorSiteTrainer trainer(ObjectId(CNorSite::kType, 60));
    EXPECT_TRUE(trainer.SetInterfaceImage("TRAINER1"));
    EXPECT_FALSE(trainer.SetInterfaceImage("TRAINER12"));
    EXPECT_STREQ(trainer.GetInterfaceImage(), "TRAINER1");
}

TEST_F(Sites, VisitorsJoinAnySiteOnce) {
    const CNorvastID trainer = FirstSite<CNorSiteTrainer>(m_map)->GetId();
    const CNorvastID human = PlayerIdsOf(kHumanPlayer).player;
    EXPECT_TRUE(VisitorSiteAddVisiter(trainer, human, &m_map, kVisitorCheck));
    EXPECT_FALSE(GetSite(&m_map, trainer)->HasVisiter(human)) << "a check changes nothing";
    EXPECT_TRUE(VisitorSiteAddVisiter(trainer, human, &m_map, kVisitorApply));
    // Repeating the visit succeeds but adds nothing, so the list still has one entry.
    EXPECT_TRUE(VisitorSiteAddVisiter(trainer, human, &m_map, kVisitorApply));
    EXPECT_EQ(GetSite(&m_map, trainer)->GetVisiters().size(), 1u);
    EXPECT_TRUE(m_map.GetChangedSet().count(trainer));
}

// First applies each kind of change that should work, then runs a list of calls that must be
// refused. The second part depends on the first: the scrolls have been sold out and the archer
// hired by then, which is why selling or hiring them again fails.
TEST_F(Sites, SiteVisitorsChangeTheirKindOfSite) {
    const CNorvastID merchant = FirstSite<CNorSiteMerchant>(m_map)->GetId();
    const CNorvastID camp = FirstSite<CNorSiteMercs>(m_map)->GetId();
    const CNorvastID tower = FirstSite<CNorSiteMage>(m_map)->GetId();
    // Looks the merchant up anew on each call, so no pointer or iterator is kept across a change.
    // A type that is not listed counts as 0.
    auto goods = [&](const char* type) {
        const auto* site = FirstSite<CNorSiteMerchant>(m_map);
        const auto it = site->FindGoods(Gid(type));
        return it == site->SiteGoodsEnd() ? 0 : it->count;
    };
    // The merchant starts with 3 pieces, and 3 + 9997 = 10000 is cut to 9999.
    EXPECT_TRUE(VisitorMerchantAddItem(merchant, Gid(sample::kArmour), 9997, &m_map, kVisitorApply));
    EXPECT_EQ(goods(sample::kArmour), 9999);
    EXPECT_TRUE(VisitorMerchantAddItem(merchant, Gid(sample::kScroll), 2, &m_map, kVisitorApply));
    EXPECT_EQ(goods(sample::kScroll), 2);
    EXPECT_TRUE(VisitorMerchantDelItem(merchant, Gid(sample::kScroll), &m_map, kVisitorApply));
    EXPECT_EQ(goods(sample::kScroll), 1);
    EXPECT_TRUE(VisitorMerchantDelItem(merchant, Gid(sample::kScroll), &m_map, kVisitorApply));
    // Selling the last scroll removed its entry, leaving the armour and the healing potion.
    EXPECT_EQ(FirstSite<CNorSiteMerchant>(m_map)->SiteGoodsCount(), 2);
    EXPECT_TRUE(VisitorMageDelSpell(tower, Gid(sample::kBoostSpell), &m_map, kVisitorApply));
    EXPECT_EQ(FirstSite<CNorSiteMage>(m_map)->SiteGoodsCount(), 1);
    EXPECT_TRUE(VisitorMercDelUnit(camp, Gid(us::kArcher), &m_map, kVisitorApply));
    EXPECT_EQ(FirstSite<CNorSiteMercs>(m_map)->SiteGoodsCount(), 1);

    const CNorvastID human = PlayerIdsOf(kHumanPlayer).player;
    struct Refusal {
        const char* what;
        // Takes the mode as a parameter so that the same call can be run both as a check and for
        // real.
        std::function<bool(int)> run;
    };
    // The refusals cover ids that name nothing, ids of the wrong kind of object, types that are
    // unknown or not listed, and counts below one. Valuables are turned down as goods to sell,
    // even though a merchant can have them among its bought categories.
    const std::vector<Refusal> refusals = {
        {"a visit to a missing site",
         [&](int mode) { return VisitorSiteAddVisiter(ObjectId(CNorSite::kType, 90), human, &m_map, mode); }},
        {"a visit to a player", [&](int mode) { return VisitorSiteAddVisiter(human, human, &m_map, mode); }},
        {"a visit by a missing player",
         [&](int mode) { return VisitorSiteAddVisiter(camp, PlayerIdsOf(9).player, &m_map, mode); }},
        {"a visit by a site", [&](int mode) { return VisitorSiteAddVisiter(camp, tower, &m_map, mode); }},
        {"a visit by nobody",
         [&](int mode) { return VisitorSiteAddVisiter(camp, CNorvastID(), &m_map, mode); }},
        {"a spell the tower does not list",
         [&](int mode) { return VisitorMageDelSpell(tower, Gid(sample::kLowerSpell), &m_map, mode); }},
        {"a spell of a merchant",
         [&](int mode) { return VisitorMageDelSpell(merchant, Gid(sample::kAttackSpell), &m_map, mode); }},
        {"a spell of a missing tower",
         [&](int mode) {
             return VisitorMageDelSpell(ObjectId(CNorSite::kType, 90), Gid(sample::kAttackSpell), &m_map,
                                        mode);
         }},
        {"valuables to sell",
         [&](int mode) { return VisitorMerchantAddItem(merchant, Gid(sample::kValuable), 1, &m_map, mode); }},
        {"an item type the global data lacks",
         [&](int mode) { return VisitorMerchantAddItem(merchant, Gid("G000IG0999"), 1, &m_map, mode); }},
        {"no pieces",
         [&](int mode) { return VisitorMerchantAddItem(merchant, Gid(sample::kScroll), 0, &m_map, mode); }},
        {"fewer than no pieces",
         [&](int mode) { return VisitorMerchantAddItem(merchant, Gid(sample::kArmour), -5, &m_map, mode); }},
        {"goods for a mage tower",
         [&](int mode) { return VisitorMerchantAddItem(tower, Gid(sample::kScroll), 1, &m_map, mode); }},
        {"selling goods the merchant lacks",
         [&](int mode) { return VisitorMerchantDelItem(merchant, Gid(sample::kScroll), &m_map, mode); }},
        {"selling goods of a camp",
         [&](int mode) { return VisitorMerchantDelItem(camp, Gid(sample::kArmour), &m_map, mode); }},
        {"hiring a unit the camp lacks",
         [&](int mode) { return VisitorMercDelUnit(camp, Gid(us::kArcher), &m_map, mode); }},
        {"hiring from a merchant",
         [&](int mode) { return VisitorMercDelUnit(merchant, Gid(us::kSoldier), &m_map, mode); }},
        {"hiring from the empty id",
         [&](int mode) { return VisitorMercDelUnit(CNorvastID(), Gid(us::kSoldier), &m_map, mode); }},
    };
    // The whole list runs inside one comparison, so a refused call that still altered the scenario
    // would be noticed.
    ExpectNothingChanges(m_map, Path("refused.sg"), [&] {
        for (const Refusal& refusal : refusals) {
            // Both modes must refuse: applying has to make the same tests itself and may not count
            // on a check having been run before.
            EXPECT_FALSE(refusal.run(kVisitorCheck)) << refusal.what;
            EXPECT_FALSE(refusal.run(kVisitorApply)) << refusal.what;
        }
    });
}
