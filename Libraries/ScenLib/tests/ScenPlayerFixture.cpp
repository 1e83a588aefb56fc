/*
 * Builds a small scenario of three players in memory and gives tests the means to compare two
 * maps, swap the loaded Globals and patch a saved file. Identifiers are derived from a counter and
 * the scenario's number, so objects can refer to each other before they exist. A comparison walks
 * the expected map, looks each object up by identifier in the other map and picks the field checks
 * from its dynamic class. The Globals variant works on the test world shared through
 * ScenGlobalsTest, so it changes what other code sees until it is destroyed. The file edits share
 * one search that starts after the header and rely on a field being its name followed directly by
 * its value.
 */
#include "ScenPlayerFixture.h"

#include "GlobalData/CGlobalData.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorMountains.h"
#include "ScenLib/CNorQuestLog.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastMapBlock.h"
#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CPlayerBuildings.h"
#include "ScenLib/CPlayerKnownSpells.h"
#include "ScenLib/CScenarioInfo.h"
#include "PlatformBase/KyByteOrder.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/ScenarioFileHeader.h"
#include "ScenTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <typeinfo>

namespace scentest {

namespace {


} // namespace

CNorvastID Gid(const char* text) {
    return CNorvastID::FromString(text);
}

// The four identifiers share counter and scenario number and differ only in their type, so anyone
// who knows the counter can work out what a player owns without looking at the map.
PlayerIds PlayerIdsOf(int counter, int number) {
    return {ObjectId(kIdTypePlayer, counter, number), ObjectId(kIdTypeKnownSpells, counter, number),
            ObjectId(kIdTypePlayerBuildings, counter, number), ObjectId(kIdTypeFog, counter, number)};
}

// Works on a copy of `data` and overwrites its known-spells, buildings and fog identifiers, so
// whatever the caller set there is ignored. No fog object is inserted: the fog identifier names an
// object that is there only if the caller adds one. A refused insertion is a non-fatal failure,
// and the player is still returned.
CNorPlayer* AddPlayer(CNorvastScenarioMap& map, int counter, const CNorPlayerData& data,
                      const KyVector<CNorvastID>& spells, const KyVector<CNorvastID>& buildings) {
    // The scenario number comes from the map, so the identifiers belong to the scenario the
    // objects go into.
    const PlayerIds ids = PlayerIdsOf(counter, map.GetId().GetNumber());
    CNorPlayerData d = data;
    d.knownSpells = ids.knownSpells;
    d.buildings = ids.buildings;
    d.fog = ids.fog;
    auto* player = new CNorPlayer(ids.player, d);
    EXPECT_TRUE(map.InsertObject(player));
    EXPECT_TRUE(map.InsertObject(new CPlayerKnownSpells(ids.knownSpells, spells)));
    EXPECT_TRUE(map.InsertObject(new CPlayerBuildings(ids.buildings, buildings)));
    return player;
}

void BuildPlayerWorld(CNorvastScenarioMap& map) {
    const int number = map.GetId().GetNumber();
    CScenarioInfoData info;
    info.name = "Three Crowns";
    info.description = "Players and what they own";
    info.creator = "Tests";
    info.currentTurn = TurnValue(7);
    info.races = {LRaceCategory::L_HUMAN, LRaceCategory::L_DWARF, LRaceCategory::L_NEUTRAL};
    info.campaign = CNorvastID();
    info.maxUnit = 3;
    map.InsertObject(new CScenarioInfo(CScenarioInfo::MakeId(map.GetId()), info));

    // Worked out before any player is added, because the references cross: the first player's
    // spies name the second, and the second names the first as spy target and captor.
    const CNorvastID human = PlayerIdsOf(kHumanPlayer, number).player;
    const CNorvastID dwarf = PlayerIdsOf(kDwarfPlayer, number).player;
    const CNorvastID neutral = PlayerIdsOf(kNeutralPlayer, number).player;

    CNorPlayerData p;
    p.name = "Aldric";
    p.description = "Lord of the two rivers";
    p.face = 2;
    p.race = Gid(sample::kHumanRace);
    p.lord = Gid(sample::kHumanMage);
    p.attitude = LAttitudesCategory::L_AI_LARGE;
    p.breaks = 1;
    p.researchTurn = TurnValue(3);
    p.constructionTurn = TurnValue(5);
    p.spies = {dwarf};
    p.bank = CCurrency("G0500:R0010:Y0020:E0030:W0040");
    p.spellBank = CCurrency("G0000:R0001:Y0002:E0003:W0004");
    p.human = true;
    // The lists are out of order on purpose of the data: spells 5, 1, 3 and buildings 4, 1. A save
    // that sorts them gives different bytes from one that does not, while the length stays the
    // same.
    AddPlayer(map, kHumanPlayer, p, {Gid("G000SS0005"), Gid("G000SS0001"), Gid("G000SS0003")},
              {Gid(sample::kFighters2), Gid(sample::kGuild)});

    CNorPlayerData d;
    d.name = "Brunhild";
    d.description = "Queen under the mountain";
    d.face = 3;
    d.race = Gid(sample::kDwarfRace);
    d.lord = Gid(sample::kDwarfWarrior);
    d.attitude = LAttitudesCategory::L_AI_HUMONGOUS;
    // Turn 0 is set explicitly here, while the construction turn keeps the default of
    // CNorPlayerData; the first player sets both to other values.
    d.researchTurn = TurnValue(0);
    d.spies = {human};
    d.bank = CCurrency("G0100:R0007:Y0007:E0007:W0007");
    // The one player of this world with a captor, so a comparison sees this field both set and
    // left at its default.
    d.capturedBy = human;
    AddPlayer(map, kDwarfPlayer, d, {Gid("G000SS0002")}, {Gid(sample::kDwarfGuild)});

    CNorPlayerData n;
    n.name = "Wilds";
    n.race = Gid(sample::kNeutralRace);
    n.lord = Gid(sample::kNeutralMage);
    n.attitude = LAttitudesCategory::L_AI_SMALL;
    // Spells and buildings fall back to the empty default lists, but both objects are still
    // inserted, so the world also holds lists with no entries.
    AddPlayer(map, kNeutralPlayer, n);

    // The first three sub-races have an empty name and banner 0. The fourth has a name and banner
    // 7 and belongs to the neutral player too, so one player owns two sub-races.
    map.InsertObject(
        new CNorSubRace(ObjectId(kIdTypeSubRace, 1, number), LSubRaceCategory::L_HUMAN, human, "", 0));
    map.InsertObject(
        new CNorSubRace(ObjectId(kIdTypeSubRace, 2, number), LSubRaceCategory::L_DWARF, dwarf, "", 0));
    map.InsertObject(
        new CNorSubRace(ObjectId(kIdTypeSubRace, 3, number), LSubRaceCategory::L_NEUTRAL, neutral, "", 0));
    map.InsertObject(new CNorSubRace(ObjectId(kIdTypeSubRace, 4, number), LSubRaceCategory::L_CUSTOM, neutral,
                                     "River folk", 7));

    // The records are built from one-byte race values, so the category's value is narrowed
    // explicitly.
    auto value = [](const LRaceCategory& race) { return static_cast<uint8_t>(race.GetValue()); };
    // Three races make three pairs, and each pair appears once. Which race comes first matters to
    // the comparison, which checks race1 and race2 separately: neutral with human is not equal to
    // human with neutral.
    KyVector<CDiplomacyRecord> records;
    records.push_back({value(LRaceCategory::L_HUMAN), value(LRaceCategory::L_DWARF),
                       CDiplomacyRecord::MakeRelation(true, 70, 55, 4, false)});
    records.push_back({value(LRaceCategory::L_NEUTRAL), value(LRaceCategory::L_HUMAN),
                       CDiplomacyRecord::MakeRelation(false, 10, 20, 0, false)});
    records.push_back({value(LRaceCategory::L_DWARF), value(LRaceCategory::L_NEUTRAL),
                       CDiplomacyRecord::MakeRelation(false, 40, 40, 2, true)});
    map.InsertObject(new CNorDiplomacy(GetDiplomacyId(map.GetId()), records));

    // The entries name events by identifier only; this world contains no event objects. Two
    // players share event 1 and the human player has a second entry, so neither player nor event
    // alone tells the entries apart.
    auto* log = new CNorQuestLog(GetQuestLogId(map.GetId()));
    log->AddEntry(human, 1, 2, 0, ObjectId(kIdTypeEvent, 1, number), 0);
    log->AddEntry(dwarf, 1, 3, 0, ObjectId(kIdTypeEvent, 1, number), 1);
    log->AddEntry(human, 2, 6, 0, ObjectId(kIdTypeEvent, 4, number), 2);
    map.InsertObject(log);
}

namespace {

// Gives null when the object is of another class, so one call serves both as the test and as the
// conversion in the chain below.
template <class T>
const T* As(const INorScenarioObject* object) {
    return dynamic_cast<const T*>(object);
}

void ExpectSamePlayer(const CNorPlayer& a, const CNorPlayer& b) {
    EXPECT_EQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.GetDescription(), b.GetDescription());
    EXPECT_EQ(a.GetFace(), b.GetFace());
    EXPECT_EQ(a.GetRaceId(), b.GetRaceId());
    EXPECT_EQ(a.GetLordId(), b.GetLordId());
    EXPECT_EQ(a.GetRaceType(), b.GetRaceType());
    EXPECT_EQ(a.GetAttitude(), b.GetAttitude());
    EXPECT_EQ(a.GetBreaks(), b.GetBreaks());
    EXPECT_EQ(a.GetFogId(), b.GetFogId());
    EXPECT_EQ(a.GetKnownSpellsId(), b.GetKnownSpellsId());
    EXPECT_EQ(a.GetBuildingsId(), b.GetBuildingsId());
    EXPECT_EQ(a.GetResearchTurn(), b.GetResearchTurn());
    EXPECT_EQ(a.GetConstructionTurn(), b.GetConstructionTurn());
    // Copied into std::vector, whose comparison takes size and order into account: the same spies
    // in another order are a difference.
    EXPECT_EQ(std::vector<CNorvastID>(a.GetSpies().begin(), a.GetSpies().end()),
              std::vector<CNorvastID>(b.GetSpies().begin(), b.GetSpies().end()));
    EXPECT_EQ(a.GetBank(), b.GetBank());
    EXPECT_EQ(a.GetSpellBank(), b.GetSpellBank());
    EXPECT_EQ(a.IsHuman(), b.IsHuman());
    EXPECT_EQ(a.GetCapturedBy(), b.GetCapturedBy());
}

// Copies the identifiers in the order the list holds them, without sorting, so a list that a save
// has reordered does not equal the original.
template <class List>
std::vector<CNorvastID> ListIds(const List& list) {
    return std::vector<CNorvastID>(list.Begin(), list.End());
}

// Compares two objects field by field according to their class. A class without a branch ends in a
// failure, so a new kind of object needs a branch here before a map holding it can pass.
void ExpectSameObject(const INorScenarioObject& a, const INorScenarioObject& b) {
    // typeid of a reference to a polymorphic object gives its real class. Stopping here on a
    // difference is what lets the branches dereference the cast of `b` without a null check: if
    // `a` converts, `b` does too.
    ASSERT_TRUE(typeid(a) == typeid(b)) << Text(a.GetId());
    // Adds the identifier to each failure below, since most of the checks print only the values.
    // It is destroyed on return, so it does not leak into the next object's messages.
    SCOPED_TRACE(Text(a.GetId()));
    if (const auto* player = As<CNorPlayer>(&a)) {
        ExpectSamePlayer(*player, *As<CNorPlayer>(&b));
    } else if (const auto* spells = As<CPlayerKnownSpells>(&a)) {
        EXPECT_EQ(ListIds(*spells), ListIds(*As<CPlayerKnownSpells>(&b)));
    } else if (const auto* buildings = As<CPlayerBuildings>(&a)) {
        EXPECT_EQ(ListIds(*buildings), ListIds(*As<CPlayerBuildings>(&b)));
    } else if (const auto* subRace = As<CNorSubRace>(&a)) {
        const auto* other = As<CNorSubRace>(&b);
        EXPECT_EQ(subRace->GetCategory(), other->GetCategory());
        EXPECT_EQ(subRace->GetPlayer(), other->GetPlayer());
        EXPECT_STREQ(subRace->GetName(), other->GetName());
        EXPECT_EQ(subRace->GetBanner(), other->GetBanner());
    } else if (const auto* diplomacy = As<CNorDiplomacy>(&a)) {
        const auto& x = diplomacy->GetRecords();
        const auto& y = As<CNorDiplomacy>(&b)->GetRecords();
        // Has to be fatal, as the loop indexes both lists by the size of the first. It leaves this
        // function only; the caller goes on with the next object.
        ASSERT_EQ(x.size(), y.size());
        for (size_t i = 0; i < x.size(); ++i) {
            EXPECT_EQ(x[i].race1, y[i].race1) << i;
            EXPECT_EQ(x[i].race2, y[i].race2) << i;
            EXPECT_EQ(x[i].relation, y[i].relation) << i;
        }
    } else if (const auto* log = As<CNorQuestLog>(&a)) {
        const auto& x = log->GetEntries();
        const auto& y = As<CNorQuestLog>(&b)->GetEntries();
        ASSERT_EQ(x.size(), y.size());
        for (size_t i = 0; i < x.size(); ++i) {
            EXPECT_EQ(x[i].player, y[i].player) << i;
            EXPECT_EQ(x[i].entry.sequence, y[i].entry.sequence) << i;
            EXPECT_EQ(x[i].entry.turn, y[i].entry.turn) << i;
            EXPECT_EQ(x[i].entry.type, y[i].entry.type) << i;
            EXPECT_EQ(x[i].entry.event, y[i].entry.event) << i;
            EXPECT_EQ(x[i].entry.effect, y[i].entry.effect) << i;
        }
    } else if (const auto* info = As<CScenarioInfo>(&a)) {
        const CScenarioInfoData& x = info->GetData();
        const CScenarioInfoData& y = As<CScenarioInfo>(&b)->GetData();
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.description, y.description);
        EXPECT_EQ(x.briefing, y.briefing);
        EXPECT_EQ(x.currentTurn, y.currentTurn);
        EXPECT_EQ(x.flagO, y.flagO);
        EXPECT_EQ(x.campaign, y.campaign);
        EXPECT_EQ(x.gameDifficulty, y.gameDifficulty);
        ASSERT_EQ(x.races.size(), y.races.size());
        for (size_t i = 0; i < x.races.size(); ++i)
            EXPECT_EQ(x.races[i], y.races[i]) << i;
        EXPECT_EQ(x.maxUnit, y.maxUnit);
    } else if (const auto* grid = As<CNorvastMap>(&a)) {
        EXPECT_EQ(grid->GetSide(), As<CNorvastMap>(&b)->GetSide());
    } else if (const auto* block = As<CNorvastMapBlock>(&a)) {
        EXPECT_EQ(block->GetOrigin(), As<CNorvastMapBlock>(&b)->GetOrigin());
        EXPECT_EQ(block->GetCells(), As<CNorvastMapBlock>(&b)->GetCells());
    } else if (const auto* fog = As<CNorvastMapFog>(&a)) {
        EXPECT_EQ(fog->GetSide(), As<CNorvastMapFog>(&b)->GetSide());
        EXPECT_EQ(fog->GetBits(), As<CNorvastMapFog>(&b)->GetBits());
    } else if (const auto* plan = As<CNorvastPlan>(&a)) {
        const auto* other = As<CNorvastPlan>(&b);
        EXPECT_EQ(plan->GetSide(), other->GetSide());
        // The plan keeps separate entries for each of its two indexes, so both are compared,
        // position by position.
        for (CNorvastPlan::EIndex index : {CNorvastPlan::kAreaIndex, CNorvastPlan::kPointIndex}) {
            const auto& x = plan->GetEntries(index);
            const auto& y = other->GetEntries(index);
            ASSERT_EQ(x.size(), y.size()) << index;
            for (size_t i = 0; i < x.size(); ++i) {
                EXPECT_EQ(x[i].key, y[i].key) << i;
                EXPECT_EQ(x[i].element, y[i].element) << i;
            }
        }
    } else if (const auto* mountains = As<CNorMountains>(&a)) {
        const auto* other = As<CNorMountains>(&b);
        EXPECT_EQ(mountains->GetNextNumber(), other->GetNextNumber());
        ASSERT_EQ(mountains->GetPieces().size(), other->GetPieces().size());
        // The two iterators advance together and only `x` is tested against its end; the size
        // check above is what keeps `y` from running past its own.
        for (auto x = mountains->GetPieces().begin(), y = other->GetPieces().begin();
             x != mountains->GetPieces().end(); ++x, ++y) {
            EXPECT_EQ(x->first, y->first);
            EXPECT_EQ(x->second.number, y->second.number);
            EXPECT_EQ(x->second.position, y->second.position);
            EXPECT_EQ(x->second.size.width, y->second.size.width);
            EXPECT_EQ(x->second.size.height, y->second.size.height);
            EXPECT_EQ(x->second.image, y->second.image);
            EXPECT_EQ(x->second.race, y->second.race);
        }
    } else {
        ADD_FAILURE() << "no comparison for " << typeid(a).name();
    }
}

} // namespace

