// The noble actions ("GAction.dbf"), the AI attitudes ("GAI.dbf") and the AI messages
// ("TAiMsg.dbf") on the sample set.
#include "GlobalData/CAiAttitudes.h"
#include "GlobalData/CAiMessagesTable.h"
#include "GlobalData/CNobleAction.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

using kytest::Id;
using kytest::TestWorld;

namespace {

class RuleTables : public ::testing::Test {
protected:
    template <class Load>
    std::string LoadInto(int slot, Load load) {
        return TestWorld::Error([&] {
            Holder().Tables().Set(
                slot, load(Holder().Tables(), m_world.Globals().c_str(), m_world.Env(), Holder()));
        });
    }
    std::string LoadActions() { return LoadInto(kSlotNobleActions, LoadNobleActions); }
    std::string LoadAttitudes() { return LoadInto(kSlotAiAttitudes, LoadAiAttitudes); }
    std::string LoadMessages() { return LoadInto(kSlotAiMessages, LoadAiMessages); }

    template <class L>
    L Constant(const char* text) {
        const CEnumConstantTable<L>* table = Holder().GetEnumTable<L>();
        return table ? table->FindByText(text) : L();
    }
    // The value of `field` in the row of "GAI.dbf" whose category is `category`, as a number.
    int Attitude(const char* category, const char* field) {
        return std::atoi(m_world.Value("GAI.dbf", "CATEGORY", category, field).c_str());
    }
    CGlobalData& Holder() { return m_world.Holder(); }

    TestWorld m_world;
};

} // namespace

TEST_F(RuleTables, NobleActionsByKind) {
    m_world.Build();
    ASSERT_EQ(LoadActions(), "");
    const CNobleActionTable* actions = Holder().GetNobleActions();
    ASSERT_NE(actions, nullptr);
    const CSampleTable& source = m_world.Table("GAction.dbf");
    ASSERT_EQ(actions->GetCount(), source.rows.size());
    // Table order, and every kind found by its constant.
    for (size_t i = 0; i < source.rows.size(); ++i) {
        const CNobleAction* action = actions->GetAt(i);
        EXPECT_EQ(action->GetId(), Id(source.rows[i][static_cast<size_t>(source.FieldIndex("ACTION_ID"))]));
        EXPECT_EQ(action->GetChance(),
                  std::atoi(source.rows[i][static_cast<size_t>(source.FieldIndex("CHANCE"))].c_str()));
        EXPECT_EQ(actions->FindByCategory(action->GetCategory()), action);
    }
    const CNobleAction* spy = actions->FindByCategory(LNobleActionCat::L_SPY);
    ASSERT_NE(spy, nullptr);
    EXPECT_STREQ(spy->GetName(), "Spy");
    EXPECT_STREQ(spy->GetDescription(), "Learn what a stack or a city hides.");
    EXPECT_EQ(spy->GetChance(), 90);
    // A constant not bound to a table finds nothing, not even a row of value -1.
    EXPECT_EQ(actions->FindByCategory(LNobleActionCat()), nullptr);
}

