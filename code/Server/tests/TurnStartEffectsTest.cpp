// A player's turn start on the sample scenario: the list the builder makes (riots ending, spies,
// expired summons, terrain, riot damage, in their order) and what its effects and the economy effects
// do when applied: the income into the banks, the turn info, the riot's end, the spies, growth.
#include "KyBase/KyRandom.h"
#include "Protocol/CmdPlayerMsgs.h"
#include "Rules/CityRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorSpellCast.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/SpellVisitors.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/CTurnSummary.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/InfoVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/RuinRodVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitVisitors.h"
#include "ScenLib/VillageVisitors.h"
#include "Server/CEffectGrowCity.h"
#include "Server/CEffectPlayerTurn.h"
#include "Server/CEffectRegenUnits.h"
#include "Server/CEffectRemoveSpell.h"
#include "Server/CEffectRmvRiot.h"
#include "Server/CEffectSpy.h"
#include "Server/EventMgr/BuildBeginTurnEffects.h"
#include "Server/EventMgr/EffectList.h"
#include "Server/tests/ChainFixture.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using namespace chaintest;

namespace {

// An effect of another family as the turn-start makers make it: only its description.
class TurnNamedEffect : public CEventEffectBase {
public:
    explicit TurnNamedEffect(std::string text) : text(std::move(text)) {}
    bool Apply(INorvastObjectMap&, INorMsgSender&, EffectTriggerList&) override { return true; }
    std::string text;
};

std::string TurnDescribe(const IEventEffect& effect) {
    if (const auto* named = dynamic_cast<const TurnNamedEffect*>(&effect)) return named->text;
    if (dynamic_cast<const CEffectRemoveSpell*>(&effect)) return "RemoveSpell";
    if (const auto* riot = dynamic_cast<const CEffectRmvRiot*>(&effect))
        return "RmvRiot " + Name(riot->GetTown());
    if (const auto* spy = dynamic_cast<const CEffectSpy*>(&effect))
        return "Spy " + Name(spy->GetSpying()) + " " + Name(spy->GetSpied()) +
               (spy->IsAdd() ? " add" : " remove");
    if (dynamic_cast<const CEffectRegenUnits*>(&effect)) return "RegenUnits";
    if (dynamic_cast<const CEffectPlayerTurn*>(&effect)) return "PlayerTurn";
    return "?";
}

TurnStartEffectMakers TurnRecordingMakers() {
    TurnStartEffectMakers makers;
    makers.unfogCity = [](const CNorvastID& town) { return new TurnNamedEffect("UnfogCity " + Name(town)); };
    makers.changeAP = [](const CNorvastID& stack, int32_t value) {
        return new TurnNamedEffect("ChangeAP " + Name(stack) + " " + std::to_string(value));
    };
    makers.changeHP = [](const CNorvastID& unit, int32_t amount) {
        return new TurnNamedEffect("ChangeHP " + Name(unit) + " " + std::to_string(amount));
    };
    makers.terrainCity = [](const CNorvastID& player, const KyVector<CNorvastID>& owned) {
        std::string text = "Terrain " + Name(player);
        for (const CNorvastID& id : owned)
            text += " " + Name(id);
        return new TurnNamedEffect(text);
    };
    makers.removeStack = [](const INorvastObjectMap&, EffectList& list, const CNorvastID& stack) {
        list.Push(new TurnNamedEffect("StackRemoval " + Name(stack)));
    };
    return makers;
}

// The descriptions of the list, and those that start with `prefix`.
std::vector<std::string> TurnDescriptions(const EffectList& list, const std::string& prefix = "") {
    std::vector<std::string> out;
    for (size_t i = 0; i < list.Size(); ++i) {
        std::string text = TurnDescribe(list.At(i));
        if (text.rfind(prefix, 0) == 0) out.push_back(text);
    }
    return out;
}

// A sender that keeps the turn summary when asked.
class TurnSender : public RecordingSender {
public:
    TurnSender(Journal& journal, bool summaryOn) : RecordingSender(journal), m_summaryOn(summaryOn) {}
    bool IsTurnSummaryOn() const override { return m_summaryOn; }

private:
    bool m_summaryOn;
};

class TurnStartTest : public kytest::WorldSuite {
public:
    static void SetUpTestSuite() {
        kytest::TestWorld& w = NewWorld();
        // Riots take a quarter; a spy on an enemy is always found; the summon lives two turns; the
        // human race's income is 20 gold and 5 red, not raised by the difficulty.
        w.Set("GVars.dbf", {},
              {{"RIOT_DMG", "25"},
               {"SPY_DISCOV", "100"},
               {"INCOME_E", "0"},
               {"INCOME_A", "0"},
               {"INCOME_H", "0"},
               {"INCOME_V", "0"}});
        w.Set("GUnits.dbf", {{"UNIT_ID", "G000UU0001"}}, {{"LIFE_TIME", "2"}});
        w.Set("Grace.dbf", {{"RACE_ID", "G000RR0001"}}, {{"INCOME", "G0020:R0005:Y0000:E0000:W0000"}});
        LoadWorld();
    }

protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WorldSuite::SetUp());
        m_map = s_world->SampleScenario();
        ASSERT_NE(m_map, nullptr);
        map = m_map.get();
        human = FindPlayerByRace(LRaceCategory::L_HUMAN, map)->GetId();
        heretic = FindPlayerByRace(LRaceCategory::L_HERETIC, map)->GetId();
        neutral = FindPlayerByRace(LRaceCategory::L_NEUTRAL, map)->GetId();
        for (iterator_omap walk(map, kIdTypeFortification); !walk.IsEnd(); walk.Next()) {
            const auto* town = dynamic_cast<const CNorVillage*>(walk.GetObject());
            if (town && town->GetRiotTurn().Get() == 5) cinderfall = town->GetId();
        }
        ASSERT_FALSE(cinderfall.IsEmpty());
        inside = GetFortification(map, cinderfall)->GetVisitingStack();
        ASSERT_NE(GetStack(map, inside), nullptr);
    }

    void SetTurn(int32_t turn) { ASSERT_TRUE(VisitorInfoCurrentTurn(turn, map, kVisitorApply)); }
    std::vector<std::string> Build(const CNorvastID& player) {
        EffectList list;
        EXPECT_TRUE(BuildBeginTurnEffects(*map, list, player, TurnRecordingMakers()));
        std::vector<std::string> all = TurnDescriptions(list);
        // Every list starts with the spells' expiry and ends with the turn info, healing between.
        EXPECT_FALSE(all.empty());
        if (!all.empty()) {
            EXPECT_EQ(all.front(), "RemoveSpell");
            EXPECT_EQ(all.back(), "PlayerTurn");
            EXPECT_EQ(std::count(all.begin(), all.end(), "RegenUnits"), 1);
        }
        return all;
    }
    void SetHp(const CNorvastID& unit, int32_t hp) {
        const CNorUnit* now = GetUnit(map, unit);
        ASSERT_NE(now, nullptr);
        ASSERT_TRUE(VisitorChangeUnitHP(unit, hp - now->GetHitPoints(), map, kVisitorApply));
        ASSERT_EQ(GetUnit(map, unit)->GetHitPoints(), hp);
    }
    std::vector<CNorvastID> RiotUnits() {
        std::vector<CNorvastID> units;
        for (const CNorvastID& id : GetStack(map, inside)->GetGroup().GetUnits())
            if (GetUnit(map, id)) units.push_back(id);
        for (const CNorvastID& id : GetFortification(map, cinderfall)->GetGroup().GetUnits())
            if (GetUnit(map, id)) units.push_back(id);
        return units;
    }

    std::unique_ptr<CNorvastScenarioMap> m_map;
    CNorvastScenarioMap* map = nullptr;
    CNorvastID human, heretic, neutral, cinderfall, inside;
};