// Finding each expected object does not reveal extra ones, so the counts are compared as well.
// With 5 expected and 6 actual objects, all lookups could succeed and only the count would fail.
void ExpectSameObjects(const CNorvastScenarioMap& expected, const CNorvastScenarioMap& actual) {
    EXPECT_EQ(expected.GetObjectCount(), actual.GetObjectCount());
    // The walk ends when the iterator has no current identifier and returns null.
    for (auto it = expected.Begin(); it->GetCurrentId(); it->Next()) {
        const CNorvastID id = *it->GetCurrentId();
        const INorScenarioObject* other = actual.FindObject(id);
        // A missing object is reported and skipped, so one run lists all that are missing.
        if (!other) {
            ADD_FAILURE() << "missing " << Text(id);
            continue;
        }
        ExpectSameObject(*expected.FindObject(id), *other);
    }
}

// A failed load is not a test failure here: the reason is kept in the error text, so a test can
// expect it. A test that needs the changed data must check GetError first.
ScopedGlobalsVariant::ScopedGlobalsVariant(const std::function<void(kytest::TestWorld&)>& change) {
    kytest::TestWorld* world = ScenGlobalsTest::World();
    if (!world) {
        m_error = "no test world";
        return;
    }
    change(*world);
    const GlobalLoadResult result = world->LoadAll();
    m_error = result.code == 0 ? "" : result.message.c_str();
}