TEST_F(RuleTables, NobleActionRowsAndLimits) {
    struct Case {
        const char* change; // the field changed in the duel's row
        const char* value;
        std::string message; // "" when it loads; else its start, followed by the table's name
    };
    const Case cases[] = {
        {"CHANCE", "1", ""},
        {"CHANCE", "100", ""},
        {"CHANCE", "0", "DB: Value '0' from 'CHANCE' is out of bound [+1:+100]. Table '"},
        {"CHANCE", "101", "DB: Value '101' from 'CHANCE' is out of bound [+1:+100]. Table '"},
        // Identifiers may repeat; kinds may not.
        {"ACTION_ID", "G000NA0001", ""},
        {"CATEGORY", "543", "DB: Error duplicate record. id '543', table '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.change) + "=" + c.value);
        m_world.Reset();
        m_world.Set("GAction.dbf", "ACTION_ID", "G000NA000c", c.change, c.value);
        m_world.Build();
        std::string message = LoadActions();
        if (c.message.empty())
            EXPECT_EQ(message, "");
        else
            EXPECT_EQ(message, c.message + m_world.TableName("GAction.dbf") + "'");
    }
}

TEST_F(RuleTables, NobleActionKindWithoutRow) {
    m_world.Table("GAction.dbf").rows.erase(m_world.Table("GAction.dbf").rows.begin());
    m_world.Build();
    ASSERT_EQ(LoadActions(), "");
    EXPECT_EQ(Holder().GetNobleActions()->FindByCategory(LNobleActionCat::L_SPY), nullptr);
    EXPECT_NE(Holder().GetNobleActions()->FindByCategory(LNobleActionCat::L_SPY_RUIN), nullptr);
}

TEST_F(RuleTables, AttitudesAnswerTheirRow) {
    // Rows in another order than their categories' values.
    std::swap(m_world.Table("GAI.dbf").rows[0], m_world.Table("GAI.dbf").rows[3]);
    m_world.Build();
    ASSERT_EQ(LoadAttitudes(), "");
    const CAiAttitudesTable* table = Holder().GetAiAttitudes();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetCount(), 4u);
    const CAiAttitudes* steady = table->Find(LAttitudesCategory::L_AI_MEDIUM);
    ASSERT_NE(steady, nullptr);
    auto value = [&](const char* field) { return Attitude("84", field); };
    EXPECT_TRUE(steady->GetCategory() == LAttitudesCategory::L_AI_MEDIUM);
    EXPECT_STREQ(steady->GetName(), "Steady");
    EXPECT_STREQ(steady->GetDescription(), "Expands at a measured pace and defends what it holds.");
    EXPECT_EQ(steady->GetBudgetUnits().Get(), value("B_UNITS"));
    EXPECT_EQ(steady->GetBudgetIso().Get(), value("B_ISO"));
    EXPECT_EQ(steady->GetFightersMin(), value("L_MIN"));
    EXPECT_EQ(steady->GetFightersMax(), value("L_MAX"));
    EXPECT_EQ(steady->GetThievesMax(), value("T_MAX"));
    EXPECT_EQ(steady->GetRodPlantersPct(), value("PCT_ROD"));
    EXPECT_EQ(steady->GetInterestCitiesPlayer(), value("I_CITIES_P"));
    EXPECT_EQ(steady->GetInterestObjM(), value("I_OBJ_M"));
    EXPECT_EQ(steady->GetHpHealMin().Get(), value("HP_HEALMIN"));
    EXPECT_EQ(steady->GetCastDoubleMin(), value("CSTDBL_MIN"));
    EXPECT_EQ(steady->GetSpellLowChance().Get(), value("SPL_L_C"));
    for (int level = 2; level <= 5; ++level)
        EXPECT_EQ(steady->GetSpellLevelPower(level),
                  value(("SPL_L" + std::to_string(level) + "_POW").c_str()));
    EXPECT_EQ(steady->GetSpellLevelPower(1), 0);
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(steady->GetCriticalSpellWeight(n).Get(), value(("CRITSPL_W" + std::to_string(n)).c_str()));
        EXPECT_EQ(steady->GetCriticalSpellChance(n).Get(), value(("CRITSPL_C" + std::to_string(n)).c_str()));
    }
    EXPECT_EQ(steady->GetCriticalSpellChance(5).Get(), 0);
    EXPECT_EQ(table->Find(LAttitudesCategory()), nullptr);
}

// The per-difficulty values follow the loaded constants; a difficulty of the table that is none
// of the four levels answers 0.
TEST_F(RuleTables, AttitudesByDifficulty) {
    m_world.Add("LDiff.dbf", {{"ID", "31"}, {"TEXT", "L_NIGHTMARE"}});
    m_world.Build();
    ASSERT_EQ(LoadAttitudes(), "");
    const CAiAttitudes* ravenous = Holder().GetAiAttitudes()->Find(LAttitudesCategory::L_AI_HUMONGOUS);
    ASSERT_NE(ravenous, nullptr);
    auto value = [&](const char* field) { return Attitude("86", field); };
    struct Case {
        const char* level;
        const char* income;
        const char* xp;
    };
    const Case cases[] = {{"L_EASY", "D_EASY_M", "D_EASY_XP"},
                          {"L_AVERAGE", "D_AVG_M", "D_AVG_XP"},
                          {"L_HARD", "D_HARD_M", "D_HARD_XP"},
                          {"L_VERY_HARD", "D_VHARD_M", "D_VHARD_XP"}};
    for (const Case& c : cases) {
        LDifficultyLevel level = Constant<LDifficultyLevel>(c.level);
        ASSERT_TRUE(level.IsResolved()) << c.level;
        EXPECT_EQ(ravenous->GetDifficultyIncome(level), value(c.income)) << c.level;
        EXPECT_EQ(ravenous->GetDifficultyXp(level), value(c.xp)) << c.level;
    }
    LDifficultyLevel nightmare = Constant<LDifficultyLevel>("L_NIGHTMARE");
    ASSERT_TRUE(nightmare.IsResolved());
    EXPECT_EQ(ravenous->GetDifficultyIncome(nightmare), 0);
    EXPECT_EQ(ravenous->GetDifficultyXp(nightmare), 0);
    EXPECT_EQ(ravenous->GetDifficultyIncome(LDifficultyLevel()), 0);
}

