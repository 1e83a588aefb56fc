#pragma once
// The enumerations of the game data. Each is a class L derived from CEnumConstant<L> whose built-in
// constants are static members named after their texts (LGroundCategory::L_WATER), unresolved until
// its table class L##Table (LGroundCategoryTable) is built from its file in the Globals folder.
// Texts repeat between enumerations ("L_SUMMON"): each enumeration has its own, unrelated constants.
#include "GlobalData/AttackClassList.h"
#include "GlobalData/CEnumConstant.h"

#include <memory>

class IDBenvironment;

// The one list of the enumerations, in slot order:
//   X(class, slot, table file, holder accessor, built-in constants in resolution order...)
// The slot is the enumeration's slot in the global data holder and the order in which the tables
// are built (the build checks that the slots run 1..31 in order); the accessor is the holder's
// method that answers the table. Everything else (the classes, their constants and tables, the
// holder's accessors, the table factory and the tools' listings) is derived from this list: adding
// an enumeration or a constant is one edit here.
// clang-format off
#define KY_ENUMERATIONS(X)                                                                                   \
    /* The class of an attack; its constants are the rows of AttackClassList.h. */                           \
    X(LAttackClass, 1, "LAttC.dbf", GetAttackClassTable, KY_ATTACK_CLASS_CONSTANTS)                          \
    /* The source of an attack. */                                                                           \
    X(LAttackSource, 2, "LAttS.dbf", GetAttackSourceTable,                                                   \
      L_WEAPON, L_MIND, L_LIFE, L_DEATH, L_FIRE, L_WATER, L_AIR, L_EARTH)                                    \
    /* The reach of an attack. */                                                                            \
    X(LAttackReach, 3, "LAttR.dbf", GetAttackReachTable,                                                     \
      L_ALL, L_ANY, L_ADJACENT)                                                                              \
    /* The branch of a soldier unit type and of a building. */                                               \
    X(LUnitBranch, 4, "LUnitB.dbf", GetUnitBranchTable,                                                      \
      L_FIGHTER, L_ARCHER, L_MAGE, L_SPECIAL, L_SIDESHOW, L_HERO, L_NOBLE, L_SUMMON)                         \
    /* The category of a unit type. */                                                                       \
    X(LUnitCategory, 5, "LUnitC.dbf", GetUnitCategoryTable,                                                  \
      L_SOLDIER, L_NOBLE, L_LEADER, L_SUMMON, L_ILLUSION, L_GUARDIAN)                                        \
    /* The category of a building. */                                                                        \
    X(LBuildingCategory, 6, "LBuild.dbf", GetBuildingCategoryTable,                                          \
      L_GUILD, L_HEAL, L_MAGIC, L_UNIT)                                                                      \
    /* The ground of a map cell. */                                                                          \
    X(LGroundCategory, 7, "LGround.dbf", GetGroundCategoryTable,                                             \
      L_PLAIN, L_FOREST, L_WATER, L_MOUNTAIN)                                                                \
    /* The difficulty level of a game. */                                                                    \
    X(LDifficultyLevel, 8, "LDiff.dbf", GetDifficultyLevelTable,                                             \
      L_EASY, L_AVERAGE, L_HARD, L_VERY_HARD)                                                                \
    /* The category of an item type. */                                                                      \
    X(LItemCategory, 9, "LMagItm.dbf", GetItemCategoryTable,                                                 \
      L_ARMOR, L_JEWEL, L_WEAPON, L_BANNER, L_POTION_BOOST, L_POTION_HEAL, L_POTION_REVIVE,                  \
      L_POTION_PERMANENT, L_SCROLL, L_WAND, L_VALUABLE, L_ORB, L_TALISMAN, L_TRAVEL_ITEM, L_SPECIAL)         \
    /* The category of a lord. */                                                                            \
    X(LLordCategory, 10, "LLord.dbf", GetLordCategoryTable,                                                  \
      L_MAGE, L_WARRIOR, L_DIPLOMAT)                                                                         \
    /* The property that a unit modifier changes. */                                                         \
    X(LModifierElement, 11, "LModifE.dbf", GetModifierElementTable,                                          \
      L_QTY_TARGET, L_QTY_DAMAGE, L_ARMOR, L_POWER, L_INITIATIVE, L_HP, L_IMMUNITY, L_IMMUNITYCLASS,         \
      L_MOVE_ALLOWANCE, L_SCOUTING_RANGE, L_REGENERATION, L_LEADER_ABILITY, L_MOVE_ABILITY, L_LEADERSHIP,    \
      L_ATTACK_DRAIN)                                                                                        \
    /* The order of a stack. */                                                                              \
    X(LOrderCategory, 12, "LOrder.dbf", GetOrderCategoryTable,                                               \
      L_NORMAL, L_STAND, L_GUARD, L_ATTACK_STACK, L_DEFEND_STACK, L_SECURE_CITY, L_ROAM,                     \
      L_MOVE_TO_LOCATION, L_DEFEND_LOCATION, L_BEZERK, L_ASSIST, L_STEAL, L_DEFEND_CITY)                     \
    /* The category of a race. */                                                                            \
    X(LRaceCategory, 13, "LRace.dbf", GetRaceCategoryTable,                                                  \
      L_HUMAN, L_DWARF, L_HERETIC, L_UNDEAD, L_NEUTRAL, L_NEUTRAL_HUMAN, L_NEUTRAL_ELF,                      \
      L_NEUTRAL_GREEN_SKIN, L_NEUTRAL_DRAGON, L_NEUTRAL_MARSH, L_NEUTRAL_WATER, L_NEUTRAL_BARBARIAN,         \
      L_NEUTRAL_WOLF)                                                                                        \
    /* The category of a sub-race. */                                                                        \
    X(LSubRaceCategory, 14, "LSubRace.dbf", GetSubRaceCategoryTable,                                         \
      L_CUSTOM, L_HUMAN, L_DWARF, L_HERETIC, L_UNDEAD, L_NEUTRAL, L_NEUTRAL_HUMAN, L_NEUTRAL_ELF,            \
      L_NEUTRAL_GREEN_SKIN, L_NEUTRAL_DRAGON, L_NEUTRAL_MARSH, L_NEUTRAL_WATER, L_NEUTRAL_BARBARIAN,         \
      L_NEUTRAL_WOLF)                                                                                        \
    /* Gold and the four kinds of mana: the parts of an amount of currency. */                               \
    X(LResourceType, 15, "LRes.dbf", GetResourceTypeTable,                                                   \
      L_GOLD, L_RED, L_ORANGE, L_YELLOW, L_WHITE)                                                            \
    /* The kind of a site. */                                                                                \
    X(LSiteCategory, 16, "LSite.dbf", GetSiteCategoryTable,                                                  \
      L_MERCHANT, L_MAGE_TOWER, L_MERCENARIES, L_TRAINER)                                                    \
    /* The category of a spell. */                                                                           \
    X(LSpellCategory, 17, "LSpell.dbf", GetSpellCategoryTable,                                               \
      L_ATTACK, L_LOWER, L_HEAL, L_BOOST, L_SUMMON, L_FOG, L_UNFOG, L_RESTORE_MOVE, L_INVISIBILITY)          \
    /* The terrain of a map cell. */                                                                         \
    X(LTerrainCategory, 18, "LTerrain.dbf", GetTerrainCategoryTable,                                         \
      L_HU, L_HE, L_DW, L_UN, L_NE)                                                                          \
    /* An ability of a leader. */                                                                            \
    X(LLeaderAbility, 19, "LLeadA.dbf", GetLeaderAbilityTable,                                               \
      L_INCORRUPTIBLE, L_WEAPON_MASTER, L_WAND_SCROLL_USE, L_WEAPON_ARMOR_USE, L_BANNER_USE, L_JEWELRY_USE,  \
      L_ROD, L_ORB_USE, L_TALISMAN_USE, L_TRAVEL_ITEM_USE)                                                   \
    /* The category of a leader unit type. */                                                                \
    X(LLeaderCategory, 20, "LLeadC.dbf", GetLeaderCategoryTable,                                             \
      L_FIGHTER, L_EXPLORER, L_MAGE, L_ROD, L_NOBLE)                                                         \
    /* The category of a spell for the computer players. */                                                  \
    X(LAiSpellCategory, 21, "LAiSpell.dbf", GetAiSpellCategoryTable,                                         \
      L_AIS_ALL, L_AIS_NONE, L_AIS_HUMAN, L_AIS_UNDEAD, L_AIS_HERETIC, L_AIS_DWARF)                          \
    /* What a unit modifier applies to. */                                                                   \
    X(LModifGroup, 22, "LModifS.dbf", GetModifGroupTable,                                                    \
      L_ATTACK, L_UNIT, L_STACK)                                                                             \
    /* The category of a computer player's attitude record. */                                               \
    X(LAttitudesCategory, 23, "LaiAtt.dbf", GetAttitudesCategoryTable,                                       \
      L_AI_SMALL, L_AI_MEDIUM, L_AI_LARGE, L_AI_HUMONGOUS)                                                   \
    /* The category of a computer player's message. */                                                       \
    X(LAiMsgCategory, 24, "LAiMsg.dbf", GetAiMsgCategoryTable,                                               \
      L_PLAYER_ACCEPTS_ALL, L_PLAYER_REFUSED_ALL, L_AI_BREAK_ALLIANCE, L_PLAYER_BREAK_ALL,                   \
      L_AI_OFFERS_ALLIANCE, L_PLAYER_GIVE_GOLD, L_AI_GIVE_GOLD, L_TRADE_REFUSED, L_TRADE_ACCEPTED,           \
      L_HATE_MESSAGE, L_NO_GOLD)                                                                             \
    /* The category of a noble action. */                                                                    \
    X(LNobleActionCat, 25, "LAction.dbf", GetNobleActionCatTable,                                            \
      L_POISON_STACK, L_SPY, L_STEAL_ITEM, L_ASSASSINATE, L_MISFIT, L_DUEL, L_POISON_CITY, L_STEAL_SPELL,    \
      L_BRIBE, L_STEAL_GOLD, L_RIOT_CITY, L_STEAL_MERCHANT, L_STEAL_MAGE, L_SPY_RUIN)                        \
    /* The kind of an immunity. */                                                                           \
    X(LImmuneCat, 26, "LImmune.dbf", GetImmuneCatTable,                                                      \
      L_NOTIMMUNE, L_ONCE, L_ALWAYS)                                                                         \
    /* The kind of a fortification. */                                                                       \
    X(LFortCategory, 27, "LFort.dbf", GetFortCategoryTable,                                                  \
      L_VILLAGE, L_CAPITAL)                                                                                  \
    /* The kind of an event condition. */                                                                    \
    X(LEventCondCategory, 28, "LEvCond.dbf", GetEventCondCategoryTable,                                      \
      L_FREQUENCY, L_LOCATION, L_ENTER_CITY, L_OWN_CITY, L_KILL_STACK, L_OWN_ITEM, L_LEADER_OWN_ITEM,        \
      L_DIPLOMACY, L_ALLIANCE, L_LOOT_RUIN, L_TRANSFORM_LAND, L_VISIT_SITE, L_LEADER_TO_ZONE,                \
      L_LEADER_TO_CITY, L_ITEM_TO_LOCATION, L_STACK_EXISTS)                                                  \
    /* The kind of an event effect. */                                                                       \
    X(LEventEffectCategory, 29, "LEvEffct.dbf", GetEventEffectCategoryTable,                                 \
      L_WIN, L_CREATE_STACK, L_CAST_SPELL, L_CAST_SPELL_MAP, L_CHANGE_OWNER, L_CHANGE_ORDER, L_MOVE_BESIDE,  \
      L_BATTLE, L_ENABLE_EVENT, L_GIVE_SPELL, L_GIVE_ITEM, L_MOVE_STACK, L_ALLY, L_DIPLOMACY, L_UNFOG,       \
      L_REMOVE_MOUNTAIN, L_REMOVE_LMARK, L_CHANGE_OBJECTIVE, L_POPUP, L_DESTROY_ITEM, L_REMOVE_STACK)        \
    /* The category of a landmark. */                                                                        \
    X(LLandmarkCategory, 30, "LLMCat.dbf", GetLandmarkCategoryTable,                                         \
      L_TERRAIN, L_BUILDING, L_STRUCTURE, L_MISC)                                                            \
    /* The death animation of a soldier unit type. */                                                        \
    X(LDeathAnimCategory, 31, "LDthAnim.dbf", GetDeathAnimCategoryTable,                                     \
      L_HUMAN, L_HERETIC, L_DWARF, L_UNDEAD, L_NEUTRAL, L_DRAGON, L_GHOST)
