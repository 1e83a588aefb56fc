// The player and scenario-information visitors through their wrappers: a check that only reads, a
// failing check that never applies, and what each change does.
#include "ScenPlayerFixture.h"
#include "ScenTestFixture.h"

#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CPlayerBuildings.h"
#include "ScenLib/CPlayerKnownSpells.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/InfoVisitors.h"
#include "ScenLib/PlayerVisitors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace scentest;
using namespace scentest::sample;

namespace {

// Players added to the world for the spies: a heretic, an undead and a second dwarf.
constexpr int kHereticPlayer = 4;
// Like the other player constants this is a counter, not an id. PlayerIdsOf derives from it the
// ids of the player, its known spells and its buildings.
constexpr int kUndeadPlayer = 5;
constexpr int kSecondDwarfPlayer = 6;
// A player whose known spells and buildings are missing.
constexpr int kBarePlayer = 7;

// The id is computed from the counter alone and no map is asked, so it also works for a player
// that does not exist. The tests use PlayerOf(9) that way.
CNorvastID PlayerOf(int counter) {
    return PlayerIdsOf(counter).player;
}

// Extends the shared player world. It is a free function and not part of SetUp, because several
// tests need a second world that starts out the same.
void BuildVisitorWorld(CNorvastScenarioMap& map) {
    BuildPlayerWorld(map);
    struct Extra {
        int counter;
        const char* race;
        const char* lord;
    };
    for (const Extra& e :
         {Extra{kHereticPlayer, "G000RR0003", "G000LR0007"}, Extra{kUndeadPlayer, "G000RR0004", "G000LR000a"},
          Extra{kSecondDwarfPlayer, kDwarfRace, "G000LR0005"}}) {
        // A fresh record for each player; apart from race and lord the fields keep their defaults.
        CNorPlayerData d;
        d.race = Gid(e.race);
        d.lord = Gid(e.lord);
        AddPlayer(map, e.counter, d);
    }
    // The two ids are filled in, but no objects are inserted under them. The player thus looks
    // complete, and a visitor finds the gap when it looks the objects up.
    CNorPlayerData bare;
    bare.race = Gid("G000RR0004");
    bare.lord = Gid("G000LR000b");
    bare.knownSpells = PlayerIdsOf(kBarePlayer).knownSpells;
    bare.buildings = PlayerIdsOf(kBarePlayer).buildings;
    // Inserted directly, not through AddPlayer as the three above, since this player has to stay
    // without its two objects.
    map.InsertObject(new CNorPlayer(PlayerOf(kBarePlayer), bare));
}

// Turns an amount into text so that a failed comparison shows the gold and each mana. The buffer
// is local, and the returned string holds its own copy.
std::string Amount(const CCurrency& amount) {
    char text[CCurrency::kTextSize];
    return amount.ToString(text);
}

// The counter must belong to a player in the map. EXPECT_NE is used because ASSERT macros cannot
// stand in a function that returns a value. The reference points into the map, so callers fetch
// the player again after a change.
const CNorPlayer& PlayerIn(const CNorvastScenarioMap& map, int counter) {
    const CNorPlayer* player = GetPlayer(&map, PlayerOf(counter));
    EXPECT_NE(player, nullptr);
    return *player;
}

using Call = std::function<bool(INorvastObjectMap*, int)>;

// The fixture keeps two witnesses of an unchanged map: its sets of changed, added and erased
// objects, and the bytes of a save.
class PlayerVisitorTest : public ScenGlobalsTest {
protected:
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        BuildVisitorWorld(m_map);
        // The first save sorts the lists; from then on saving changes nothing.
        Snapshot();
        // Taken from the second save; the first one would differ from later saves by the order of
        // the lists.
        m_snapshot = Snapshot();
        // Comes last, so that neither the building of the world nor the two saves count as changes
        // in a test.
        m_map.ResetChanges();
    }
    // Saves to the same file each time and reads it back whole, so two calls can be compared byte
    // by byte. It does not reset the change sets.
    std::vector<uint8_t> Snapshot() {
        std::string errors;
        EXPECT_TRUE(SaveMap(m_map, m_dir / "snapshot.sg", &errors)) << errors;
        return kytest::ReadBytes(m_dir / "snapshot.sg");
    }
    // The three sets catch a change that was recorded, and the saved bytes catch one that was made
    // without being recorded. A visitor has to pass both.
    void ExpectUntouched(const char* what) {
        EXPECT_TRUE(m_map.GetChangedSet().empty()) << what;
        EXPECT_TRUE(m_map.GetAddedSet().empty()) << what;
        EXPECT_TRUE(m_map.GetErasedSet().empty()) << what;
        EXPECT_EQ(Snapshot(), m_snapshot) << what;
    }

    kytest::TempDir m_dir;
    CNorvastScenarioMap m_map{ScenarioId()};
    // The saved bytes of the untouched world, which ExpectUntouched compares with a new save.
    std::vector<uint8_t> m_snapshot;
};

// Longer than the 15 characters a player's name keeps. The cut falls inside the third word and
// leaves "Aldric the Twic".
const std::string kLongName = "Aldric the Twice-Crowned";

} // namespace