template <class T>
std::vector<std::string> Only(const std::vector<std::string>& all, const T& prefix) {
    std::vector<std::string> out;
    for (const std::string& text : all)
        if (text.rfind(prefix, 0) == 0) out.push_back(text);
    return out;
}

// A riot that ends this turn ends, takes the movement of the stack inside and a quarter of each
// unit's hit points (the stack's and the garrison's), keeping at least one: 10 loses 2, 3 and 1 lose
// nothing. Before and after its turn none of this happens.
TEST_F(TurnStartTest, ARiotEndingWithAStackInside) {
    const std::vector<CNorvastID> units = RiotUnits();
    ASSERT_EQ(units.size(), 2u);
    const std::string leaderValue = std::to_string(GetStack(map, inside)->GetLeaderValue(map));
    const struct {
        int32_t stackHp, garrisonHp;
        std::vector<std::string> hurt;
    } cases[] = {{10, 3, {"ChangeHP " + Name(units[0]) + " 2"}},
                 {1, 10, {"ChangeHP " + Name(units[1]) + " 2"}}};
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(SetHp(units[0], c.stackHp));
        ASSERT_NO_FATAL_FAILURE(SetHp(units[1], c.garrisonHp));
        for (int32_t turn : {4, 5, 6}) {
            SCOPED_TRACE(std::to_string(c.stackHp) + " " + std::to_string(c.garrisonHp) + ", turn " +
                         std::to_string(turn));
            ASSERT_NO_FATAL_FAILURE(SetTurn(turn));
            const std::vector<std::string> all = Build(heretic);
            if (turn != 5) {
                EXPECT_THAT(Only(all, "RmvRiot"), ::testing::IsEmpty());
                EXPECT_THAT(Only(all, "ChangeAP"), ::testing::IsEmpty());
                EXPECT_THAT(Only(all, "ChangeHP"), ::testing::IsEmpty());
                continue;
            }
            EXPECT_EQ(Only(all, "RmvRiot"), std::vector<std::string>{"RmvRiot " + Name(cinderfall)});
            EXPECT_EQ(Only(all, "ChangeAP"),
                      std::vector<std::string>{"ChangeAP " + Name(inside) + " " + leaderValue});
            EXPECT_EQ(Only(all, "ChangeHP"), c.hurt);
            // The riot ends second; the movement goes after the healing; the damage comes last.
            const auto at = [&](const std::string& prefix) {
                return std::find_if(all.begin(), all.end(),
                                    [&](const std::string& t) { return t.rfind(prefix, 0) == 0; }) -
                       all.begin();
            };
            EXPECT_EQ(at("RmvRiot"), 1);
            EXPECT_LT(at("RegenUnits"), at("ChangeAP"));
            EXPECT_LT(at("ChangeAP"), at("ChangeHP"));
            EXPECT_EQ(at("ChangeHP"), std::ptrdiff_t(all.size()) - 2);
        }
    }
}

