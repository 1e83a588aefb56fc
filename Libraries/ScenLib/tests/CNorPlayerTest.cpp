// Players: the record a save holds, the stored values that are read, defaulted or refused, the
// round trip of a scenario of players and what they own, the player's own refusals and the
// functions that find players and classify races.
#include "ScenPlayerFixture.h"
#include "ScenTestFixture.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/TRaceType.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CPlayerBuildings.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenarioFileHeader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace scentest;

namespace {

// The human player of the world, alone in a scenario.
CNorPlayerData HumanPlayerData() {
    // The values that later tests tell apart are all different: the two turns are 3 and 5, and the
    // bank and the spell bank share no amount, so a field that was swapped or defaulted shows up
    // at once.
    CNorPlayerData p;
    p.name = "Aldric";
    p.description = "Lord of the two rivers";
    p.face = 2;
    p.race = Gid(sample::kHumanRace);
    // The lord must belong to the race set above it, otherwise the record is refused both on
    // saving and on loading.
    p.lord = Gid(sample::kHumanMage);
    p.attitude = LAttitudesCategory::L_AI_LARGE;
    p.breaks = 1;
    p.researchTurn = TurnValue(3);
    p.constructionTurn = TurnValue(5);
    p.spies = {PlayerIdsOf(2).player};
    p.bank = CCurrency("G0500:R0010:Y0020:E0030:W0040");
    p.spellBank = CCurrency("G0000:R0001:Y0002:E0003:W0004");
    p.human = true;
    // The owned objects carry the player's own number, as in S001KS0001 for S001PL0001. Only their
    // ids are set: the one-player scenarios save and load without the objects themselves, which
    // only IsValid looks for.
    const PlayerIds ids = PlayerIdsOf(1);
    p.knownSpells = ids.knownSpells;
    p.buildings = ids.buildings;
    p.fog = ids.fog;
    return p;
}

std::string CurrencyText(const CCurrency& amount) {
    // The buffer is local, so the text has to be copied into the returned string before the
    // function ends.
    char text[CCurrency::kTextSize];
    return amount.ToString(text);
}

class PlayerTest : public ScenGlobalsTest {
protected:
    std::string Path(const char* name) const { return m_dir / name; }

    // The save of a scenario holding only `player`.
    std::vector<uint8_t> SaveOne(CNorPlayer* player, std::string* errors = nullptr) {
        CNorvastScenarioMap map(ScenarioId());
        map.InsertObject(player);
        std::string e;
        // The same file name is used by each call, so a later save replaces the earlier one. The
        // bytes are therefore read back before returning.
        const bool saved = SaveMap(map, Path("one.sg"), &e);
        if (errors) *errors = e;
        // A caller that passes `errors` expects that the save may fail and judges the text itself;
        // for the others a failed save is a test failure.
        if (!errors) {
            EXPECT_TRUE(saved) << e;
        }
        // An empty result means that the save was refused, since the file is read only after a
        // successful one.
        return saved ? kytest::ReadBytes(Path("one.sg")) : std::vector<uint8_t>();
    }
    // Loads `bytes`; the first error line, or "" with the map filled.
    std::string Load(const std::vector<uint8_t>& bytes, CNorvastScenarioMap& map) {
        return LoadBytes(map, Path("load.sg"), bytes);
    }

    kytest::TempDir m_dir;
};

} // namespace

