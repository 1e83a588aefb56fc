/*
 * Checks how the enumeration tables, read from .dbf files, give values to built-in constants such
 * as LGroundCategory::L_PLAIN. Most tests write small ID and TEXT tables into a temporary folder,
 * build the table class from them and then look at the constants. Those constants are shared by
 * the whole process: building a table binds them to it, and destroying that table unbinds them
 * again. A test must therefore build its own table and keep it alive for as long as it reads texts
 * or table pointers. The remaining tests cover the slot catalogue, refused tables and
 * ReadEnumField.
 */
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/LEnumerations.h"
#include "TableWriterHelpers.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>

using gdtest::EnumValue;
using gdtest::IdText;
using gdtest::MakeEnv;

namespace {

// The environment ends with this call while the table lives on, so the table's constructor has to
// read everything it needs from the file. The caller must hold the result, because dropping it
// unbinds the constants.
template <class T>
std::unique_ptr<T> Build(const kytest::TempDir& dir) {
    auto env = MakeEnv();
    return std::make_unique<T>(dir.Path().c_str(), env.get());
}

// The message of the KyDbException that building T throws, or "" when it builds.
template <class T>
std::string BuildError(const kytest::TempDir& dir) {
    try {
        // The result is dropped at once. After a successful build the constants therefore keep the
        // new values but belong to no table; after a failed one they are as they were.
        Build<T>(dir);
    } catch (const KyDbException& e) {
        // Only KyDbException becomes a text. Any other exception passes through and fails the
        // test.
        return e.what();
    }
    return "";
}

// The file name is fixed because LGroundCategoryTable looks for exactly this name in the folder it
// is given.
void WriteGround(const kytest::TempDir& dir, const std::vector<IdText>& rows) {
    gdtest::WriteIdTextTable(dir / "LGround.dbf", rows);
}

// The table a holder's accessor answers, as the base that the slots hold.
template <auto accessor>
const CEnumTableBase* Answer(const CGlobalData& holder) {
    // The accessors return pointers to different table classes, so their member pointers have
    // different types and could not share an array. Each instance of this template is a plain
    // function of one type, and the return converts the pointer to the common base.
    return (holder.*accessor)();
}

} // namespace