// Runs whether or not the changed set loaded. Variants must not overlap, because the first one
// destroyed puts the plain sample back for the other as well. The check is non-fatal because
// gtest's fatal assertions cannot be used in a destructor.
ScopedGlobalsVariant::~ScopedGlobalsVariant() {
    kytest::TestWorld* world = ScenGlobalsTest::World();
    if (!world) return;
    world->Reset();
    EXPECT_EQ(world->LoadAll().code, 0) << "the sample Globals could not be loaded again";
}

namespace {

// Returns where the name starts, not its value. When the name is absent it returns the file's
// size, so the callers' bounds checks fail and nothing is written past the end.
size_t FieldAt(const std::vector<uint8_t>& file, const std::string& name) {
    const size_t at = Find(file, name, kScenarioFileHeaderSize);
    EXPECT_NE(at, std::string::npos) << name;
    return at == std::string::npos ? file.size() : at;
}

} // namespace

// The value is four little-endian bytes right after the name. With CUR_TURN found at 3000, its 8
// characters put the value at 3008 to 3011.
void EditIntField(std::vector<uint8_t>& file, const std::string& name, int32_t value) {
    const size_t at = FieldAt(file, name) + name.size();
    ASSERT_LE(at + 4, file.size()) << name;
    ky::PutLe32(file.data() + at, static_cast<uint32_t>(value));
}

// A text value is a four-byte length and then the characters, and the length counts one byte more
// than the text: "Tests" is stored with 6. Only the characters are replaced, so the length and
// that last byte stay as they were and nothing after them moves.
void EditTextField(std::vector<uint8_t>& file, const std::string& name, const std::string& text) {
    const size_t at = FieldAt(file, name) + name.size();
    ASSERT_LE(at + 4, file.size()) << name;
    ASSERT_EQ(ky::GetLe32(file.data() + at), text.size() + 1) << name << ": only a text of the same length";
    std::copy(text.begin(), text.end(), file.begin() + static_cast<ptrdiff_t>(at + 4));
}

// The caller gives the size of the value: 4 for an int32, or for a text 4 plus its stored length,
// so 10 for "Tests". Everything after the field moves down.
void DropField(std::vector<uint8_t>& file, const std::string& name, size_t valueSize) {
    const size_t at = FieldAt(file, name);
    ASSERT_LE(at + name.size() + valueSize, file.size()) << name;
    file.erase(file.begin() + static_cast<ptrdiff_t>(at),
               file.begin() + static_cast<ptrdiff_t>(at + name.size() + valueSize));
}

} // namespace scentest