TEST_F(PlayerTest, ASaveHoldsTheRecordInItsOrder) {
    const PlayerIds ids = PlayerIdsOf(1);
    const CNorPlayerData data = HumanPlayerData();
    const std::vector<uint8_t> file = SaveOne(new CNorPlayer(ids.player, data));
    // The player's id appears twice, as OBJ_ID and as PLAYER_ID, and the two must agree when the
    // record is read. IS_HUMAN is a name followed by a single byte. The three spy fields are
    // written even with one spy, the unused ones with the empty id, and so is the captor of a
    // player that is free.
    const std::vector<uint8_t> expected = Bytes()
                                              .IntField("S001OB0000", 1)
                                              .StrField("WHAT", ".?AVCNorPlayer@@")
                                              .StrField("OBJ_ID", "S001PL0001")
                                              .Marker("BEGOBJECT")
                                              .StrField("PLAYER_ID", "S001PL0001")
                                              .StrField("NAME_TXT", "Aldric")
                                              .StrField("DESC_TXT", "Lord of the two rivers")
                                              .StrField("LORD_ID", sample::kHumanMage)
                                              .StrField("RACE_ID", sample::kHumanRace)
                                              .StrField("FOG_ID", "S001FG0001")
                                              .StrField("KNOWN_ID", "S001KS0001")
                                              .StrField("BUILDS_ID", "S001PB0001")
                                              .IntField("FACE", 2)
                                              .IntField("QTY_BREAKS", 1)
                                              .StrField("BANK", CurrencyText(data.bank).c_str())
                                              .Name("IS_HUMAN")
                                              .Byte(1)
                                              .StrField("SPELL_BANK", CurrencyText(data.spellBank).c_str())
                                              .IntField("ATTITUDE", LAttitudesCategory::L_AI_LARGE.GetValue())
                                              .IntField("RESEAR_T", 3)
                                              .IntField("CONSTR_T", 5)
                                              .StrField("SPY_1", "S001PL0002")
                                              .StrField("SPY_2", "G000000000")
                                              .StrField("SPY_3", "G000000000")
                                              .StrField("CAPT_BY", "G000000000")
                                              .Marker("ENDOBJECT")
                                              .Get();
    // The file header is cut off first, so only the bytes after it are compared.
    EXPECT_EQ(Tail(file, kScenarioFileHeaderSize), expected);
}

// One change to the saved human player, then the load: the values it gives or the error.
TEST_F(PlayerTest, StoredPlayersThatAreReadDefaultedOrRefused) {
    const CNorvastID id = PlayerIdsOf(1).player;
    // `change` edits a copy of the saved bytes and `error` is the first line the load must give,
    // empty for success. `check` runs only on a load that is expected to succeed, so the refused
    // rows leave it null.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        std::string error;
        std::function<void(const CNorPlayer&)> check;
    };
    // The bytes after the field's name: 4 ahead of the text, then 29 characters of five amounts
    // with four colons, then the terminating zero. An id field is dropped in the same way with 4 +
    // 11, ten characters and the zero.
    const size_t currencyField = 4 + 30;
    // A race the global data lacks is reported as an invalid lord, because the lord cannot match
    // it, while an empty race is reported as an incomplete player. A maintainer who reorders those
    // checks changes the messages these rows expect.
    const std::vector<Case> cases = {
        {"as saved", [](std::vector<uint8_t>&) {}, "",
         [](const CNorPlayer& p) {
             // This row changes nothing and shows that the untouched file loads, so the errors
             // further down come from the edits.
             EXPECT_EQ(p.GetName(), b_s("Aldric"));
             ASSERT_NE(p.GetRaceType(), nullptr);
             EXPECT_TRUE(p.GetRaceCategory() == LRaceCategory::L_HUMAN);
             EXPECT_TRUE(p.GetLordCategory() == LLordCategory::L_MAGE);
             EXPECT_EQ(CurrencyText(p.GetSpellBank()), "G0000:R0001:Y0002:E0003:W0004");
         }},
        {"no spell bank: a human's is zero",
         [&](std::vector<uint8_t>& f) { DropField(f, "SPELL_BANK", currencyField); }, "",
         [](const CNorPlayer& p) { EXPECT_TRUE(p.GetSpellBank().IsZero()); }},
        {"no spell bank: a computer player's is its bank",
         [&](std::vector<uint8_t>& f) {
             DropField(f, "SPELL_BANK", currencyField);
             // IS_HUMAN stands before SPELL_BANK in the record, so the removal above does not move
             // it. The search starts after the header to find the name inside the record.
             const size_t at = Find(f, "IS_HUMAN", kScenarioFileHeaderSize);
             // The name is 8 characters long and the flag byte follows it directly, so 0 at this
             // offset makes a computer player.
             f[at + 8] = 0;
         },
         "", [](const CNorPlayer& p) { EXPECT_EQ(p.GetSpellBank(), p.GetBank()); }},
        {"no captor field", [](std::vector<uint8_t>& f) { DropField(f, "CAPT_BY", 4 + 11); }, "",
         [](const CNorPlayer& p) { EXPECT_FALSE(p.IsCaptured()); }},
        {"a lord the global data lacks",
         [](std::vector<uint8_t>& f) { EditTextField(f, "LORD_ID", "G000LR0099"); },
         "PLAYER: Invalid lord 'G000LR0099'", nullptr},
        {"a lord of another race",
         [](std::vector<uint8_t>& f) { EditTextField(f, "LORD_ID", sample::kDwarfWarrior); },
         "PLAYER: Invalid lord 'G000LR0004'", nullptr},
        {"a race the global data lacks",
         [](std::vector<uint8_t>& f) { EditTextField(f, "RACE_ID", "G000RR0099"); },
         "PLAYER: Invalid lord 'G000LR0002'", nullptr},
        {"no race", [](std::vector<uint8_t>& f) { EditTextField(f, "RACE_ID", "G000000000"); },
         "NorPlayer: Streaming in an incomplete player", nullptr},
        {"an attitude of no constant", [](std::vector<uint8_t>& f) { EditIntField(f, "ATTITUDE", 200); },
         "StreamLookup: Invalid lookup ATTITUDE: 200", nullptr},
        {"a research turn of 1000", [](std::vector<uint8_t>& f) { EditIntField(f, "RESEAR_T", 1000); },
         "Scenario: Error invalid value '1000' in field 'RESEAR_T'", nullptr},
        {"a construction turn of -2", [](std::vector<uint8_t>& f) { EditIntField(f, "CONSTR_T", -2); },
         "Scenario: Error invalid value '-2' in field 'CONSTR_T'", nullptr},
        {"a bank that is no amount",
         [](std::vector<uint8_t>& f) { EditTextField(f, "BANK", "G0500:R0010:Y0020:E0030:X0040"); },
         "Scenario: Error invalid value 'G0500:R0010:Y0020:E0030:X0040' in field 'BANK'", nullptr},
        {"the record of another player",
         [](std::vector<uint8_t>& f) { EditTextField(f, "PLAYER_ID", "S001PL0009"); },
         "Scenario: Error invalid value 'S001PL0009' in field 'PLAYER_ID'", nullptr},
    };
    const std::vector<uint8_t> saved = SaveOne(new CNorPlayer(id, HumanPlayerData()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row edits its own copy, so that no change carries over into the next row.
        std::vector<uint8_t> file = saved;
        c.change(file);
        CNorvastScenarioMap map(ScenarioId());
        EXPECT_EQ(Load(file, map), c.error);
        if (c.check && c.error.empty()) {
            const CNorPlayer* player = GetPlayer(&map, id);
            ASSERT_NE(player, nullptr);
            c.check(*player);
        }
    }
}