// Mode 0 answers the check and changes nothing, also for changes that Apply would refuse.
TEST_F(PlayerVisitorTest, ModeZeroOnlyChecks) {
    const CNorvastID human = PlayerOf(kHumanPlayer);
    const CNorvastID dwarf = PlayerOf(kDwarfPlayer);
    struct Row {
        const char* what;
        Call call;
    };
    // Five different parts, so that an exchange of gold and mana, or of two manas, would show.
    const CCurrency amount("G0001:R0002:Y0003:E0004:W0005");
    const std::vector<Row> rows = {
        {"bank",
         [&](INorvastObjectMap* m, int mode) { return VisitorChangePlayerBank(human, amount, m, mode); }},
        {"spell bank", [&](INorvastObjectMap* m,
                           int mode) { return VisitorChangePlayerSpellBank(human, amount, m, mode); }},
        {"type",
         [&](INorvastObjectMap* m, int mode) { return VisitorChangePlayerType(human, false, m, mode); }},
        {"known spell",
         [&](INorvastObjectMap* m, int mode) {
             // Spell 0004 is in the global data and not yet known to the human player, so the
             // check has no ground to refuse it.
             return VisitorPlayerAddKnownSpell(human, Gid("G000SS0004"), 9, m, mode);
         }},
        {"lord", [&](INorvastObjectMap* m,
                     int mode) { return VisitorPlayerChangeLord(human, LLordCategory::L_WARRIOR, m, mode); }},
        {"add building",
         [&](INorvastObjectMap* m, int mode) {
             return VisitorPlayerAddCapitalBuilding(human, Gid(kTemple), 8, false, m, mode);
         }},
        {"construction",
         [&](INorvastObjectMap* m, int mode) {
             return VisitorPlayerChangeBuildingConstruction(human, 11, m, mode);
         }},
        {"remove building",
         [&](INorvastObjectMap* m, int mode) {
             return VisitorPlayerDelCapitalBuilding(human, Gid(kGuild), m, mode);
         }},
        {"name",
         [&](INorvastObjectMap* m, int mode) { return VisitorPlayerChangeName(human, "Other", m, mode); }},
        {"description", [&](INorvastObjectMap* m,
                            int mode) { return VisitorPlayerChangeDescription(human, "Other", m, mode); }},
        {"face 4, which Apply refuses",
         [&](INorvastObjectMap* m, int mode) { return VisitorPlayerChangeFace(human, 4, m, mode); }},
        {"add spy", [&](INorvastObjectMap* m,
                        int mode) { return VisitorPlayerAddSpy(human, PlayerOf(kHereticPlayer), m, mode); }},
        {"remove an absent spy, which Apply refuses",
         [&](INorvastObjectMap* m, int mode) {
             // The check does not look whether the spy is there. Apply does, and the same call
             // answers false in WhatEachChangeDoes.
             return VisitorPlayerDelSpy(human, PlayerOf(kUndeadPlayer), m, mode);
         }},
        {"broken alliances",
         [&](INorvastObjectMap* m, int mode) { return VisitorPlayerBrAlliance(human, 2, m, mode); }},
        {"captured again, which Apply refuses",
         [&](INorvastObjectMap* m, int mode) { return VisitorPlayerCapturedBy(dwarf, human, m, mode); }},
        {"objective", [](INorvastObjectMap* m, int mode) { return VisitorInfoObjective("Hold", m, mode); }},
        {"turn -1, which Apply refuses",
         [](INorvastObjectMap* m, int mode) { return VisitorInfoCurrentTurn(-1, m, mode); }},
        {"campaign",
         [](INorvastObjectMap* m, int mode) { return VisitorInfoCampaign(Gid("C004CC0002"), m, mode); }},
        {"difficulty", [](INorvastObjectMap* m,
                          int mode) { return VisitorInfoDifficulty(LDifficultyLevel::L_HARD, m, mode); }},
        {"flag O", [](INorvastObjectMap* m, int mode) { return Visitor_cvsgm(true, m, mode); }},
    };
    // The rows share one map. That works because none may change it; a row that did would also
    // disturb the comparison for those after it.
    for (const Row& r : rows) {
        EXPECT_TRUE(r.call(&m_map, kVisitorCheck)) << r.what;
        ExpectUntouched(r.what);
    }
}