// In a fresh process nothing is loaded: every built-in constant is unresolved. The check runs in a
// re-executed copy of this program, since other tests resolve the constants of this one.
TEST(CEnumConstantDeathTest, BuiltInConstantsStartUnresolved) {
    // The "fast" style would fork the process as it stands, with constants that earlier tests may
    // have resolved. The "threadsafe" style starts the program anew and runs only this test in it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code, 0 when all conditions hold and 1 otherwise. The
    // empty pattern accepts whatever it prints. An unresolved constant has the value -1, equals a
    // default one and answers an empty text, not null.
    EXPECT_EXIT(
        {
            bool ok = !LGroundCategory::L_PLAIN.IsResolved() && LGroundCategory::L_PLAIN.GetValue() == -1 &&
                      !LAttackClass::L_TRANSFORM_OTHER.IsResolved() && !LResourceType::L_GOLD.IsResolved() &&
                      LDeathAnimCategory::L_GHOST.GetValue() == -1 &&
                      LGroundCategory::L_PLAIN == LGroundCategory() &&
                      *LGroundCategory::L_WATER.GetText() == '\0';
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// The catalogue of the enumerations, written out here apart from the list the code derives from: each
// slot's class, file, number of built-in constants and first and last constant in resolution order,
// and the holder's accessor that answers the table built into that slot.
TEST(CEnumConstant, CatalogueOfTheEnumerations) {
    struct Case {
        int slot;
        const char* className;
        const char* fileName;
        int count;
        const char* first;
        const char* last;
        const CEnumTableBase* (*accessor)(const CGlobalData& holder);
    };
    // The slots are written as plain numbers on purpose for this check: renumbering the slots or
    // reordering the list in the code shows up here, which it would not if the rows used the same
    // names as the code.
    const Case cases[] = {
        {1, "LAttackClass", "LAttC.dbf", 20, "L_PARALYZE", "L_TRANSFORM_OTHER",
         Answer<&CGlobalData::GetAttackClassTable>},
        {2, "LAttackSource", "LAttS.dbf", 8, "L_WEAPON", "L_EARTH",
         Answer<&CGlobalData::GetAttackSourceTable>},
        {3, "LAttackReach", "LAttR.dbf", 3, "L_ALL", "L_ADJACENT", Answer<&CGlobalData::GetAttackReachTable>},
        {4, "LUnitBranch", "LUnitB.dbf", 8, "L_FIGHTER", "L_SUMMON",
         Answer<&CGlobalData::GetUnitBranchTable>},
        {5, "LUnitCategory", "LUnitC.dbf", 6, "L_SOLDIER", "L_GUARDIAN",
         Answer<&CGlobalData::GetUnitCategoryTable>},
        {6, "LBuildingCategory", "LBuild.dbf", 4, "L_GUILD", "L_UNIT",
         Answer<&CGlobalData::GetBuildingCategoryTable>},
        {7, "LGroundCategory", "LGround.dbf", 4, "L_PLAIN", "L_MOUNTAIN",
         Answer<&CGlobalData::GetGroundCategoryTable>},
        {8, "LDifficultyLevel", "LDiff.dbf", 4, "L_EASY", "L_VERY_HARD",
         Answer<&CGlobalData::GetDifficultyLevelTable>},
        {9, "LItemCategory", "LMagItm.dbf", 15, "L_ARMOR", "L_SPECIAL",
         Answer<&CGlobalData::GetItemCategoryTable>},
        {10, "LLordCategory", "LLord.dbf", 3, "L_MAGE", "L_DIPLOMAT",
         Answer<&CGlobalData::GetLordCategoryTable>},
        {11, "LModifierElement", "LModifE.dbf", 15, "L_QTY_TARGET", "L_ATTACK_DRAIN",
         Answer<&CGlobalData::GetModifierElementTable>},
        {12, "LOrderCategory", "LOrder.dbf", 13, "L_NORMAL", "L_DEFEND_CITY",
         Answer<&CGlobalData::GetOrderCategoryTable>},
        {13, "LRaceCategory", "LRace.dbf", 13, "L_HUMAN", "L_NEUTRAL_WOLF",
         Answer<&CGlobalData::GetRaceCategoryTable>},
        {14, "LSubRaceCategory", "LSubRace.dbf", 14, "L_CUSTOM", "L_NEUTRAL_WOLF",
         Answer<&CGlobalData::GetSubRaceCategoryTable>},
        {15, "LResourceType", "LRes.dbf", 5, "L_GOLD", "L_WHITE", Answer<&CGlobalData::GetResourceTypeTable>},
        {16, "LSiteCategory", "LSite.dbf", 4, "L_MERCHANT", "L_TRAINER",
         Answer<&CGlobalData::GetSiteCategoryTable>},
        {17, "LSpellCategory", "LSpell.dbf", 9, "L_ATTACK", "L_INVISIBILITY",
         Answer<&CGlobalData::GetSpellCategoryTable>},
        {18, "LTerrainCategory", "LTerrain.dbf", 5, "L_HU", "L_NE",
         Answer<&CGlobalData::GetTerrainCategoryTable>},
        {19, "LLeaderAbility", "LLeadA.dbf", 10, "L_INCORRUPTIBLE", "L_TRAVEL_ITEM_USE",
         Answer<&CGlobalData::GetLeaderAbilityTable>},
        {20, "LLeaderCategory", "LLeadC.dbf", 5, "L_FIGHTER", "L_NOBLE",
         Answer<&CGlobalData::GetLeaderCategoryTable>},
        {21, "LAiSpellCategory", "LAiSpell.dbf", 6, "L_AIS_ALL", "L_AIS_DWARF",
         Answer<&CGlobalData::GetAiSpellCategoryTable>},
        {22, "LModifGroup", "LModifS.dbf", 3, "L_ATTACK", "L_STACK",
         Answer<&CGlobalData::GetModifGroupTable>},
        {23, "LAttitudesCategory", "LaiAtt.dbf", 4, "L_AI_SMALL", "L_AI_HUMONGOUS",
         Answer<&CGlobalData::GetAttitudesCategoryTable>},
        {24, "LAiMsgCategory", "LAiMsg.dbf", 11, "L_PLAYER_ACCEPTS_ALL", "L_NO_GOLD",
         Answer<&CGlobalData::GetAiMsgCategoryTable>},
        {25, "LNobleActionCat", "LAction.dbf", 14, "L_POISON_STACK", "L_SPY_RUIN",
         Answer<&CGlobalData::GetNobleActionCatTable>},
        {26, "LImmuneCat", "LImmune.dbf", 3, "L_NOTIMMUNE", "L_ALWAYS",
         Answer<&CGlobalData::GetImmuneCatTable>},
        {27, "LFortCategory", "LFort.dbf", 2, "L_VILLAGE", "L_CAPITAL",
         Answer<&CGlobalData::GetFortCategoryTable>},
        {28, "LEventCondCategory", "LEvCond.dbf", 16, "L_FREQUENCY", "L_STACK_EXISTS",
         Answer<&CGlobalData::GetEventCondCategoryTable>},
        {29, "LEventEffectCategory", "LEvEffct.dbf", 21, "L_WIN", "L_REMOVE_STACK",
         Answer<&CGlobalData::GetEventEffectCategoryTable>},
        {30, "LLandmarkCategory", "LLMCat.dbf", 4, "L_TERRAIN", "L_MISC",
         Answer<&CGlobalData::GetLandmarkCategoryTable>},
        {31, "LDeathAnimCategory", "LDthAnim.dbf", 7, "L_HUMAN", "L_GHOST",
         Answer<&CGlobalData::GetDeathAnimCategoryTable>},
    };
    kytest::TempDir dir;
    gdtest::WriteEnumTables(dir.Path());
    auto env = MakeEnv();
    CGlobalData holder;
    // Creates each table through the factory and stores it under its slot number, so the accessors
    // can be checked against the slots further down.
    for (int slot = kSlotFirstEnum; slot <= kSlotLastEnum; ++slot)
        holder.Tables().Set(slot, CreateEnumerationTable(slot, dir.Path().c_str(), env.get()));

    // Ties the rows to the slot range, 31 of them. An enumeration added to the code without a row
    // here fails at once instead of going unchecked.
    ASSERT_EQ(std::size(cases), static_cast<size_t>(kSlotLastEnum - kSlotFirstEnum + 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        const EnumerationInfo* info = GetEnumerationInfo(c.slot);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->slot, c.slot);
        EXPECT_STREQ(info->className, c.className);
        EXPECT_STREQ(info->fileName, c.fileName);
        EXPECT_EQ(info->builtInCount, c.count);
        // Positions run from 0 to count - 1: for LAttackClass with 20 constants, position 19 is
        // L_TRANSFORM_OTHER, while 20 and -1 are answered with null and do not read past the list.
        EXPECT_STREQ(info->builtInText(0), c.first);
        EXPECT_STREQ(info->builtInText(c.count - 1), c.last);
        EXPECT_EQ(info->builtInText(c.count), nullptr);
        EXPECT_EQ(info->builtInText(-1), nullptr);
        const CEnumTableBase* table = c.accessor(holder);
        ASSERT_NE(table, nullptr);
        // A non-null table is not enough, since an accessor that reads a neighbouring slot would
        // return one too. Comparing the pointers shows that it reads its own slot.
        EXPECT_EQ(table, holder.Tables().Get<CEnumTableBase>(c.slot));
    }
}

// Both hold -1, and equality looks at the value alone, so two unresolved constants are equal. The
// text is an empty string and never null here, so it can be printed or compared directly.
TEST(CEnumConstant, DefaultConstantsAreUnresolvedAndEqual) {
    LRaceCategory a;
    LRaceCategory b;
    EXPECT_FALSE(a.IsResolved());
    EXPECT_EQ(a.GetValue(), -1);
    EXPECT_EQ(a.GetTable(), nullptr);
    EXPECT_TRUE(a == b);
    EXPECT_STREQ(a.GetText(), "");
}

TEST(CEnumConstant, EveryEnumerationResolvesItsConstants) {
    kytest::TempDir dir;
    gdtest::WriteEnumTables(dir.Path());
    auto env = MakeEnv();
    for (int slot = 1; slot <= 31; ++slot) {
        const EnumerationInfo* info = GetEnumerationInfo(slot);
        ASSERT_NE(info, nullptr);
        SCOPED_TRACE(info->className);
        // Building a table throws when one of its built-in constants has no row, so reaching the
        // next line means that all of them were found. The table is destroyed at the end of each
        // round.
        std::unique_ptr<CEnumTableBase> table = CreateEnumerationTable(slot, dir.Path().c_str(), env.get());
        ASSERT_NE(table, nullptr);
    }
    // The slots just outside 1 to 31 are answered with null by both functions and do not throw, so
    // callers have to test the result.
    EXPECT_EQ(GetEnumerationInfo(0), nullptr);
    EXPECT_EQ(GetEnumerationInfo(32), nullptr);
    EXPECT_EQ(CreateEnumerationTable(32, dir.Path().c_str(), env.get()), nullptr);
}

// Named constants of several enumerations, by the slot and position that fix their value.
TEST(CEnumConstant, NamedConstantsTakeTheirRowsValues) {
    kytest::TempDir dir;
    gdtest::WriteEnumTables(dir.Path());
    auto env = MakeEnv();
    // These tables are held until the end of the test although some are not named again: once a
    // table is destroyed, its constants answer an empty text and a null table.
    auto attack = std::make_unique<LAttackClassTable>(dir.Path().c_str(), env.get());
    auto branch = std::make_unique<LUnitBranchTable>(dir.Path().c_str(), env.get());
    auto category = std::make_unique<LUnitCategoryTable>(dir.Path().c_str(), env.get());
    auto spell = std::make_unique<LSpellCategoryTable>(dir.Path().c_str(), env.get());
    auto race = std::make_unique<LRaceCategoryTable>(dir.Path().c_str(), env.get());
    auto subRace = std::make_unique<LSubRaceCategoryTable>(dir.Path().c_str(), env.get());
    auto order = std::make_unique<LOrderCategoryTable>(dir.Path().c_str(), env.get());
    auto effect = std::make_unique<LEventEffectCategoryTable>(dir.Path().c_str(), env.get());
    auto att = std::make_unique<LAttitudesCategoryTable>(dir.Path().c_str(), env.get());

    struct Case {
        const char* what;
        int32_t value;
        int32_t expected;
        const char* text;
        const char* expectedText;
    };
    // EnumValue takes a slot and a position in resolution order. L_HUMAN is at position 0 in slot
    // 13 but at position 1 in slot 14, where L_CUSTOM comes first. L_SUMMON occurs in four
    // enumerations, and each must take the value from its own table.
    const Case cases[] = {
        {"LAttackClass L_PARALYZE", LAttackClass::L_PARALYZE.GetValue(), EnumValue(1, 0),
         LAttackClass::L_PARALYZE.GetText(), "L_PARALYZE"},
        {"LAttackClass L_SUMMON", LAttackClass::L_SUMMON.GetValue(), EnumValue(1, 14),
         LAttackClass::L_SUMMON.GetText(), "L_SUMMON"},
        {"LUnitBranch L_SUMMON", LUnitBranch::L_SUMMON.GetValue(), EnumValue(4, 7),
         LUnitBranch::L_SUMMON.GetText(), "L_SUMMON"},
        {"LUnitCategory L_SUMMON", LUnitCategory::L_SUMMON.GetValue(), EnumValue(5, 3),
         LUnitCategory::L_SUMMON.GetText(), "L_SUMMON"},
        {"LSpellCategory L_SUMMON", LSpellCategory::L_SUMMON.GetValue(), EnumValue(17, 4),
         LSpellCategory::L_SUMMON.GetText(), "L_SUMMON"},
        {"LRaceCategory L_HUMAN", LRaceCategory::L_HUMAN.GetValue(), EnumValue(13, 0),
         LRaceCategory::L_HUMAN.GetText(), "L_HUMAN"},
        {"LSubRaceCategory L_HUMAN", LSubRaceCategory::L_HUMAN.GetValue(), EnumValue(14, 1),
         LSubRaceCategory::L_HUMAN.GetText(), "L_HUMAN"},
        {"LOrderCategory L_BEZERK", LOrderCategory::L_BEZERK.GetValue(), EnumValue(12, 9),
         LOrderCategory::L_BEZERK.GetText(), "L_BEZERK"},
        {"LEventEffectCategory L_REMOVE_STACK", LEventEffectCategory::L_REMOVE_STACK.GetValue(),
         EnumValue(29, 20), LEventEffectCategory::L_REMOVE_STACK.GetText(), "L_REMOVE_STACK"},
        {"LAttitudesCategory L_AI_HUMONGOUS", LAttitudesCategory::L_AI_HUMONGOUS.GetValue(), EnumValue(23, 3),
         LAttitudesCategory::L_AI_HUMONGOUS.GetText(), "L_AI_HUMONGOUS"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value, c.expected) << c.what;
        EXPECT_STREQ(c.text, c.expectedText) << c.what;
    }
    // The pointers show that a constant is bound to the table of its own enumeration, even where
    // another enumeration has a constant with the same text.
    EXPECT_EQ(LAttackClass::L_SUMMON.GetTable(), attack.get());
    EXPECT_EQ(LSubRaceCategory::L_HUMAN.GetTable(), subRace.get());
    // The same text in two enumerations, two values.
    EXPECT_NE(LRaceCategory::L_HUMAN.GetValue(), LSubRaceCategory::L_HUMAN.GetValue());
}

TEST(CEnumConstant, ComparesByValueNotByNumber) {
    kytest::TempDir dir;
    // Values away from 0, 1 and 2 in a shuffled order: code comparing raw numbers would fail.
    WriteGround(dir, {{71, "L_MOUNTAIN"}, {13, "L_PLAIN"}, {52, "L_WATER"}, {29, "L_FOREST"}});
    auto ground = Build<LGroundCategoryTable>(dir);

    // The value is the ID of the row whose TEXT matches, whatever its position: L_PLAIN is the
    // second row and gets 13.
    EXPECT_EQ(LGroundCategory::L_PLAIN.GetValue(), 13);
    EXPECT_EQ(LGroundCategory::L_FOREST.GetValue(), 29);
    EXPECT_EQ(LGroundCategory::L_WATER.GetValue(), 52);
    EXPECT_EQ(LGroundCategory::L_MOUNTAIN.GetValue(), 71);

    // Find takes the ID and returns a constant by value, bound to the table that was searched.
    LGroundCategory forest = ground->Find(29);
    EXPECT_TRUE(forest.IsResolved());
    EXPECT_EQ(forest.GetTable(), ground.get());
    EXPECT_TRUE(forest == LGroundCategory::L_FOREST);
    EXPECT_FALSE(forest == LGroundCategory::L_PLAIN);
    EXPECT_STREQ(forest.GetText(), "L_FOREST");
    // These are the numbers the constants would have if they were counted by position. No row has
    // them, so Find answers an unresolved constant, equal to a default one, and does not throw.
    for (int32_t raw : {0, 1, 2, 3}) {
        LGroundCategory none = ground->Find(raw);
        EXPECT_FALSE(none.IsResolved()) << raw;
        EXPECT_TRUE(none == LGroundCategory()) << raw;
        EXPECT_FALSE(none == LGroundCategory::L_PLAIN) << raw;
    }
    EXPECT_TRUE(ground->FindByText("L_WATER") == LGroundCategory::L_WATER);
    // The lookup by text respects case and accepts null; both give an unresolved constant.
    EXPECT_FALSE(ground->FindByText("l_water").IsResolved());
    EXPECT_FALSE(ground->FindByText(nullptr).IsResolved());

    // Equal values from two different tables of one enumeration are equal constants.
    kytest::TempDir other;
    // Here 29 is the value of L_PLAIN, while forest holds 29 from the first table, where it means
    // L_FOREST.
    WriteGround(other, {{29, "L_PLAIN"}, {30, "L_FOREST"}, {31, "L_WATER"}, {32, "L_MOUNTAIN"}});
    auto second = Build<LGroundCategoryTable>(other);
    // Equality compares the numbers only, not the texts or the tables, so these two are equal.
    // Comparing constants makes sense only between values that come from the same data.
    EXPECT_TRUE(second->Find(29) == forest);
    // Building the second table rebinds the named constants, but forest is a copy and still refers
    // to the first table.
    EXPECT_NE(second->Find(29).GetTable(), forest.GetTable());
}

TEST(CEnumConstant, ExtraRowsAreValidValuesOfNoNamedConstant) {
    kytest::TempDir dir;
    // The extra row stands in the middle, so the named constants after it would get wrong values
    // if rows were matched by position.
    WriteGround(dir,
                {{13, "L_PLAIN"}, {29, "L_FOREST"}, {99, "L_EXTRA"}, {52, "L_WATER"}, {71, "L_MOUNTAIN"}});
    auto ground = Build<LGroundCategoryTable>(dir);
    // The count covers every row of the file, not only the four that have a named constant. Extra
    // rows are accepted; only a missing constant makes a build fail.
    EXPECT_EQ(ground->GetCount(), 5u);
    LGroundCategory extra = ground->Find(99);
    ASSERT_TRUE(extra.IsResolved());
    EXPECT_EQ(extra.GetValue(), 99);
    EXPECT_TRUE(ground->FindByText("L_EXTRA") == extra);
    EXPECT_STREQ(extra.GetText(), "L_EXTRA");
    // Equality goes by value, so 99 must differ from all four, although it is as valid and
    // resolved as they are.
    for (const LGroundCategory* named : {&LGroundCategory::L_PLAIN, &LGroundCategory::L_FOREST,
                                         &LGroundCategory::L_WATER, &LGroundCategory::L_MOUNTAIN})
        EXPECT_FALSE(extra == *named);
}

TEST(CEnumConstant, BrokenTablesFailAndLeaveTheConstantsAlone) {
    kytest::TempDir good;
    WriteGround(good, {{13, "L_PLAIN"}, {29, "L_FOREST"}, {52, "L_WATER"}, {71, "L_MOUNTAIN"}});
    // Binds the constants to a good table first, so the checks in the loop have known values and a
    // known owner to compare with.
    auto loaded = Build<LGroundCategoryTable>(good);

    struct Case {
        const char* what;
        std::vector<IdText> rows;
        const char* message;
    };
    // The constants are looked up in their fixed order, so with only L_MOUNTAIN present the first
    // one reported is L_PLAIN. In "repeated text" L_WATER is missing as well, yet the file error
    // comes out: repeats are found before the constants are resolved. The value -1 is refused
    // because it marks an unresolved constant, and such a row could not be told from none.
    const Case cases[] = {
        {"missing constant",
         {{5, "L_PLAIN"}, {6, "L_FOREST"}, {7, "L_WATER"}},
         "DB: Missing 'L_MOUNTAIN' from 'LGround.dbf'"},
        {"texts are case-sensitive",
         {{5, "l_plain"}, {6, "L_FOREST"}, {7, "L_WATER"}, {8, "L_MOUNTAIN"}},
         "DB: Missing 'L_PLAIN' from 'LGround.dbf'"},
        {"empty table", {}, "DB: Missing 'L_PLAIN' from 'LGround.dbf'"},
        {"first missing in resolution order",
         {{5, "L_MOUNTAIN"}},
         "DB: Missing 'L_PLAIN' from 'LGround.dbf'"},
        {"repeated value",
         {{5, "L_PLAIN"}, {6, "L_FOREST"}, {5, "L_WATER"}, {8, "L_MOUNTAIN"}},
         "DB: Error with file 'LGround.dbf'"},
        {"repeated text",
         {{5, "L_PLAIN"}, {6, "L_FOREST"}, {7, "L_PLAIN"}, {8, "L_MOUNTAIN"}},
         "DB: Error with file 'LGround.dbf'"},
        {"value -1",
         {{5, "L_PLAIN"}, {6, "L_FOREST"}, {7, "L_WATER"}, {8, "L_MOUNTAIN"}, {-1, "L_NONE"}},
         "DB: Error with file 'LGround.dbf'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kytest::TempDir dir;
        WriteGround(dir, c.rows);
        // A build may assign the constants only after every check has passed. If it assigned them
        // one by one, "missing constant" would already have moved L_PLAIN from 13 to 5 before
        // L_MOUNTAIN was found missing.
        EXPECT_EQ(BuildError<LGroundCategoryTable>(dir), c.message);
        // No constant moved, and none refers to the discarded table.
        EXPECT_EQ(LGroundCategory::L_PLAIN.GetValue(), 13);
        EXPECT_EQ(LGroundCategory::L_PLAIN.GetTable(), loaded.get());
        EXPECT_EQ(LGroundCategory::L_MOUNTAIN.GetTable(), loaded.get());
    }

    kytest::TempDir dir;
    // Written as raw text, since the value of the second row is not a whole number. The file is
    // refused; 2.5 is not cut down to 2.
    gdtest::WriteTable(dir / "LGround.dbf", {{"ID", 'N', 5, 0}, {"TEXT", 'C', 20, 0}},
                       {{"13", "L_PLAIN"}, {"  2.5", "L_FOREST"}});
    EXPECT_EQ(BuildError<LGroundCategoryTable>(dir), "DB: Error with file 'LGround.dbf'");

    kytest::TempDir empty;
    std::string message = BuildError<LGroundCategoryTable>(empty);
    // With no file in the folder the message names the full path, while errors in the content give
    // only the file name. The reason after the colon is left out of the comparison.
    EXPECT_EQ(message.rfind("DB: Error opening '" + (empty / "LGround.dbf") + "': ", 0), 0u) << message;
}

TEST(CEnumConstant, TrailingBlanksOfTheTextFieldDoNotCount) {
    kytest::TempDir dir;
    // Character fields of a .dbf file are padded with blanks to their width, so blanks at the end
    // cannot be told from padding. If they counted, L_PLAIN would not be found and the build would
    // throw.
    WriteGround(dir, {{13, "L_PLAIN   "}, {29, "L_FOREST"}, {52, "L_WATER"}, {71, "L_MOUNTAIN"}});
    auto ground = Build<LGroundCategoryTable>(dir);
    EXPECT_EQ(LGroundCategory::L_PLAIN.GetValue(), 13);
}

TEST(CEnumConstant, RebuildingResolvesAgainAndDestroyingUnbinds) {
    kytest::TempDir first;
    WriteGround(first, {{13, "L_PLAIN"}, {29, "L_FOREST"}, {52, "L_WATER"}, {71, "L_MOUNTAIN"}});
    kytest::TempDir second;
    WriteGround(second, {{40, "L_PLAIN"}, {41, "L_FOREST"}, {42, "L_WATER"}, {43, "L_MOUNTAIN"}});

    auto a = Build<LGroundCategoryTable>(first);
    LGroundCategory copy = LGroundCategory::L_WATER;
    // Both tables now exist, and the constants move to the one built last: L_WATER goes from 52 to
    // 42.
    auto b = Build<LGroundCategoryTable>(second);
    EXPECT_EQ(LGroundCategory::L_WATER.GetValue(), 42);
    EXPECT_EQ(LGroundCategory::L_WATER.GetTable(), b.get());
    // The copy took its value and table before the second build. It is read here while the first
    // table still exists, since it goes on pointing to that one.
    EXPECT_EQ(copy.GetValue(), 52); // a copy keeps what it was given
    EXPECT_EQ(copy.GetTable(), a.get());

    // The destructor has to unbind only those constants that still point to its own table. If it
    // cleared them all, replacing a table by building the new one first would leave the constants
    // unbound.
    a.reset(); // the old table goes: the constants belong to the new one already
    EXPECT_EQ(LGroundCategory::L_WATER.GetTable(), b.get());
    b.reset();
    EXPECT_EQ(LGroundCategory::L_WATER.GetTable(), nullptr);
    // Unbinding clears the table and with it the text, but not the value, so comparisons by value
    // still work after the table has gone.
    EXPECT_EQ(LGroundCategory::L_WATER.GetValue(), 42);
    EXPECT_STREQ(LGroundCategory::L_WATER.GetText(), "");
}

// Unlike the other enumerations tested here, this one does not take just any value from the file:
// gold, red, yellow, orange and white have to be 0, 1, 2, 3 and 4.
TEST(LResourceType, FixedValuesAreChecked) {
    struct Case {
        const char* what;
        std::vector<IdText> rows;
        const char* message;
    };
    // The order of the rows does not matter, and an extra row such as 9 is allowed. A mismatch
    // reports the value found in the table, 7 where gold was moved there from 0. A missing
    // constant gives the usual message for missing texts.
    const Case cases[] = {
        {"standard",
         {{4, "L_WHITE"}, {0, "L_GOLD"}, {2, "L_YELLOW"}, {1, "L_RED"}, {3, "L_ORANGE"}, {9, "L_MORE"}},
         ""},
        {"yellow and orange swapped",
         {{0, "L_GOLD"}, {1, "L_RED"}, {3, "L_YELLOW"}, {2, "L_ORANGE"}, {4, "L_WHITE"}},
         "DB: Error mismatch value '2' in table 'LRes.dbf'"},
        {"gold moved",
         {{7, "L_GOLD"}, {1, "L_RED"}, {2, "L_YELLOW"}, {3, "L_ORANGE"}, {4, "L_WHITE"}},
         "DB: Error mismatch value '7' in table 'LRes.dbf'"},
        {"white missing",
         {{0, "L_GOLD"}, {1, "L_RED"}, {2, "L_YELLOW"}, {3, "L_ORANGE"}},
         "DB: Missing 'L_WHITE' from 'LRes.dbf'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kytest::TempDir dir;
        gdtest::WriteIdTextTable(dir / "LRes.dbf", c.rows);
        // The accepted case is destroyed again inside BuildError, so after the loop the constants
        // belong to no table and a new one is built below.
        EXPECT_EQ(BuildError<LResourceTypeTable>(dir), c.message);
    }
    kytest::TempDir dir;
    gdtest::WriteIdTextTable(dir / "LRes.dbf",
                             {{0, "L_GOLD"}, {1, "L_RED"}, {2, "L_YELLOW"}, {3, "L_ORANGE"}, {4, "L_WHITE"}});
    // Has to stay alive to the end, because the last check compares the owner of L_ORANGE with it.
    auto table = Build<LResourceTypeTable>(dir);
    EXPECT_EQ(LResourceType::L_ORANGE.GetValue(), 3);
    // A refused table leaves the good constants as they were.
    kytest::TempDir bad;
    gdtest::WriteIdTextTable(bad / "LRes.dbf",
                             {{0, "L_GOLD"}, {1, "L_RED"}, {3, "L_YELLOW"}, {2, "L_ORANGE"}, {4, "L_WHITE"}});
    EXPECT_NE(BuildError<LResourceTypeTable>(bad), "");
    EXPECT_EQ(LResourceType::L_ORANGE.GetValue(), 3);
    EXPECT_EQ(LResourceType::L_ORANGE.GetTable(), table.get());
}

TEST(CEnumConstant, CreateEnumerationTableFollowsTheSlots) {
    kytest::TempDir dir;
    gdtest::WriteEnumTables(dir.Path());
    auto env = MakeEnv();
    auto reach = CreateEnumerationTable(3, dir.Path().c_str(), env.get());
    // The factory returns a pointer to the base class, so the cast is what shows which class was
    // really built for the slot.
    EXPECT_NE(dynamic_cast<LAttackReachTable*>(reach.get()), nullptr);
    // Slot 23 is the enumeration LAttitudesCategory, whose file is LaiAtt.dbf; LAiMsgCategory has
    // the slot after it.
    auto aiMsg = CreateEnumerationTable(23, dir.Path().c_str(), env.get());
    EXPECT_NE(dynamic_cast<LAttitudesCategoryTable*>(aiMsg.get()), nullptr);
    auto death = CreateEnumerationTable(31, dir.Path().c_str(), env.get());
    EXPECT_NE(dynamic_cast<LDeathAnimCategoryTable*>(death.get()), nullptr);
    EXPECT_STREQ(GetEnumerationInfo(23)->fileName, "LaiAtt.dbf");
    EXPECT_STREQ(GetEnumerationInfo(14)->builtInText(0), "L_CUSTOM");
    // Slot 14 has fourteen constants at positions 0 to 13, so 14 is the first position answered
    // with null.
    EXPECT_EQ(GetEnumerationInfo(14)->builtInText(14), nullptr);
}

TEST(ReadEnumField, ConvertsTheFieldThroughTheTable) {
    kytest::TempDir dir;
    gdtest::WriteEnumTables(dir.Path());
    const std::string path = dir / "GSpells.dbf";
    const int32_t summon = EnumValue(17, 4);
    // Three rows for three outcomes: the value of L_SUMMON, a number that the enumeration lacks,
    // and a text that is not a number. The test walks through them with Next and never goes back,
    // so the order of the rows is the order of the checks below.
    gdtest::WriteTable(path, {{"CATEGORY", 'N', 6, 0}}, {{std::to_string(summon)}, {"77"}, {"abc"}});

    auto env = MakeEnv();
    LSpellCategoryTable spells(dir.Path().c_str(), env.get());
    CDBTable table = OpenGlobalDbTable(env.get(), dir.Path().c_str(), "GSpells.dbf", "");
    LSpellCategory category;
    ReadEnumField(category, table, "CATEGORY", &spells);
    EXPECT_TRUE(category == LSpellCategory::L_SUMMON);
    // The field holds only a number; the constant gets its table from the argument, not from the
    // table being read.
    EXPECT_EQ(category.GetTable(), &spells);

    table.Next();
    try {
        // Here 77 is read without trouble but found in no row. FAIL leaves the test if nothing is
        // thrown, so the later checks do not run on a wrong state.
        ReadEnumField(category, table, "CATEGORY", &spells);
        FAIL() << "no exception";
    } catch (const KyDbException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "DB: Error finding lookup '77'. field 'CATEGORY', table '" + path + "'");
    }
    // The target still has the value from the first row, so it may be assigned only after the
    // lookup has succeeded.
    EXPECT_TRUE(category == LSpellCategory::L_SUMMON);
    // A missing enumeration table is reported as a KyDbException and is not dereferenced. The cast
    // gives the null pointer the type of a table. The cursor still stands on the second row.
    EXPECT_THROW(ReadEnumField(category, table, "CATEGORY", static_cast<const LSpellCategoryTable*>(nullptr)),
                 KyDbException);

    // On the third row the number itself cannot be read, so the error comes before any lookup and
    // has the form of a read error, followed by the table's own reason, which is not compared.
    table.Next();
    try {
        ReadEnumField(category, table, "CATEGORY", &spells);
        FAIL() << "no exception";
    } catch (const KyDbException& e) {
        EXPECT_EQ(
            std::string(e.what()).rfind("DB: Error reading field 'CATEGORY' in table '" + path + "' \n ", 0),
            0u)
            << e.what();
    }
}