TEST_F(RuleTables, AttitudeLeaderBounds) {
    struct Case {
        std::map<std::string, std::string> fields; // of the first row (L_AI_SMALL)
        std::string message;                       // "" or the message up to the table's name
    };
    const Case cases[] = {
        {{{"L_MIN", "0"}}, "DB: Value '0' from 'L_MIN' is out of bound [+1:+15]. Table '"},
        {{{"L_MIN", "15"}, {"L_MAX", "15"}}, ""},
        {{{"L_MIN", "5"}, {"L_MAX", "4"}}, "DB: Value '4' from 'L_MAX' is out of bound [+5:+15]. Table '"},
        {{{"L_MAX", "16"}}, "DB: Value '16' from 'L_MAX' is out of bound [+1:+15]. Table '"},
        {{{"T_MIN", "0"}, {"T_MAX", "0"}}, ""},
        {{{"T_MIN", "16"}}, "DB: Value '16' from 'T_MIN' is out of bound [+0:+15]. Table '"},
        {{{"R_MIN", "3"}, {"R_MAX", "2"}}, "DB: Value '2' from 'R_MAX' is out of bound [+3:+15]. Table '"},
        {{{"B_SPELL_C", "-100"}, {"HP_STAYMIN", "100"}}, ""},
        {{{"SPL_M_W", "-101"}}, "DB: Invalid value '-101' in field 'SPL_M_W' in table '"},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const auto& [field, value] : c.fields)
            trace += field + "=" + value + " ";
        SCOPED_TRACE(trace);
        m_world.Reset();
        for (const auto& [field, value] : c.fields)
            m_world.Set("GAI.dbf", "CATEGORY", "83", field, value);
        m_world.Build();
        std::string message = LoadAttitudes();
        if (c.message.empty())
            EXPECT_EQ(message, "");
        else
            EXPECT_EQ(message.rfind(c.message + m_world.TableName("GAI.dbf") + "'", 0), 0u) << message;
    }
}

TEST_F(RuleTables, AttitudesOnePerCategory) {
    m_world.Table("GAI.dbf").rows.pop_back();
    m_world.Build();
    EXPECT_EQ(LoadAttitudes(), "AiAttitudes: Missing behaviors");
    m_world.Reset();
    m_world.Set("GAI.dbf", "CATEGORY", "85", "CATEGORY", "84");
    m_world.Build();
    EXPECT_EQ(LoadAttitudes(), "AiAttitudes: Duplicate category L_AI_MEDIUM");
}

// Texts are grouped by race and category in the order each pair is first met; two rows of one pair
// add two texts to one group.
TEST_F(RuleTables, MessagesGroupByRaceAndCategory) {
    m_world.Build();
    ASSERT_EQ(LoadMessages(), "");
    const CAiMessagesTable* messages = Holder().GetAiMessages();
    ASSERT_NE(messages, nullptr);
    const CSampleTable& source = m_world.Table("TAiMsg.dbf");
    size_t texts = 0;
    for (size_t i = 0; i < messages->GetCount(); ++i)
        texts += static_cast<size_t>(messages->GetAt(i)->GetCount());
    EXPECT_EQ(texts, source.rows.size());
    // The first group is the first row's pair; every group appears once.
    const CAiMessageCategory* first = messages->GetAt(0);
    EXPECT_EQ(first->GetRaceId(), Id(source.rows[0][static_cast<size_t>(source.FieldIndex("RACE_ID"))]));
    EXPECT_EQ(first->GetCategory().GetValue(),
              std::atoi(source.rows[0][static_cast<size_t>(source.FieldIndex("MSG_CAT"))].c_str()));
    for (size_t i = 0; i < messages->GetCount(); ++i) {
        const CAiMessageCategory* group = messages->GetAt(i);
        EXPECT_EQ(messages->Find(group->GetRaceId(), group->GetCategory()), group);
    }

    const CNorvastID vessari = CNorvastID::FromString("G000RR0001");
    const CAiMessageCategory* accepts = messages->Find(vessari, LAiMsgCategory::L_PLAYER_ACCEPTS_ALL);
    ASSERT_NE(accepts, nullptr);
    ASSERT_EQ(accepts->GetCount(), 2);
    EXPECT_STREQ(accepts->GetMessage(0), "Our fleets and yours shall sail as one. Welcome, friend.");
    EXPECT_STREQ(accepts->GetMessage(1), "The white walls open for our new allies.");
    EXPECT_STREQ(accepts->GetMessage(2), "");
    EXPECT_STREQ(accepts->GetMessage(-1), "");
    EXPECT_EQ(messages->Find(CNorvastID::FromString("G000RR00ff"), LAiMsgCategory::L_NO_GOLD), nullptr);
    EXPECT_EQ(messages->Find(vessari, LAiMsgCategory()), nullptr);
}