// clang-format on

// The text of a list of names; a list given by a macro (KY_ATTACK_CLASS_CONSTANTS) is expanded first.
#define KY_ENUM_NAMES(...) #__VA_ARGS__

// Declares enumeration L and its table class L##Table. Each constant is a const L& to an object
// that LEnumerations.cpp defines; its text is its name.
#define KY_DECLARE_ENUMERATION(L, slot, file, accessor, ...)                                                 \
    class L : public CEnumConstant<L> {                                                                      \
    public:                                                                                                  \
        using CEnumConstant<L>::CEnumConstant;                                                               \
        ~L() override = default;                                                                             \
                                                                                                             \
        static constexpr const char* kFileName = file;                                                       \
        static constexpr int kSlot = slot;                                                                   \
        static constexpr int kBuiltInCount = CountListedNames(KY_ENUM_NAMES(__VA_ARGS__));                   \
                                                                                                             \
        using BuiltIn = const L&;                                                                            \
        static BuiltIn __VA_ARGS__;                                                                          \
                                                                                                             \
    private:                                                                                                 \
        friend class CEnumConstant<L>;                                                                       \
        friend class CEnumConstantTable<L>;                                                                  \
        /* The kBuiltInCount constants in resolution order. */                                               \
        static const CEnumBuiltIn<L>* BuiltIns();                                                            \
    };                                                                                                       \
                                                                                                             \
    class L##Table : public CEnumConstantTable<L> {                                                          \
    public:                                                                                                  \
        using CEnumConstantTable<L>::CEnumConstantTable;                                                     \
    };