// A change whose check fails answers false in both modes and leaves the map untouched.
TEST_F(PlayerVisitorTest, AFailingCheckNeverApplies) {
    const CNorvastID human = PlayerOf(kHumanPlayer);
    const CNorvastID neutral = PlayerOf(kNeutralPlayer);
    // An id of the sub-race type, so the visitor must look at what the id stands for and not just
    // whether it is set.
    const CNorvastID notAPlayer = ObjectId(kIdTypeSubRace, 1);
    // A well-formed player id whose counter no player in this world has.
    const CNorvastID nobody = PlayerOf(9);
    const CCurrency amount("G0001:R0002:Y0003:E0004:W0005");
    struct Row {
        const char* what;
        Call call;
    };
    const std::vector<Row> rows = {
        {"bank: the invalid amount",
         [&](INorvastObjectMap* m, int mode) {
             // A default CCurrency is the invalid amount, which is not the same as an amount of
             // zero.
             return VisitorChangePlayerBank(human, CCurrency(), m, mode);
         }},
        {"spell bank of no player",
         [&](INorvastObjectMap* m, int mode) {
             return VisitorChangePlayerSpellBank(nobody, amount, m, mode);
         }},
        {"type of an object that is no player",
         [&](INorvastObjectMap* m, int mode) { return VisitorChangePlayerType(notAPlayer, true, m, mode); }},
        {"a spell already known",
         [&](INorvastObjectMap* m, int mode) {
             // Spell 0003 is known from the start. The turn of 9 would be fine, so the refusal
             // comes from the spell.
             return VisitorPlayerAddKnownSpell(human, Gid("G000SS0003"), 9, m, mode);
         }},
        {"a spell the global data lacks",
         [&](INorvastObjectMap* m, int mode) {
             // The spell has to exist in the global data. For a building the rule differs:
             // WhatEachChangeDoes adds one that the data lacks.
             return VisitorPlayerAddKnownSpell(human, Gid("G000SS0099"), 9, m, mode);
         }},
        {"a spell for a player without known spells",
         [&](INorvastObjectMap* m, int mode) {
             // Spell 0004 is the one the human player can learn, so here it is the missing list of
             // known spells that makes the check fail.
             return VisitorPlayerAddKnownSpell(PlayerOf(kBarePlayer), Gid("G000SS0004"), 9, m, mode);
         }},
        {"a lord category the race lacks",
         [&](INorvastObjectMap* m, int mode) {
             // The visitor takes a category and looks for a lord of the player's race in it; for
             // the neutral race there is no warrior to find.
             return VisitorPlayerChangeLord(neutral, LLordCategory::L_WARRIOR, m, mode);
         }},
        {"a building owned already",
         [&](INorvastObjectMap* m, int mode) {
             return VisitorPlayerAddCapitalBuilding(human, Gid(kGuild), 8, false, m, mode);
         }},
        {"a second guild",
         [&](INorvastObjectMap* m, int mode) {
             // The ids differ and this guild is the dwarves', yet it conflicts with the guild the
             // human player owns. The comparison goes by the kind of building, not by its id.
             return VisitorPlayerAddCapitalBuilding(human, Gid(kDwarfGuild), 8, false, m, mode);
         }},
        {"a unit building of an owned branch and level",
         [&](INorvastObjectMap* m, int mode) {
             // It takes a match in both branch and level to conflict with the owned kFighters2. A
             // building that shares just one of the two is accepted, as the rows with kFighters3
             // and kArchers2 show.
             return VisitorPlayerAddCapitalBuilding(human, Gid("G000BB000c"), 8, false, m, mode);
         }},
        {"a building for a player without buildings",
         [&](INorvastObjectMap* m, int mode) {
             return VisitorPlayerAddCapitalBuilding(PlayerOf(kBarePlayer), Gid(kTemple), 8, false, m, mode);
         }},
        {"construction of no player",
         [&](INorvastObjectMap* m, int mode) {
             return VisitorPlayerChangeBuildingConstruction(nobody, 1, m, mode);
         }},
        {"removing a building not owned",
         [&](INorvastObjectMap* m, int mode) {
             // Unlike an absent spy, a building that is not owned is already stopped by the check.
             return VisitorPlayerDelCapitalBuilding(human, Gid(kTemple), m, mode);
         }},
        {"name of no player",
         [&](INorvastObjectMap* m, int mode) { return VisitorPlayerChangeName(nobody, "x", m, mode); }},
        {"description of no player",
         [&](INorvastObjectMap* m, int mode) {
             return VisitorPlayerChangeDescription(nobody, "x", m, mode);
         }},
        {"face 5",
         [&](INorvastObjectMap* m, int mode) { return VisitorPlayerChangeFace(human, 5, m, mode); }},
        {"face -1",
         [&](INorvastObjectMap* m, int mode) { return VisitorPlayerChangeFace(human, -1, m, mode); }},
        {"the player as its own spy",
         [&](INorvastObjectMap* m, int mode) { return VisitorPlayerAddSpy(human, human, m, mode); }},
        {"the neutral player as a spy",
         [&](INorvastObjectMap* m, int mode) { return VisitorPlayerAddSpy(human, neutral, m, mode); }},
        {"no player as a spy",
         [&](INorvastObjectMap* m, int mode) { return VisitorPlayerAddSpy(human, nobody, m, mode); }},
        {"remove a spy of no player",
         [&](INorvastObjectMap* m, int mode) { return VisitorPlayerDelSpy(nobody, human, m, mode); }},
        {"broken alliances -1",
         [&](INorvastObjectMap* m, int mode) { return VisitorPlayerBrAlliance(human, -1, m, mode); }},
        {"captured by no player",
         [&](INorvastObjectMap* m, int mode) { return VisitorPlayerCapturedBy(neutral, nobody, m, mode); }},
        {"an objective of 255 characters",
         [](INorvastObjectMap* m, int mode) {
             // One character over the limit, as 254 are accepted. The temporary string lives until
             // the call has returned, so its c_str stays valid for the visitor.
             return VisitorInfoObjective(std::string(255, 'o').c_str(), m, mode);
         }},
        {"turn 1000", [](INorvastObjectMap* m, int mode) { return VisitorInfoCurrentTurn(1000, m, mode); }},
        {"turn -2", [](INorvastObjectMap* m, int mode) { return VisitorInfoCurrentTurn(-2, m, mode); }},
    };
    for (const Row& r : rows) {
        EXPECT_FALSE(r.call(&m_map, kVisitorCheck)) << r.what;
        // The wrapper stops at the failed check even in Apply mode, so no object is marked as
        // changed. This differs from changes that Apply itself refuses, which leave their object
        // in the changed set.
        EXPECT_FALSE(r.call(&m_map, kVisitorApply)) << r.what;
        ExpectUntouched(r.what);
    }
}