// Spies: allies who do not spy on each other start to, both ways; a spy on an enemy is found (with
// SPY_DISCOV 100) at the cost of one draw, none when the enemy is captured; a spy on an ally stays.
TEST_F(TurnStartTest, SpiesAtTheTurnStart) {
    ASSERT_TRUE(GetDiplomacy(map)->GetAlliance(LRaceCategory::L_HERETIC, LRaceCategory::L_NEUTRAL));
    ASSERT_NO_FATAL_FAILURE(SetTurn(3));
    VisitorPlayerDelSpy(heretic, neutral, map, kVisitorApply);
    VisitorPlayerDelSpy(neutral, heretic, map, kVisitorApply);
    VisitorPlayerAddSpy(heretic, human, map, kVisitorApply);
    // How many draws of the game's generator the build took.
    const auto draws = [&](const CNorvastID& player, std::vector<std::string>& spies) {
        uint32_t index = 0;
        std::vector<uint32_t> words(kR250Words);
        GetRandomState(&index, words.data());
        spies = Only(Build(player), "Spy");
        uint32_t afterIndex = 0;
        std::vector<uint32_t> after(kR250Words);
        GetRandomState(&afterIndex, after.data());
        SetRandomState(index, words.data());
        for (int n = 0; n < 10; ++n) {
            uint32_t nowIndex = 0;
            std::vector<uint32_t> now(kR250Words);
            GetRandomState(&nowIndex, now.data());
            if (nowIndex == afterIndex && now == after) return n;
            RandomUniform(100);
        }
        return -1;
    };
    std::vector<std::string> spies;
    EXPECT_EQ(draws(heretic, spies), 1);
    EXPECT_EQ(spies, (std::vector<std::string>{"Spy " + Name(heretic) + " " + Name(human) + " remove",
                                               "Spy " + Name(heretic) + " " + Name(neutral) + " add",
                                               "Spy " + Name(neutral) + " " + Name(heretic) + " add"}));

    // Nobody may spy on the neutral player, so the allies' spies are asked for at every turn start.
    ASSERT_TRUE(VisitorPlayerCapturedBy(human, neutral, map, kVisitorApply));
    VisitorPlayerAddSpy(neutral, heretic, map, kVisitorApply);
    EXPECT_EQ(draws(heretic, spies), 0);
    EXPECT_EQ(spies, (std::vector<std::string>{"Spy " + Name(heretic) + " " + Name(neutral) + " add",
                                               "Spy " + Name(neutral) + " " + Name(heretic) + " add"}));
    // A spy on an ally stays.
    EXPECT_EQ(draws(neutral, spies), 0);
    EXPECT_THAT(spies, ::testing::IsEmpty());
}