// Only three spies are saved: those of the lowest values; a player that has them reads them back.
TEST_F(PlayerTest, FiveSpiesSaveTheThreeLowest) {
    CNorPlayerData data = HumanPlayerData();
    // Given out of order on purpose of the check: 9, 4, 7, 2, 5 must come back as 2, 4, 5, so 7
    // and 9 are lost. The constructor takes all five, whereas AddSpy stops at three.
    data.spies = {PlayerIdsOf(9).player, PlayerIdsOf(4).player, PlayerIdsOf(7).player, PlayerIdsOf(2).player,
                  PlayerIdsOf(5).player};
    const std::vector<uint8_t> file = SaveOne(new CNorPlayer(PlayerIdsOf(1).player, data));
    CNorvastScenarioMap map(ScenarioId());
    ASSERT_EQ(Load(file, map), "");
    const CNorPlayer* player = GetPlayer(&map, PlayerIdsOf(1).player);
    ASSERT_NE(player, nullptr);
    const std::vector<CNorvastID> spies(player->GetSpies().begin(), player->GetSpies().end());
    EXPECT_EQ(spies,
              (std::vector<CNorvastID>{PlayerIdsOf(2).player, PlayerIdsOf(4).player, PlayerIdsOf(5).player}));
}

// A player that could not be read back is not written.
TEST_F(PlayerTest, APlayerThatCouldNotBeReadBackIsNotSaved) {
    struct Case {
        const char* what;
        std::function<void(CNorPlayerData&)> change;
        std::string error;
    };
    // The messages are the ones a load gives for the same faults, so a bad player is stopped
    // before it reaches a file. An attitude that was never resolved has the value -1 and is named
    // so in the error.
    const std::vector<Case> cases = {
        {"an unknown lord", [](CNorPlayerData& d) { d.lord = Gid("G000LR0099"); },
         "PLAYER: Invalid lord 'G000LR0099'"},
        {"no lord", [](CNorPlayerData& d) { d.lord = CNorvastID(); }, "PLAYER: Invalid lord 'G000000000'"},
        {"a lord of another race", [](CNorPlayerData& d) { d.lord = Gid(sample::kNeutralMage); },
         "PLAYER: Invalid lord 'G000LR000d'"},
        {"no race", [](CNorPlayerData& d) { d.race = CNorvastID(); },
         "NorPlayer: Streaming in an incomplete player"},
        {"an unresolved attitude", [](CNorPlayerData& d) { d.attitude = LAttitudesCategory(); },
         "StreamLookup: Invalid lookup ATTITUDE: -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNorPlayerData data = HumanPlayerData();
        c.change(data);
        std::string errors;
        EXPECT_TRUE(SaveOne(new CNorPlayer(PlayerIdsOf(1).player, data), &errors).empty());
        // The save collects its errors as whole lines, hence the line break that the texts from
        // Load do not have. Comparing the full text also shows that nothing else was reported.
        EXPECT_EQ(errors, c.error + "\n");
    }
}

// The whole world through a file: every object reads back with its fields, the known spells and
// buildings sorted by the first save (which wrote them in their order); from then on every save
// gives the same bytes.
TEST_F(PlayerTest, ThePlayerWorldRoundTripsThroughAFile) {
    CNorvastScenarioMap first(ScenarioId());
    BuildPlayerWorld(first);
    ASSERT_TRUE(SaveMap(first, Path("1.sg")));
    CNorvastScenarioMap second(ScenarioId());
    std::string errors;
    ASSERT_TRUE(LoadMap(second, Path("1.sg"), &errors)) << errors;
    // Compares the objects by their fields, since the bytes of the first file are not yet those of
    // the later ones.
    ExpectSameObjects(first, second);
    // This fails if any player is not valid, so it also proves that the ids a player holds still
    // lead to objects of the right class after the load.
    EXPECT_TRUE(second.RebuildIdCounters()) << "every player finds its known spells and buildings";
    ASSERT_TRUE(SaveMap(second, Path("2.sg")));
    CNorvastScenarioMap third(ScenarioId());
    ASSERT_TRUE(LoadMap(third, Path("2.sg"), &errors)) << errors;
    ASSERT_TRUE(SaveMap(third, Path("3.sg")));
    // The second file is the first in the settled order, and the third must repeat it byte for
    // byte. The inequality after it shows that the world did not start in that order; without it
    // the sorting would go untested.
    EXPECT_EQ(kytest::ReadBytes(Path("3.sg")), kytest::ReadBytes(Path("2.sg")));
    EXPECT_NE(kytest::ReadBytes(Path("1.sg")), kytest::ReadBytes(Path("2.sg")));

    const CNorPlayer* dwarf = GetPlayer(&second, PlayerIdsOf(kDwarfPlayer).player);
    ASSERT_NE(dwarf, nullptr);
    EXPECT_TRUE(dwarf->GetRaceCategory() == LRaceCategory::L_DWARF);
    EXPECT_EQ(dwarf->GetCapturedBy(), PlayerIdsOf(kHumanPlayer).player);
    const CNorPlayer* neutral = GetPlayer(&second, PlayerIdsOf(kNeutralPlayer).player);
    ASSERT_NE(neutral, nullptr);
    EXPECT_TRUE(neutral->GetRaceCategory() == LRaceCategory::L_NEUTRAL);
}

// A player whose known spells or buildings are missing, or of another class, is not valid.
TEST_F(PlayerTest, AValidPlayerFindsItsKnownSpellsAndBuildings) {
    CNorvastScenarioMap map(ScenarioId());
    BuildPlayerWorld(map);
    CNorPlayer* human = GetPlayer(&map, PlayerIdsOf(kHumanPlayer).player);
    EXPECT_TRUE(human->IsValid(&map));
    const PlayerIds ids = PlayerIdsOf(kHumanPlayer);
    ASSERT_TRUE(map.EraseObject(ids.knownSpells));
    EXPECT_FALSE(human->IsValid(&map));
    // The id leads to an object again, but to buildings where known spells belong. Finding
    // something under the id is not enough, and the check of the whole map fails with the
    // player's.
    ASSERT_TRUE(map.InsertObject(new CPlayerBuildings(ids.knownSpells)));
    EXPECT_FALSE(human->IsValid(&map));
    EXPECT_FALSE(map.RebuildIdCounters());
}

// The refusals the player makes itself, whatever a visitor's check let through.
TEST_F(PlayerTest, ThePlayersOwnRefusals) {
    CNorvastScenarioMap map(ScenarioId());
    BuildPlayerWorld(map);
    const CNorvastID id = PlayerIdsOf(kHumanPlayer).player;
    CNorPlayer* human = GetPlayer(&map, id);

    // None of the visitors in this test is run. They are only passed along because the player's
    // setters ask for one, so every refusal here comes from the player itself.
    CVisitorPlayerChangeLord lordVisitor(id, LLordCategory::L_WARRIOR, &map);
    EXPECT_FALSE(human->ChangeLord(lordVisitor, Gid(sample::kDwarfWarrior))) << "a lord of another race";
    EXPECT_FALSE(human->ChangeLord(lordVisitor, Gid("G000LR0099"))) << "a lord the global data lacks";
    EXPECT_EQ(human->GetLordId(), Gid(sample::kHumanMage));
    // The same visitor with a lord of the player's own race succeeds, which shows that the two
    // refusals above were about the lord.
    EXPECT_TRUE(human->ChangeLord(lordVisitor, Gid(sample::kHumanWarrior)));
    EXPECT_EQ(human->GetLordId(), Gid(sample::kHumanWarrior));
    // Made from an id alone and never put into the map. With no race there is nothing for a lord
    // to match, so even a valid lord is refused.
    CNorPlayer raceless(ObjectId(kIdTypePlayer, 20));
    EXPECT_FALSE(raceless.ChangeLord(lordVisitor, Gid(sample::kHumanWarrior))) << "no race";

    CVisitorPlayerAddSpy spyVisitor(id, id, &map);
    EXPECT_FALSE(human->AddSpy(spyVisitor, id)) << "itself";
    EXPECT_TRUE(human->AddSpy(spyVisitor, PlayerIdsOf(5).player));
    EXPECT_TRUE(human->AddSpy(spyVisitor, PlayerIdsOf(6).player));
    // Two were added and three are there, because the player of the built world already has one
    // spy.
    EXPECT_EQ(human->GetSpies().size(), 3u);
    EXPECT_FALSE(human->AddSpy(spyVisitor, PlayerIdsOf(7).player)) << "a fourth spy";
    // A spy the player already has counts as success even when the list is full, and the size
    // stays at 3. Testing the limit before the duplicate would turn this into a refusal.
    EXPECT_TRUE(human->AddSpy(spyVisitor, PlayerIdsOf(6).player)) << "a spy it has";
    EXPECT_EQ(human->GetSpies().size(), 3u);

    CVisitorPlayerCapturedBy captureVisitor(id, id, &map);
    EXPECT_TRUE(human->SetCapturedBy(captureVisitor, PlayerIdsOf(2).player));
    // The first captor stays: once one is set, another is refused and the id does not change.
    EXPECT_FALSE(human->SetCapturedBy(captureVisitor, PlayerIdsOf(3).player));
    EXPECT_EQ(human->GetCapturedBy(), PlayerIdsOf(2).player);

    CVisitorChangePlayerBank bankVisitor(id, CCurrency(), 0, &map);
    // A default CCurrency is invalid, which is not the same as zero. The text in the next call
    // names four amounts instead of five and is refused as well.
    EXPECT_FALSE(human->SetBank(bankVisitor, CCurrency())) << "the invalid amount";
    EXPECT_FALSE(human->SetSpellBank(bankVisitor, CCurrency("G0000:R0000:Y0000:E0000")));
    EXPECT_EQ(CurrencyText(human->GetBank()), "G0500:R0010:Y0020:E0030:W0040");

    CVisitorPlayerChangeName nameVisitor(id, "", &map);
    // A null name is refused before anything is changed, so the old name is still there.
    EXPECT_FALSE(human->SetName(nameVisitor, nullptr));
    EXPECT_EQ(human->GetName(), b_s("Aldric"));
}

TEST_F(PlayerTest, FindingPlayers) {
    CNorvastScenarioMap map(ScenarioId());
    BuildPlayerWorld(map);
    const CNorvastID human = PlayerIdsOf(kHumanPlayer).player;
    const CNorvastID dwarf = PlayerIdsOf(kDwarfPlayer).player;
    const CNorvastID neutral = PlayerIdsOf(kNeutralPlayer).player;
    const CNorvastID nobody = PlayerIdsOf(9).player;
    const CNorvastID subRace = ObjectId(kIdTypeSubRace, 1);

    // Turns a player that was not found into the invalid id, so a failed search shows as a
    // mismatch instead of a read through null.
    auto idOf = [](const CNorPlayer* p) { return p ? p->GetId() : CNorvastID::MakeInvalid(); };
    EXPECT_EQ(idOf(FindPlayerByRace(LRaceCategory::L_DWARF, &map)), dwarf);
    EXPECT_EQ(idOf(FindPlayerByRace(LRaceCategory::L_NEUTRAL, &map)), neutral);
    EXPECT_EQ(FindPlayerByRace(LRaceCategory::L_UNDEAD, &map), nullptr);
    EXPECT_EQ(idOf(FindPlayerByRaceId(Gid(sample::kHumanRace), &map)), human);
    EXPECT_EQ(FindPlayerByRaceId(Gid("G000RR0003"), &map), nullptr);

    struct Row {
        const char* what;
        CNorvastID id;
        bool human;
        bool neutral;
        bool otherRace;
    };
    // An id that leads to no player, whether empty, unused or naming another kind of object,
    // counts as neutral and as other race but never as human. The real players all give false for
    // other race, the dwarf and the neutral one included, so that answer does not mean a race
    // different from the human's.
    const Row rows[] = {
        {"the human player", human, true, false, false},
        {"the dwarf computer player", dwarf, false, false, false},
        {"the neutral player", neutral, false, true, false},
        {"the empty identifier", CNorvastID(), false, true, true},
        {"no such player", nobody, false, true, true},
        {"an object that is no player", subRace, false, true, true},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(IsHumanPlayer(r.id, &map), r.human) << r.what;
        EXPECT_EQ(IsNeutralPlayer(r.id, &map), r.neutral) << r.what;
        EXPECT_EQ(IsOtherRacePlayer(r.id, &map), r.otherRace) << r.what;
    }
}

TEST_F(PlayerTest, RacesTheirNeutralityAndTerrain) {
    struct Row {
        // References to the category constants, so a row copies nothing and needs only that the
        // constants outlive the table.
        const LRaceCategory& race;
        bool neutral;
        const LTerrainCategory& terrain;
    };
    const Row rows[] = {
        {LRaceCategory::L_HUMAN, false, LTerrainCategory::L_HU},
        {LRaceCategory::L_HERETIC, false, LTerrainCategory::L_HE},
        {LRaceCategory::L_UNDEAD, false, LTerrainCategory::L_UN},
        {LRaceCategory::L_DWARF, false, LTerrainCategory::L_DW},
        {LRaceCategory::L_NEUTRAL, true, LTerrainCategory::L_NE},
        {LRaceCategory::L_NEUTRAL_ELF, true, LTerrainCategory::L_NE},
        {LRaceCategory::L_NEUTRAL_WOLF, true, LTerrainCategory::L_NE},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(IsNeutralRace(r.race), r.neutral) << r.race.GetText();
        EXPECT_TRUE(RaceToTerrainCategory(r.race) == r.terrain) << r.race.GetText();
        const LRaceCategory back = TerrainToRaceCategory(r.terrain);
        // The way back loses detail for neutrals: the elf and wolf races both map to L_NE, which
        // can only return L_NEUTRAL. The four playable races have a terrain each and come back as
        // themselves.
        EXPECT_TRUE(back == (r.neutral ? LRaceCategory::L_NEUTRAL : r.race)) << r.race.GetText();
    }
    // Categories that were never resolved fall on the neutral side in both directions, so a
    // default value never passes for a playable race.
    EXPECT_TRUE(IsNeutralRace(LRaceCategory())) << "an unresolved race";
    EXPECT_TRUE(TerrainToRaceCategory(LTerrainCategory()) == LRaceCategory::L_NEUTRAL);
}