// Saves carry three spies: a fourth is refused, a spy the player has already is not a fourth.
TEST_F(PlayerVisitorTest, AFourthSpyIsRefused) {
    // The human player starts with one spy, the dwarf, so two more fill the three places.
    const CNorvastID human = PlayerOf(kHumanPlayer);
    ASSERT_TRUE(VisitorPlayerAddSpy(human, PlayerOf(kHereticPlayer), &m_map, kVisitorApply));
    ASSERT_TRUE(VisitorPlayerAddSpy(human, PlayerOf(kUndeadPlayer), &m_map, kVisitorApply));
    EXPECT_EQ(PlayerIn(m_map, kHumanPlayer).GetSpies().size(), 3u);
    // The limit is part of the check, so both modes refuse and Apply is not reached.
    EXPECT_FALSE(VisitorPlayerAddSpy(human, PlayerOf(kSecondDwarfPlayer), &m_map, kVisitorCheck));
    EXPECT_FALSE(VisitorPlayerAddSpy(human, PlayerOf(kSecondDwarfPlayer), &m_map, kVisitorApply));
    // A spy the player has already is answered with true even when the list is full, and the size
    // below stays at three.
    EXPECT_TRUE(VisitorPlayerAddSpy(human, PlayerOf(kUndeadPlayer), &m_map, kVisitorApply));
    EXPECT_EQ(PlayerIn(m_map, kHumanPlayer).GetSpies().size(), 3u);
    // The refused spy did not push out one of the three either.
    EXPECT_FALSE(PlayerIn(m_map, kHumanPlayer).HasSpy(PlayerOf(kSecondDwarfPlayer)));
}

// The two bank wrappers build one visitor with different flags: each changes its own field.
TEST_F(PlayerVisitorTest, TheTwoBankWrappersChangeDifferentFields) {
    const CNorvastID human = PlayerOf(kHumanPlayer);
    const CCurrency amount("G0001:R0002:Y0003:E0004:W0005");
    ASSERT_TRUE(VisitorChangePlayerBank(human, amount, &m_map, kVisitorApply));
    EXPECT_EQ(PlayerIn(m_map, kHumanPlayer).GetBank(), amount);
    // The spell bank still holds its starting amount, so the first wrapper touched the bank alone.
    EXPECT_EQ(Amount(PlayerIn(m_map, kHumanPlayer).GetSpellBank()), "G0000:R0001:Y0002:E0003:W0004");

    // A second world is needed because the bank of the first one was just changed, and the last
    // line compares it with its starting amount.
    CNorvastScenarioMap other(ScenarioId());
    BuildVisitorWorld(other);
    ASSERT_TRUE(VisitorChangePlayerSpellBank(human, amount, &other, kVisitorApply));
    EXPECT_EQ(PlayerIn(other, kHumanPlayer).GetSpellBank(), amount);
    EXPECT_EQ(Amount(PlayerIn(other, kHumanPlayer).GetBank()), "G0500:R0010:Y0020:E0030:W0040");
}