// A summon created on turn 3 with LIFE_TIME 2 goes at its owner's turn start on turn 5, not on 4;
// nobody killed it. The sample's own beast (S001KC0013), summoned on turn 3 as well, goes with it.
TEST_F(TurnStartTest, ExpiredSummonsGo) {
    const CNorvastID summoned = map->GetNextId(kIdTypeStack);
    const CFortification* capital = GetPlayerCapital(heretic, map);
    ASSERT_NE(capital, nullptr);
    ASSERT_TRUE(VisitorCreateStackInside(CNorvastID::FromString("G000UU0001"), capital->GetId(), 3, map,
                                         kVisitorApply));
    for (int32_t turn : {4, 5}) {
        SCOPED_TRACE(turn);
        ASSERT_NO_FATAL_FAILURE(SetTurn(turn));
        const std::vector<std::string> removed = Only(Build(heretic), "StackRemoval");
        const std::vector<std::string> expected{"StackRemoval S001KC0013", "StackRemoval " + Name(summoned)};
        EXPECT_EQ(removed, turn == 5 ? expected : std::vector<std::string>{});
    }
}

// Terrain spreads from the player's fortifications and rods, but not on turn 1, not for a captured
// player, and for a neutral player only from its rods.
TEST_F(TurnStartTest, TerrainSpreadsFromFortificationsAndRods) {
    std::vector<std::string> hereticForts;
    for (iterator_omap walk(map, kIdTypeFortification); !walk.IsEnd(); walk.Next())
        if (GetFortification(map, *walk.GetId())->GetOwner() == heretic)
            hereticForts.push_back(Name(*walk.GetId()));
    ASSERT_FALSE(hereticForts.empty());
    std::string expected = "Terrain " + Name(heretic);
    for (const std::string& id : hereticForts)
        expected += " " + id;
    std::vector<CNorvastID> rods;
    for (iterator_omap walk(map, kIdTypeRod); !walk.IsEnd(); walk.Next())
        rods.push_back(*walk.GetId());
    for (const CNorvastID& rod : rods)
        ASSERT_TRUE(VisitorDestroyRod(rod, map, kVisitorApply));

    ASSERT_NO_FATAL_FAILURE(SetTurn(1));
    EXPECT_THAT(Only(Build(heretic), "Terrain"), ::testing::IsEmpty());
    ASSERT_NO_FATAL_FAILURE(SetTurn(3));
    EXPECT_EQ(Only(Build(heretic), "Terrain"), std::vector<std::string>{expected});
    EXPECT_THAT(Only(Build(neutral), "Terrain"), ::testing::IsEmpty());

    const CNorvastID rod = map->GetNextId(kIdTypeRod);
    ASSERT_TRUE(VisitorCreateRod(neutral, CKyPoint(1, 1), map, kVisitorApply));
    EXPECT_EQ(Only(Build(neutral), "Terrain"),
              std::vector<std::string>{"Terrain " + Name(neutral) + " " + Name(rod)});

    ASSERT_TRUE(VisitorPlayerCapturedBy(heretic, human, map, kVisitorApply));
    EXPECT_THAT(Only(Build(heretic), "Terrain"), ::testing::IsEmpty());
}