KY_ENUMERATIONS(KY_DECLARE_ENUMERATION)
#undef KY_DECLARE_ENUMERATION

// The currency's parts are addressed by the resource values, so they are fixed: gold 0, red 1,
// yellow 2, orange 3, white 4. The first constant in resolution order (gold, red, orange, yellow,
// white) with another value fails with "DB: Error mismatch value '%d' in table '%s'".
template <>
void CheckBuiltInValues<LResourceType>(const KyVector<int32_t>& values);

// Every row of LAttC.dbf must be a class of AttackClassList.h: a row of another text fails with
// "DB: Unknown attack class '%s' in 'LAttC.dbf'", so no class of the data goes without its traits.
template <>
void CheckTableRows<LAttackClass>(const IdTextPairList& rows);

// What a generic writer or checker of the enumeration tables needs to know of one enumeration.
struct EnumerationInfo {
    int slot;
    const char* className;
    const char* fileName;
    int builtInCount;
    const char* (*builtInText)(int index);
    // Builds the table from its file in `folder`; failures throw a KyDbException.
    std::unique_ptr<CEnumTableBase> (*createTable)(const char* folder, IDBenvironment* env);
};

// The enumeration of slot 1..31, or null.
const EnumerationInfo* GetEnumerationInfo(int slot);

// Builds the enumeration table of slot 1..31 (LAttackClassTable for 1 ... LDeathAnimCategoryTable
// for 31) from its file in `folder`; null for another slot. Failures throw a KyDbException.
std::unique_ptr<CEnumTableBase> CreateEnumerationTable(int slot, const char* folder, IDBenvironment* env);