// Each change in mode 1 on a world of its own: the answer, the change and the changed objects.
TEST_F(PlayerVisitorTest, WhatEachChangeDoes) {
    const CNorvastID human = PlayerOf(kHumanPlayer);
    const CNorvastID dwarf = PlayerOf(kDwarfPlayer);
    const CNorvastID neutral = PlayerOf(kNeutralPlayer);
    const PlayerIds humanIds = PlayerIdsOf(kHumanPlayer);
    // The answer, the state and the changed objects are given separately, since they do not follow
    // from one another: a refused change still lists its object, and one row keeps half of its
    // change.
    struct Row {
        const char* what;
        Call call;
        bool answer;
        std::function<void(const CNorvastScenarioMap&)> check;
        std::vector<CNorvastID> changed;
    };
    // Copies the building ids in their stored order, so rows can compare the whole list, its size
    // or its last entry. The human player's buildings object must exist in the map.
    auto buildings = [&](const CNorvastScenarioMap& m) {
        const CPlayerBuildings* b = GetPlayerBuildings(&m, human);
        return std::vector<CNorvastID>(b->Begin(), b->End());
    };
    // Returns a copy of the data, so the rows can read a field without holding on to the map.
    auto info = [](const CNorvastScenarioMap& m) { return GetScenarioInfo(&m)->GetData(); };
    // Exactly the longest objective that is accepted. The lambdas refer to it, and it outlives
    // them because it is declared before the rows.
    const std::string objective(254, 'o');
    const std::vector<Row> rows = {
        {"a computer player made a computer player again: gold stays, mana is halved",
         [&](INorvastObjectMap* m, int mode) { return VisitorChangePlayerType(dwarf, false, m, mode); },
         true,
         [](const CNorvastScenarioMap& m) {
             // Bank and spell bank together hold 7 of each mana. The bank gets the half rounded
             // down, 3, and the spell bank the remaining 4. Gold is not shared out and stays at
             // 100.
             EXPECT_EQ(Amount(PlayerIn(m, kDwarfPlayer).GetBank()), "G0100:R0003:Y0003:E0003:W0003");
             EXPECT_EQ(Amount(PlayerIn(m, kDwarfPlayer).GetSpellBank()), "G0000:R0004:Y0004:E0004:W0004");
             EXPECT_FALSE(PlayerIn(m, kDwarfPlayer).IsHuman());
         },
         {dwarf}},
        {"a computer player made human keeps everything in the bank",
         [&](INorvastObjectMap* m, int mode) { return VisitorChangePlayerType(dwarf, true, m, mode); },
         true,
         [](const CNorvastScenarioMap& m) {
             // Both banks are joined again: 3 + 4 = 7 of each mana would be the same sum, and the
             // spell bank ends at zero.
             EXPECT_EQ(Amount(PlayerIn(m, kDwarfPlayer).GetBank()), "G0100:R0007:Y0007:E0007:W0007");
             EXPECT_TRUE(PlayerIn(m, kDwarfPlayer).GetSpellBank().IsZero());
             EXPECT_TRUE(PlayerIn(m, kDwarfPlayer).IsHuman());
         },
         {dwarf}},
        {"a human made a computer player shares both banks out",
         [&](INorvastObjectMap* m, int mode) { return VisitorChangePlayerType(human, false, m, mode); },
         true,
         [](const CNorvastScenarioMap& m) {
             // The human player starts with 10, 20, 30 and 40 mana in the bank and 1, 2, 3 and 4
             // in the spell bank. The sums 11, 22, 33 and 44 are halved, and the odd ones give the
             // bank the smaller part: 5 and 6, 16 and 17.
             EXPECT_EQ(Amount(PlayerIn(m, kHumanPlayer).GetBank()), "G0500:R0005:Y0011:E0016:W0022");
             EXPECT_EQ(Amount(PlayerIn(m, kHumanPlayer).GetSpellBank()), "G0000:R0006:Y0011:E0017:W0022");
         },
         {human}},
        {"a known spell and the research turn",
         [&](INorvastObjectMap* m, int mode) {
             return VisitorPlayerAddKnownSpell(human, Gid("G000SS0004"), 9, m, mode);
         },
         true,
         [&](const CNorvastScenarioMap& m) {
             // The spell goes into the known spells object and the turn into the player, so both
             // ids are expected as changed.
             EXPECT_TRUE(GetKnownSpells(&PlayerIn(m, kHumanPlayer), &m)->IsKnown(Gid("G000SS0004")));
             EXPECT_EQ(PlayerIn(m, kHumanPlayer).GetResearchTurn(), TurnValue(9));
         },
         {human, humanIds.knownSpells}},
        {"a known spell with a turn that is none: the spell stays, the turn is refused",
         [&](INorvastObjectMap* m, int mode) {
             // The turn is not part of the check; 1000 is beyond the last valid turn, 999, and is
             // found out by Apply.
             return VisitorPlayerAddKnownSpell(human, Gid("G000SS0004"), 1000, m, mode);
         },
         false,
         [&](const CNorvastScenarioMap& m) {
             EXPECT_TRUE(GetKnownSpells(&PlayerIn(m, kHumanPlayer), &m)->IsKnown(Gid("G000SS0004")));
             // The old research turn is still there. Apply adds the spell before it sets the turn
             // and does not take the spell back, so an answer of false does not mean that nothing
             // happened here.
             EXPECT_EQ(PlayerIn(m, kHumanPlayer).GetResearchTurn(), TurnValue(3));
         },
         {human, humanIds.knownSpells}},
        {"the lord of the race and category",
         [&](INorvastObjectMap* m, int mode) {
             return VisitorPlayerChangeLord(human, LLordCategory::L_WARRIOR, m, mode);
         },
         true,
         [](const CNorvastScenarioMap& m) {
             // The caller gave a category, and the player now holds the id of the one lord that
             // fits it and the human race.
             EXPECT_EQ(PlayerIn(m, kHumanPlayer).GetLordId(), Gid(kHumanWarrior));
         },
         {human}},
        {"a building and the construction turn",
         [&](INorvastObjectMap* m, int mode) {
             return VisitorPlayerAddCapitalBuilding(human, Gid(kTemple), 8, false, m, mode);
         },
         true,
         [&](const CNorvastScenarioMap& m) {
             // The two buildings owned from the start keep their places and the new one comes
             // last.
             EXPECT_EQ(buildings(m), (std::vector<CNorvastID>{Gid(kFighters2), Gid(kGuild), Gid(kTemple)}));
             EXPECT_EQ(PlayerIn(m, kHumanPlayer).GetConstructionTurn(), TurnValue(8));
         },
         {human, humanIds.buildings}},
        {"a building keeping the construction turn",
         [&](INorvastObjectMap* m, int mode) {
             // With the flag set to true the turn of 8 is ignored. The player object is then left
             // alone and just the buildings object counts as changed.
             return VisitorPlayerAddCapitalBuilding(human, Gid(kTemple), 8, true, m, mode);
         },
         true,
         [&](const CNorvastScenarioMap& m) {
             EXPECT_EQ(buildings(m).size(), 3u);
             // The starting value, which shows that the 8 was not stored.
             EXPECT_EQ(PlayerIn(m, kHumanPlayer).GetConstructionTurn(), TurnValue(5));
         },
         {humanIds.buildings}},
        {"a unit building of another level in an owned branch",
         [&](INorvastObjectMap* m, int mode) {
             // Same branch as the owned kFighters2 but another level, so the two may stand side by
             // side.
             return VisitorPlayerAddCapitalBuilding(human, Gid(kFighters3), 8, true, m, mode);
         },
         true,
         [&](const CNorvastScenarioMap& m) { EXPECT_EQ(buildings(m).size(), 3u); },
         {humanIds.buildings}},
        {"a unit building of an owned level in another branch",
         [&](INorvastObjectMap* m, int mode) {
             return VisitorPlayerAddCapitalBuilding(human, Gid(kArchers2), 8, true, m, mode);
         },
         true,
         [&](const CNorvastScenarioMap& m) { EXPECT_EQ(buildings(m).size(), 3u); },
         {humanIds.buildings}},
        {"a building the global data lacks conflicts with nothing",
         [&](INorvastObjectMap* m, int mode) {
             // Without an entry in the global data there is no kind, branch or level to compare,
             // so the check finds no conflict and the bare id is stored.
             return VisitorPlayerAddCapitalBuilding(human, Gid("G000BB0099"), 8, true, m, mode);
         },
         true,
         [&](const CNorvastScenarioMap& m) { EXPECT_EQ(buildings(m).back(), Gid("G000BB0099")); },
         {humanIds.buildings}},
        {"the construction turn",
         [&](INorvastObjectMap* m, int mode) {
             // Changes the turn without a building, so the buildings object does not appear among
             // the changed ones.
             return VisitorPlayerChangeBuildingConstruction(human, 11, m, mode);
         },
         true,
         [](const CNorvastScenarioMap& m) {
             EXPECT_EQ(PlayerIn(m, kHumanPlayer).GetConstructionTurn(), TurnValue(11));
         },
         {human}},
        {"a building removed",
         [&](INorvastObjectMap* m, int mode) {
             return VisitorPlayerDelCapitalBuilding(human, Gid(kGuild), m, mode);
         },
         true,
         [&](const CNorvastScenarioMap& m) {
             // Just the named building goes; the construction turn belongs to the player, who is
             // not in the changed list.
             EXPECT_EQ(buildings(m), (std::vector<CNorvastID>{Gid(kFighters2)}));
         },
         {humanIds.buildings}},
        {"a name of 24 characters keeps 15",
         [&](INorvastObjectMap* m, int mode) {
             return VisitorPlayerChangeName(human, kLongName.c_str(), m, mode);
         },
         true,
         [](const CNorvastScenarioMap& m) {
             // A name that is too long is cut and the answer is still true, whereas an objective
             // that is too long is refused.
             EXPECT_EQ(PlayerIn(m, kHumanPlayer).GetName(), b_s("Aldric the Twic"));
         },
         {human}},
        {"a null name is refused",
         [&](INorvastObjectMap* m, int mode) { return VisitorPlayerChangeName(human, nullptr, m, mode); },
         false,
         [](const CNorvastScenarioMap& m) { EXPECT_EQ(PlayerIn(m, kHumanPlayer).GetName(), b_s("Aldric")); },
         {human}},
        {"the whole description",
         [&](INorvastObjectMap* m, int mode) {
             return VisitorPlayerChangeDescription(human, std::string(300, 'd').c_str(), m, mode);
         },
         true,
         [](const CNorvastScenarioMap& m) {
             // All 300 characters are kept: descriptions are not cut like names, nor held to the
             // limit of the objective.
             EXPECT_EQ(PlayerIn(m, kHumanPlayer).GetDescription(), b_s(std::string(300, 'd').c_str()));
         },
         {human}},
        {"face 3",
         [&](INorvastObjectMap* m, int mode) { return VisitorPlayerChangeFace(human, 3, m, mode); },
         true,
         [](const CNorvastScenarioMap& m) { EXPECT_FALSE(PlayerIn(m, kHumanPlayer).IsFaceNot3()); },
         {human}},
        {"face 4 passes the check and is refused",
         [&](INorvastObjectMap* m, int mode) { return VisitorPlayerChangeFace(human, 4, m, mode); },
         false,
         [](const CNorvastScenarioMap& m) { EXPECT_EQ(PlayerIn(m, kHumanPlayer).GetFace(), 2); },
         {human}},
        {"a spy",
         [&](INorvastObjectMap* m, int mode) {
             return VisitorPlayerAddSpy(human, PlayerOf(kHereticPlayer), m, mode);
         },
         true,
         [](const CNorvastScenarioMap& m) {
             // The heretic joins the dwarf, who is a spy from the start, so the limit of three is
             // not reached.
             EXPECT_TRUE(PlayerIn(m, kHumanPlayer).HasSpy(PlayerOf(kHereticPlayer)));
         },
         {human}},
        {"a spy removed",
         [&](INorvastObjectMap* m, int mode) { return VisitorPlayerDelSpy(human, dwarf, m, mode); },
         true,
         [](const CNorvastScenarioMap& m) { EXPECT_TRUE(PlayerIn(m, kHumanPlayer).GetSpies().empty()); },
         {human}},
        {"a spy that is none",
         [&](INorvastObjectMap* m, int mode) {
             // Apply refuses because the undead player is not among the spies. The player is
             // listed as changed all the same, since Apply takes it for change before the removal
             // fails.
             return VisitorPlayerDelSpy(human, PlayerOf(kUndeadPlayer), m, mode);
         },
         false,
         [](const CNorvastScenarioMap& m) { EXPECT_EQ(PlayerIn(m, kHumanPlayer).GetSpies().size(), 1u); },
         {human}},
        {"broken alliances",
         [&](INorvastObjectMap* m, int mode) { return VisitorPlayerBrAlliance(human, 4, m, mode); },
         true,
         [](const CNorvastScenarioMap& m) { EXPECT_EQ(PlayerIn(m, kHumanPlayer).GetBreaks(), 4); },
         {human}},
        {"captured",
         [&](INorvastObjectMap* m, int mode) { return VisitorPlayerCapturedBy(neutral, dwarf, m, mode); },
         true,
         [&](const CNorvastScenarioMap& m) { EXPECT_EQ(PlayerIn(m, kNeutralPlayer).GetCapturedBy(), dwarf); },
         {neutral}},
        {"captured again fails in Apply",
         [&](INorvastObjectMap* m, int mode) { return VisitorPlayerCapturedBy(dwarf, neutral, m, mode); },
         false,
         [&](const CNorvastScenarioMap& m) { EXPECT_EQ(PlayerIn(m, kDwarfPlayer).GetCapturedBy(), human); },
         {dwarf}},
        {"an objective of 254 characters",
         [&](INorvastObjectMap* m, int mode) { return VisitorInfoObjective(objective.c_str(), m, mode); },
         true,
         [&](const CNorvastScenarioMap& m) { EXPECT_EQ(info(m).briefing, b_s(objective.c_str())); },
         {CScenarioInfo::MakeId(ScenarioId())}},
        {"a null objective passes the check and is refused",
         [](INorvastObjectMap* m, int mode) { return VisitorInfoObjective(nullptr, m, mode); },
         false,
         [](const CNorvastScenarioMap& m) { EXPECT_EQ(GetScenarioInfo(&m)->GetBriefing(), b_s()); },
         {CScenarioInfo::MakeId(ScenarioId())}},
        {"the current turn",
         [](INorvastObjectMap* m, int mode) { return VisitorInfoCurrentTurn(999, m, mode); },
         true,
         [&](const CNorvastScenarioMap& m) { EXPECT_EQ(info(m).currentTurn, TurnValue(999)); },
         {CScenarioInfo::MakeId(ScenarioId())}},
        {"turn -1 passes the check and is refused",
         [](INorvastObjectMap* m, int mode) { return VisitorInfoCurrentTurn(-1, m, mode); },
         false,
         [&](const CNorvastScenarioMap& m) { EXPECT_EQ(info(m).currentTurn, TurnValue(7)); },
         {CScenarioInfo::MakeId(ScenarioId())}},
        {"the campaign",
         [](INorvastObjectMap* m, int mode) { return VisitorInfoCampaign(Gid("C004CC0002"), m, mode); },
         true,
         [&](const CNorvastScenarioMap& m) { EXPECT_EQ(info(m).campaign, Gid("C004CC0002")); },
         {CScenarioInfo::MakeId(ScenarioId())}},
        {"the difficulty",
         [](INorvastObjectMap* m, int mode) {
             // Hard differs from the average difficulty the world starts with, so the comparison
             // below can tell that it was set.
             return VisitorInfoDifficulty(LDifficultyLevel::L_HARD, m, mode);
         },
         true,
         [&](const CNorvastScenarioMap& m) {
             EXPECT_TRUE(info(m).gameDifficulty == LDifficultyLevel::L_HARD);
         },
         {CScenarioInfo::MakeId(ScenarioId())}},
        {"an unresolved difficulty is refused",
         [](INorvastObjectMap* m, int mode) { return VisitorInfoDifficulty(LDifficultyLevel(), m, mode); },
         false,
         [&](const CNorvastScenarioMap& m) {
             // A default LDifficultyLevel names no level. The refusal leaves the average
             // difficulty in place, though the information object is counted as changed.
             EXPECT_TRUE(info(m).gameDifficulty == LDifficultyLevel::L_AVERAGE);
         },
         {CScenarioInfo::MakeId(ScenarioId())}},
        {"the flag O",
         [](INorvastObjectMap* m, int mode) { return Visitor_cvsgm(true, m, mode); },
         true,
         [&](const CNorvastScenarioMap& m) { EXPECT_TRUE(info(m).flagO); },
         {CScenarioInfo::MakeId(ScenarioId())}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A world for each row, because nearly all the checks compare with starting values such as
        // the face 2, the turn 7 or the single spy.
        CNorvastScenarioMap map(ScenarioId());
        BuildVisitorWorld(map);
        // Building the world fills the changed and added sets; after the reset they hold what the
        // visitor did and nothing else.
        map.ResetChanges();
        // The wrapper runs the check and then Apply, so an answer of false in these rows comes
        // from Apply: the same calls pass as checks, as their titles or the test for mode 0 say.
        EXPECT_EQ(r.call(&map, kVisitorApply), r.answer);
        r.check(map);
        std::vector<CNorvastID> changed(map.GetChangedSet().begin(), map.GetChangedSet().end());
        std::vector<CNorvastID> expected = r.changed;
        // The map's set hands out its ids in ascending order, so the expected ones are sorted the
        // same way and a row may list them in any order.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(changed, expected);
        // The visitors alter objects that exist; none of these changes creates a new one, not even
        // a new spell or building, which are entries in a list.
        EXPECT_TRUE(map.GetAddedSet().empty());
    }
}

// The scenario information's visitors need the information: without it every Apply fails.
TEST_F(PlayerVisitorTest, WithoutScenarioInformationTheInformationVisitorsFail) {
    // The object is found under an id derived from the scenario's id, so erasing that one object
    // takes it away from all five visitors.
    ASSERT_TRUE(m_map.EraseObject(CScenarioInfo::MakeId(m_map.GetId())));
    m_map.ResetChanges();
    // The values in these calls are ones that can be applied when the information exists, so the
    // failures come from its absence.
    EXPECT_FALSE(VisitorInfoObjective("x", &m_map, kVisitorApply));
    EXPECT_FALSE(VisitorInfoCurrentTurn(3, &m_map, kVisitorApply));
    EXPECT_FALSE(VisitorInfoCampaign(CNorvastID(), &m_map, kVisitorApply));
    EXPECT_FALSE(VisitorInfoDifficulty(LDifficultyLevel::L_HARD, &m_map, kVisitorApply));
    EXPECT_FALSE(Visitor_cvsgm(true, &m_map, kVisitorApply));
    // With no object to take for change nothing may be recorded, unlike a refusal by an object
    // that is there.
    EXPECT_TRUE(m_map.GetChangedSet().empty());
}

// The information refuses every turn it could not save: -1 after a passing check, and a turn
// beyond 999 that the check would have stopped.
TEST_F(PlayerVisitorTest, TheInformationKeepsItsTurnSaveable) {
    for (int32_t turn : {-1, 1000, -2}) {
        // The visitor is built directly, without its wrapper. The wrapper would stop at a failed
        // check, and Apply could then not be tried with 1000 or -2.
        CVisitorInfoCurrentTurn visitor(turn, &m_map);
        // The check lets -1 through and stops the other two, so the refusal of -1 rests on Apply
        // alone.
        EXPECT_EQ(visitor.CanApply(), turn == -1) << turn;
        EXPECT_FALSE(visitor.Apply()) << turn;
        // The starting turn of 7 survives all three attempts, which share one map.
        EXPECT_EQ(GetScenarioInfo(&m_map)->GetCurrentTurn(), TurnValue(7)) << turn;
    }
}

// Removing a building works on the buildings object its check found; gone since, nothing changes.
TEST_F(PlayerVisitorTest, RemovingABuildingUsesTheObjectTheCheckFound) {
    const CNorvastID human = PlayerOf(kHumanPlayer);
    // Used without its wrapper, because the object has to disappear between the check and Apply,
    // which the wrapper runs in one go.
    CVisitorPlayerDelCapitalBuilding visitor(human, Gid(kGuild), &m_map);
    // Must come before the erase: this call finds the buildings object and confirms that the guild
    // is in it.
    ASSERT_TRUE(visitor.CanApply());
    ASSERT_TRUE(m_map.EraseObject(PlayerIdsOf(kHumanPlayer).buildings));
    // Clears what the erase recorded, so that the last line speaks for Apply alone.
    m_map.ResetChanges();
    // The answer is true even though there is nothing left to remove from, so a caller cannot tell
    // this case from a real removal by the answer.
    EXPECT_TRUE(visitor.Apply());
    EXPECT_TRUE(m_map.GetChangedSet().empty());
}