// The turn's income: a human takes it all into his bank, a computer player sets the larger half of
// each mana aside for spells (5 red: 2 and 3); each part stops at 9999; a captured player gets
// nothing and no leader upgrade. The turn info carries the income and the bank after it.
TEST_F(TurnStartTest, IncomeIntoTheBanks) {
    const CCurrency income = GetPlayerIncome(map, human);
    ASSERT_EQ(income.Get(CCurrency::kRed), 5);
    const int32_t gold = income.Get(CCurrency::kGold);
    const CNorvastID leader = GetPlayerCapital(human, map)->GetVisitingStack();
    struct Case {
        const char* what;
        bool isHuman;
        bool captured;
        int32_t bankGold;
        int32_t goldAfter, redAfter, spellRedAfter;
    } cases[] = {
        {"a human", true, false, 100, 100 + gold, 5, 0},
        {"a computer player", false, false, 100, 100 + gold, 2, 3},
        {"a full bank", true, false, 9990, 9999, 5, 0},
        {"a captured player", true, true, 100, 100, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(SetUp());
        CCurrency bank;
        bank.Clear();
        bank.Set(CCurrency::kGold, c.bankGold);
        ASSERT_TRUE(VisitorChangePlayerType(human, c.isHuman, map, kVisitorApply));
        ASSERT_TRUE(VisitorChangePlayerBank(human, bank, map, kVisitorApply));
        ASSERT_TRUE(VisitorChangePlayerSpellBank(human, CCurrency("G0000:R0000:Y0000:E0000:W0000"), map,
                                                 kVisitorApply));
        if (GetStack(map, leader)) {
            ASSERT_TRUE(VisitorLeaderUpgradeCount(leader, 1, map, kVisitorApply));
        }
        if (c.captured) {
            ASSERT_TRUE(VisitorPlayerCapturedBy(human, heretic, map, kVisitorApply));
        }
        Journal journal;
        TurnSender sender(journal, false);
        CEffectPlayerTurn effect(human);
        EffectTriggerList triggers;
        ASSERT_TRUE(effect.Apply(*map, sender, triggers));
        const CNorPlayer* player = GetPlayer(map, human);
        EXPECT_EQ(player->GetBank().Get(CCurrency::kGold), c.goldAfter);
        EXPECT_EQ(player->GetBank().Get(CCurrency::kRed), c.redAfter);
        EXPECT_EQ(player->GetSpellBank().Get(CCurrency::kRed), c.spellRedAfter);
        EXPECT_EQ(player->GetSpellBank().Get(CCurrency::kGold), 0);
        const std::string to = " to " + Name(human) + " refresh after";
        std::vector<std::string> expected = {"command 22" + to};
        if (!c.captured && GetStack(map, leader))
            expected = {"command 22" + to, "delayed end on", "command 50" + to};
        EXPECT_EQ(journal, expected);
        EXPECT_TRUE(effect.AfterApply(*map, sender, false));
        EXPECT_EQ(journal.back(), "delayed end off");
    }
}

// The turn info's fields, and the turn summary: sent and emptied when it is on and holds entries
// of the player, left alone when it is off.
TEST_F(TurnStartTest, TurnInfoAndTurnSummary) {
    ASSERT_NO_FATAL_FAILURE(SetTurn(7));
    ASSERT_TRUE(
        VisitorChangePlayerBank(human, CCurrency("G0100:R0000:Y0000:E0000:W0000"), map, kVisitorApply));
    CTurnSummary::Entries entries;
    GetTurnSummary(map)->GetEntriesOfPlayer(human, entries);
    ASSERT_FALSE(entries.empty());
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        Journal journal;
        TurnSender sender(journal, on);
        CEffectPlayerTurn effect(human);
        EffectTriggerList triggers;
        ASSERT_TRUE(effect.Apply(*map, sender, triggers));
        const bool sent = std::find(journal.begin(), journal.end(),
                                    "command 57 to " + Name(human) + " refresh after") != journal.end();
        EXPECT_EQ(sent, on);
        GetTurnSummary(map)->GetEntriesOfPlayer(human, entries);
        EXPECT_EQ(entries.empty(), on);
    }
    // Read back from the wire: what the client sees.
    ASSERT_TRUE(
        VisitorChangePlayerBank(human, CCurrency("G0100:R0000:Y0000:E0000:W0000"), map, kVisitorApply));
    class Capture : public RecordingSender {
    public:
        using RecordingSender::RecordingSender;
        bool SendCommand(CCommandMsg& command, bool refreshAfter) override {
            if (auto* info = dynamic_cast<CCmdTurnInfoMsg*>(&command)) {
                turn = info->turn;
                flags = {info->shortNotice, info->showIncome};
                player = info->turnPlayer;
                income = info->income;
                treasury = info->treasury;
            }
            return RecordingSender::SendCommand(command, refreshAfter);
        }
        int32_t turn = -1;
        std::pair<bool, bool> flags;
        CNorvastID player;
        CCurrency income, treasury;
    };
    ASSERT_TRUE(VisitorChangePlayerType(human, true, map, kVisitorApply));
    Journal journal;
    Capture capture(journal);
    CEffectPlayerTurn effect(human);
    EffectTriggerList triggers;
    ASSERT_TRUE(effect.Apply(*map, capture, triggers));
    EXPECT_EQ(capture.turn, 7);
    EXPECT_EQ(capture.flags, std::make_pair(false, true));
    EXPECT_EQ(capture.player, human);
    const CCurrency income = GetPlayerIncome(map, human);
    CCurrency treasury("G0100:R0000:Y0000:E0000:W0000");
    treasury += income;
    EXPECT_FALSE(income.IsZero());
    EXPECT_EQ(capture.income, income);
    EXPECT_EQ(capture.treasury, treasury);
}