// A text of 128 characters fits; 129 or none fails. Texts are stored in the OEM code page and
// held in the ANSI one.
TEST_F(RuleTables, MessageTextLimitsAndCodePage) {
    struct Case {
        std::string text;
        bool loads;
    };
    const Case cases[] = {
        {std::string(128, 'a'), true},
        {std::string(129, 'a'), false},
        {"", false},
        {"x", true},
        {"D\xC3\xA9j\xC3\xA0 vu, mon ami.", true}, // "Déjà vu" in the UTF-8 source
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        m_world.Reset();
        // The second text of a group of two, so the group exists either way.
        m_world.Set("TAiMsg.dbf", "TEXT", "The white walls open for our new allies.", "TEXT", c.text);
        m_world.Build();
        std::string message = LoadMessages();
        if (!c.loads) {
            EXPECT_EQ(message,
                      "DB: Error string. Table '" + m_world.TableName("TAiMsg.dbf") + "'. Query '.T.'");
            continue;
        }
        ASSERT_EQ(message, "");
        const CAiMessageCategory* group = Holder().GetAiMessages()->Find(
            CNorvastID::FromString("G000RR0001"), LAiMsgCategory::L_PLAYER_ACCEPTS_ALL);
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->GetCount(), 2);
        if (c.text[0] == 'D')
            EXPECT_STREQ(group->GetMessage(1), "D\xE9j\xE0 vu, mon ami.");
        else
            EXPECT_EQ(std::string(group->GetMessage(1)), c.text);
    }
}

// Every race needs a text of every category; the check runs once races are loaded.
TEST_F(RuleTables, MessagesCompleteForEveryRace) {
    // The Durnak holds lose every text of L_AI_GIVE_GOLD (515); the Wildlands lose every text.
    m_world.Remove("TAiMsg.dbf", {{"RACE_ID", "G000RR0002"}, {"MSG_CAT", "515"}});
    m_world.Build();
    ASSERT_EQ(LoadMessages(), "");
    // No races table: nothing to check.
    EXPECT_EQ(TestWorld::Error([&] { Holder().GetAiMessages()->Link(Holder()); }), "");
    GlobalLoadResult result = m_world.LoadAll();
    EXPECT_EQ(result.code, -1);
    EXPECT_STREQ(result.message.c_str(),
                 "Missing AI message category L_AI_GIVE_GOLD for race 'The Holds of Durnak'");

    // The first category in LAiMsg.dbf's order is reported.
    m_world.Reset();
    m_world.Remove("TAiMsg.dbf", {{"RACE_ID", "G000RR0005"}});
    result = m_world.LoadAll();
    EXPECT_EQ(result.code, -1);
    EXPECT_STREQ(result.message.c_str(),
                 "Missing AI message category L_HATE_MESSAGE for race 'The Wildlands'");

    // Races in identifier order, each through every category: the Durnak holds (G000RR0002) lose
    // L_TRADE_ACCEPTED (513, last in LAiMsg.dbf), the Pale Court (G000RR0004) L_NO_GOLD (511, before
    // it); with the rows reversed, neither the texts' order nor the categories' decides.
    m_world.Reset();
    m_world.Remove("TAiMsg.dbf", {{"RACE_ID", "G000RR0002"}, {"MSG_CAT", "513"}});
    m_world.Remove("TAiMsg.dbf", {{"RACE_ID", "G000RR0004"}, {"MSG_CAT", "511"}});
    CSampleTable& source = m_world.Table("TAiMsg.dbf");
    std::reverse(source.rows.begin(), source.rows.end());
    result = m_world.LoadAll();
    EXPECT_EQ(result.code, -1);
    EXPECT_STREQ(result.message.c_str(),
                 "Missing AI message category L_TRADE_ACCEPTED for race 'The Holds of Durnak'");
}