// The riot's end is told at the town's entrance; a capital is no town. Spies come and go; growth is told also
// when the rule refuses it.
TEST_F(TurnStartTest, RiotSpyAndGrowthEffects) {
    Journal journal;
    RecordingSender sender(journal);
    EffectTriggerList triggers;
    CEffectRmvRiot riot(cinderfall);
    EXPECT_TRUE(riot.Apply(*map, sender, triggers));
    EXPECT_EQ(static_cast<const CNorVillage*>(GetFortification(map, cinderfall))->GetRiotTurn().Get(), 0);
    EXPECT_EQ(journal, std::vector<std::string>{"command 49 to none refresh after"});
    // A town that is gone: nothing, and the chain goes on.
    journal.clear();
    EXPECT_TRUE(CEffectRmvRiot(GetPlayerCapital(heretic, map)->GetId()).Apply(*map, sender, triggers));
    EXPECT_THAT(journal, ::testing::IsEmpty());

    journal.clear();
    VisitorPlayerDelSpy(human, heretic, map, kVisitorApply);
    EXPECT_TRUE(CEffectSpy(human, heretic, true).Apply(*map, sender, triggers));
    EXPECT_TRUE(GetPlayer(map, human)->HasSpy(heretic));
    EXPECT_TRUE(CEffectSpy(human, heretic, false).Apply(*map, sender, triggers));
    EXPECT_FALSE(GetPlayer(map, human)->HasSpy(heretic));
    EXPECT_EQ(journal, (std::vector<std::string>{"refresh", "command 36 to none refresh after"}));

    journal.clear();
    ASSERT_TRUE(
        VisitorChangePlayerBank(heretic, CCurrency("G0000:R0000:Y0000:E0000:W0000"), map, kVisitorApply));
    const int32_t size = static_cast<const CNorVillage*>(GetFortification(map, cinderfall))->GetSize();
    EXPECT_TRUE(CEffectGrowCity(cinderfall).Apply(*map, sender, triggers));
    EXPECT_EQ(journal, std::vector<std::string>{"command 31 to none refresh after"});
    EXPECT_EQ(static_cast<const CNorVillage*>(GetFortification(map, cinderfall))->GetSize(), size);
}

// A turn start ends the player's casts and the timed effects he caused that end by this turn; one
// without a recorded caster counts for the owner of the unit it is on. Later ones and other players'
// stay.
TEST_F(TurnStartTest, SpellsExpireAtTheirOwnersTurnStart) {
    const CNorvastID spell = CNorvastID::FromString("G000SS0005");
    const CNorvastID* modifier = GetEffectModifier(spell);
    ASSERT_NE(modifier, nullptr);
    // Units of the human's stacks and of the heretic's, each without that spell's effect yet.
    std::vector<CNorvastID> humanUnits, hereticUnits;
    for (iterator_omap walk(map, kIdTypeStack); !walk.IsEnd(); walk.Next()) {
        const CNorStack* stack = GetStack(map, *walk.GetId());
        auto& into = stack->GetOwner() == human ? humanUnits : hereticUnits;
        if (stack->GetOwner() != human && stack->GetOwner() != heretic) continue;
        for (const CNorvastID& unit : stack->GetGroup().GetUnits())
            if (GetUnit(map, unit) &&
                GetSpellEffects(map)->FindSpellEffect(unit, spell) == GetSpellEffects(map)->End())
                into.push_back(unit);
    }
    ASSERT_GE(humanUnits.size(), 3u);
    ASSERT_GE(hereticUnits.size(), 1u);
    const struct {
        CNorvastID unit;
        CNorvastID caster;
        int32_t last;
        bool goes;
    } effects[] = {{humanUnits[0], human, 5, true},
                   {humanUnits[1], human, 6, false},
                   {humanUnits[2], CNorvastID(), 4, true},
                   {hereticUnits[0], heretic, 3, false}};
    for (const auto& e : effects)
        ASSERT_TRUE(VisitorAddSpellEffect(e.unit, spell, e.caster, *modifier, e.last, map, kVisitorApply));
    const auto casts = [&] {
        std::vector<int32_t> turns;
        for (const CSpellCastEntry& cast : GetSpellCast(map)->GetSpellCasts())
            if (cast.player == human) turns.push_back(cast.turnStop.Get());
        return turns;
    };
    ASSERT_TRUE(VisitorAddSpellCast(human, spell, 5, map, kVisitorApply));
    ASSERT_TRUE(VisitorAddSpellCast(human, spell, 7, map, kVisitorApply));
    std::vector<int32_t> castsLeft;
    for (int32_t turn : casts())
        if (turn > 5) castsLeft.push_back(turn);

    Journal journal;
    RecordingSender sender(journal);
    EffectTriggerList triggers;
    EXPECT_TRUE(CEffectRemoveSpell(human, 5).Apply(*map, sender, triggers));
    for (const auto& e : effects)
        EXPECT_EQ(GetSpellEffects(map)->FindSpellEffect(e.unit, spell) == GetSpellEffects(map)->End(), e.goes)
            << Name(e.unit);
    EXPECT_EQ(casts(), castsLeft);
    EXPECT_EQ(journal, std::vector<std::string>{"refresh"});
}

// With the summary on and no entries of the player left, no summary goes out.
TEST_F(TurnStartTest, NoTurnSummaryWithoutEntries) {
    GetTurnSummaryForChange(map)->RemoveEntriesOfPlayer(human);
    Journal journal;
    TurnSender sender(journal, true);
    EffectTriggerList triggers;
    ASSERT_TRUE(CEffectPlayerTurn(human).Apply(*map, sender, triggers));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "command 57 to " + Name(human) + " refresh after"),
              0);
}

} // namespace
