#pragma once
// The 31 enumerations of the game data, each with its table class, table file and slot in the
// global data holder (slots 1..31 are also the order in which the tables are built). The built-in
// constants are static members named after their texts (LGroundCategory::L_WATER), unresolved until
// the enumeration's table is built. Texts repeat between enumerations ("L_SUMMON"): each
// enumeration has its own, unrelated constants.
#include "GlobalData/CEnumConstant.h"

#include <memory>

class IDBenvironment;

// The class of an attack.
class LAttackClass : public CEnumConstant<LAttackClass> {
public:
    using CEnumConstant<LAttackClass>::CEnumConstant;
    ~LAttackClass() override = default;

    static constexpr const char* kFileName = "LAttC.dbf";
    static constexpr int kSlot = 1;

    static const LAttackClass& L_PARALYZE;
    static const LAttackClass& L_PETRIFY;
    static const LAttackClass& L_DAMAGE;
    static const LAttackClass& L_DRAIN;
    static const LAttackClass& L_HEAL;
    static const LAttackClass& L_FEAR;
    static const LAttackClass& L_BOOST_DAMAGE;
    static const LAttackClass& L_LOWER_DAMAGE;
    static const LAttackClass& L_LOWER_INITIATIVE;
    static const LAttackClass& L_POISON;
    static const LAttackClass& L_FROSTBITE;
    static const LAttackClass& L_REVIVE;
    static const LAttackClass& L_DRAIN_OVERFLOW;
    static const LAttackClass& L_CURE;
    static const LAttackClass& L_SUMMON;
    static const LAttackClass& L_DRAIN_LEVEL;
    static const LAttackClass& L_GIVE_ATTACK;
    static const LAttackClass& L_DOPPELGANGER;
    static const LAttackClass& L_TRANSFORM_SELF;
    static const LAttackClass& L_TRANSFORM_OTHER;

    static constexpr int kBuiltInCount = 20;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LAttackClass>;
    static const CEnumBuiltIn<LAttackClass>* BuiltIns(int& count);
};

class LAttackClassTable : public CEnumConstantTable<LAttackClass> {
public:
    LAttackClassTable(const char* folder, IDBenvironment* env);
};

// The source of an attack.
class LAttackSource : public CEnumConstant<LAttackSource> {
public:
    using CEnumConstant<LAttackSource>::CEnumConstant;
    ~LAttackSource() override = default;

    static constexpr const char* kFileName = "LAttS.dbf";
    static constexpr int kSlot = 2;

    static const LAttackSource& L_WEAPON;
    static const LAttackSource& L_MIND;
    static const LAttackSource& L_LIFE;
    static const LAttackSource& L_DEATH;
    static const LAttackSource& L_FIRE;
    static const LAttackSource& L_WATER;
    static const LAttackSource& L_AIR;
    static const LAttackSource& L_EARTH;

    static constexpr int kBuiltInCount = 8;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LAttackSource>;
    static const CEnumBuiltIn<LAttackSource>* BuiltIns(int& count);
};

class LAttackSourceTable : public CEnumConstantTable<LAttackSource> {
public:
    LAttackSourceTable(const char* folder, IDBenvironment* env);
};

// The reach of an attack.
class LAttackReach : public CEnumConstant<LAttackReach> {
public:
    using CEnumConstant<LAttackReach>::CEnumConstant;
    ~LAttackReach() override = default;

    static constexpr const char* kFileName = "LAttR.dbf";
    static constexpr int kSlot = 3;

    static const LAttackReach& L_ALL;
    static const LAttackReach& L_ANY;
    static const LAttackReach& L_ADJACENT;

    static constexpr int kBuiltInCount = 3;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LAttackReach>;
    static const CEnumBuiltIn<LAttackReach>* BuiltIns(int& count);
};

class LAttackReachTable : public CEnumConstantTable<LAttackReach> {
public:
    LAttackReachTable(const char* folder, IDBenvironment* env);
};

// The branch of a soldier unit type and of a building.
class LUnitBranch : public CEnumConstant<LUnitBranch> {
public:
    using CEnumConstant<LUnitBranch>::CEnumConstant;
    ~LUnitBranch() override = default;

    static constexpr const char* kFileName = "LUnitB.dbf";
    static constexpr int kSlot = 4;

    static const LUnitBranch& L_FIGHTER;
    static const LUnitBranch& L_ARCHER;
    static const LUnitBranch& L_MAGE;
    static const LUnitBranch& L_SPECIAL;
    static const LUnitBranch& L_SIDESHOW;
    static const LUnitBranch& L_HERO;
    static const LUnitBranch& L_NOBLE;
    static const LUnitBranch& L_SUMMON;

    static constexpr int kBuiltInCount = 8;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LUnitBranch>;
    static const CEnumBuiltIn<LUnitBranch>* BuiltIns(int& count);
};

class LUnitBranchTable : public CEnumConstantTable<LUnitBranch> {
public:
    LUnitBranchTable(const char* folder, IDBenvironment* env);
};

// The category of a unit type.
class LUnitCategory : public CEnumConstant<LUnitCategory> {
public:
    using CEnumConstant<LUnitCategory>::CEnumConstant;
    ~LUnitCategory() override = default;

    static constexpr const char* kFileName = "LUnitC.dbf";
    static constexpr int kSlot = 5;

    static const LUnitCategory& L_SOLDIER;
    static const LUnitCategory& L_NOBLE;
    static const LUnitCategory& L_LEADER;
    static const LUnitCategory& L_SUMMON;
    static const LUnitCategory& L_ILLUSION;
    static const LUnitCategory& L_GUARDIAN;

    static constexpr int kBuiltInCount = 6;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LUnitCategory>;
    static const CEnumBuiltIn<LUnitCategory>* BuiltIns(int& count);
};

class LUnitCategoryTable : public CEnumConstantTable<LUnitCategory> {
public:
    LUnitCategoryTable(const char* folder, IDBenvironment* env);
};

// The category of a building.
class LBuildingCategory : public CEnumConstant<LBuildingCategory> {
public:
    using CEnumConstant<LBuildingCategory>::CEnumConstant;
    ~LBuildingCategory() override = default;

    static constexpr const char* kFileName = "LBuild.dbf";
    static constexpr int kSlot = 6;

    static const LBuildingCategory& L_GUILD;
    static const LBuildingCategory& L_HEAL;
    static const LBuildingCategory& L_MAGIC;
    static const LBuildingCategory& L_UNIT;

    static constexpr int kBuiltInCount = 4;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LBuildingCategory>;
    static const CEnumBuiltIn<LBuildingCategory>* BuiltIns(int& count);
};

class LBuildingCategoryTable : public CEnumConstantTable<LBuildingCategory> {
public:
    LBuildingCategoryTable(const char* folder, IDBenvironment* env);
};

// The ground of a map cell.
class LGroundCategory : public CEnumConstant<LGroundCategory> {
public:
    using CEnumConstant<LGroundCategory>::CEnumConstant;
    ~LGroundCategory() override = default;

    static constexpr const char* kFileName = "LGround.dbf";
    static constexpr int kSlot = 7;

    static const LGroundCategory& L_PLAIN;
    static const LGroundCategory& L_FOREST;
    static const LGroundCategory& L_WATER;
    static const LGroundCategory& L_MOUNTAIN;

    static constexpr int kBuiltInCount = 4;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LGroundCategory>;
    static const CEnumBuiltIn<LGroundCategory>* BuiltIns(int& count);
};

class LGroundCategoryTable : public CEnumConstantTable<LGroundCategory> {
public:
    LGroundCategoryTable(const char* folder, IDBenvironment* env);
};

// The difficulty level of a game.
class LDifficultyLevel : public CEnumConstant<LDifficultyLevel> {
public:
    using CEnumConstant<LDifficultyLevel>::CEnumConstant;
    ~LDifficultyLevel() override = default;

    static constexpr const char* kFileName = "LDiff.dbf";
    static constexpr int kSlot = 8;

    static const LDifficultyLevel& L_EASY;
    static const LDifficultyLevel& L_AVERAGE;
    static const LDifficultyLevel& L_HARD;
    static const LDifficultyLevel& L_VERY_HARD;

    static constexpr int kBuiltInCount = 4;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LDifficultyLevel>;
    static const CEnumBuiltIn<LDifficultyLevel>* BuiltIns(int& count);
};

class LDifficultyLevelTable : public CEnumConstantTable<LDifficultyLevel> {
public:
    LDifficultyLevelTable(const char* folder, IDBenvironment* env);
};

// The category of an item type.
class LItemCategory : public CEnumConstant<LItemCategory> {
public:
    using CEnumConstant<LItemCategory>::CEnumConstant;
    ~LItemCategory() override = default;

    static constexpr const char* kFileName = "LMagItm.dbf";
    static constexpr int kSlot = 9;

    static const LItemCategory& L_ARMOR;
    static const LItemCategory& L_JEWEL;
    static const LItemCategory& L_WEAPON;
    static const LItemCategory& L_BANNER;
    static const LItemCategory& L_POTION_BOOST;
    static const LItemCategory& L_POTION_HEAL;
    static const LItemCategory& L_POTION_REVIVE;
    static const LItemCategory& L_POTION_PERMANENT;
    static const LItemCategory& L_SCROLL;
    static const LItemCategory& L_WAND;
    static const LItemCategory& L_VALUABLE;
    static const LItemCategory& L_ORB;
    static const LItemCategory& L_TALISMAN;
    static const LItemCategory& L_TRAVEL_ITEM;
    static const LItemCategory& L_SPECIAL;

    static constexpr int kBuiltInCount = 15;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LItemCategory>;
    static const CEnumBuiltIn<LItemCategory>* BuiltIns(int& count);
};

class LItemCategoryTable : public CEnumConstantTable<LItemCategory> {
public:
    LItemCategoryTable(const char* folder, IDBenvironment* env);
};

// The category of a lord.
class LLordCategory : public CEnumConstant<LLordCategory> {
public:
    using CEnumConstant<LLordCategory>::CEnumConstant;
    ~LLordCategory() override = default;

    static constexpr const char* kFileName = "LLord.dbf";
    static constexpr int kSlot = 10;

    static const LLordCategory& L_MAGE;
    static const LLordCategory& L_WARRIOR;
    static const LLordCategory& L_DIPLOMAT;

    static constexpr int kBuiltInCount = 3;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LLordCategory>;
    static const CEnumBuiltIn<LLordCategory>* BuiltIns(int& count);
};

class LLordCategoryTable : public CEnumConstantTable<LLordCategory> {
public:
    LLordCategoryTable(const char* folder, IDBenvironment* env);
};

// The property that a unit modifier changes.
class LModifierElement : public CEnumConstant<LModifierElement> {
public:
    using CEnumConstant<LModifierElement>::CEnumConstant;
    ~LModifierElement() override = default;

    static constexpr const char* kFileName = "LModifE.dbf";
    static constexpr int kSlot = 11;

    static const LModifierElement& L_QTY_TARGET;
    static const LModifierElement& L_QTY_DAMAGE;
    static const LModifierElement& L_ARMOR;
    static const LModifierElement& L_POWER;
    static const LModifierElement& L_INITIATIVE;
    static const LModifierElement& L_HP;
    static const LModifierElement& L_IMMUNITY;
    static const LModifierElement& L_IMMUNITYCLASS;
    static const LModifierElement& L_MOVE_ALLOWANCE;
    static const LModifierElement& L_SCOUTING_RANGE;
    static const LModifierElement& L_REGENERATION;
    static const LModifierElement& L_LEADER_ABILITY;
    static const LModifierElement& L_MOVE_ABILITY;
    static const LModifierElement& L_LEADERSHIP;
    static const LModifierElement& L_ATTACK_DRAIN;

    static constexpr int kBuiltInCount = 15;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LModifierElement>;
    static const CEnumBuiltIn<LModifierElement>* BuiltIns(int& count);
};

class LModifierElementTable : public CEnumConstantTable<LModifierElement> {
public:
    LModifierElementTable(const char* folder, IDBenvironment* env);
};

// The order of a stack.
class LOrderCategory : public CEnumConstant<LOrderCategory> {
public:
    using CEnumConstant<LOrderCategory>::CEnumConstant;
    ~LOrderCategory() override = default;

    static constexpr const char* kFileName = "LOrder.dbf";
    static constexpr int kSlot = 12;

    static const LOrderCategory& L_NORMAL;
    static const LOrderCategory& L_STAND;
    static const LOrderCategory& L_GUARD;
    static const LOrderCategory& L_ATTACK_STACK;
    static const LOrderCategory& L_DEFEND_STACK;
    static const LOrderCategory& L_SECURE_CITY;
    static const LOrderCategory& L_ROAM;
    static const LOrderCategory& L_MOVE_TO_LOCATION;
    static const LOrderCategory& L_DEFEND_LOCATION;
    static const LOrderCategory& L_BEZERK;
    static const LOrderCategory& L_ASSIST;
    static const LOrderCategory& L_STEAL;
    static const LOrderCategory& L_DEFEND_CITY;

    static constexpr int kBuiltInCount = 13;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LOrderCategory>;
    static const CEnumBuiltIn<LOrderCategory>* BuiltIns(int& count);
};

class LOrderCategoryTable : public CEnumConstantTable<LOrderCategory> {
public:
    LOrderCategoryTable(const char* folder, IDBenvironment* env);
};

// The category of a race.
class LRaceCategory : public CEnumConstant<LRaceCategory> {
public:
    using CEnumConstant<LRaceCategory>::CEnumConstant;
    ~LRaceCategory() override = default;

    static constexpr const char* kFileName = "LRace.dbf";
    static constexpr int kSlot = 13;

    static const LRaceCategory& L_HUMAN;
    static const LRaceCategory& L_DWARF;
    static const LRaceCategory& L_HERETIC;
    static const LRaceCategory& L_UNDEAD;
    static const LRaceCategory& L_NEUTRAL;
    static const LRaceCategory& L_NEUTRAL_HUMAN;
    static const LRaceCategory& L_NEUTRAL_ELF;
    static const LRaceCategory& L_NEUTRAL_GREEN_SKIN;
    static const LRaceCategory& L_NEUTRAL_DRAGON;
    static const LRaceCategory& L_NEUTRAL_MARSH;
    static const LRaceCategory& L_NEUTRAL_WATER;
    static const LRaceCategory& L_NEUTRAL_BARBARIAN;
    static const LRaceCategory& L_NEUTRAL_WOLF;

    static constexpr int kBuiltInCount = 13;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LRaceCategory>;
    static const CEnumBuiltIn<LRaceCategory>* BuiltIns(int& count);
};

class LRaceCategoryTable : public CEnumConstantTable<LRaceCategory> {
public:
    LRaceCategoryTable(const char* folder, IDBenvironment* env);
};

// The category of a sub-race.
class LSubRaceCategory : public CEnumConstant<LSubRaceCategory> {
public:
    using CEnumConstant<LSubRaceCategory>::CEnumConstant;
    ~LSubRaceCategory() override = default;

    static constexpr const char* kFileName = "LSubRace.dbf";
    static constexpr int kSlot = 14;

    static const LSubRaceCategory& L_CUSTOM;
    static const LSubRaceCategory& L_HUMAN;
    static const LSubRaceCategory& L_DWARF;
    static const LSubRaceCategory& L_HERETIC;
    static const LSubRaceCategory& L_UNDEAD;
    static const LSubRaceCategory& L_NEUTRAL;
    static const LSubRaceCategory& L_NEUTRAL_HUMAN;
    static const LSubRaceCategory& L_NEUTRAL_ELF;
    static const LSubRaceCategory& L_NEUTRAL_GREEN_SKIN;
    static const LSubRaceCategory& L_NEUTRAL_DRAGON;
    static const LSubRaceCategory& L_NEUTRAL_MARSH;
    static const LSubRaceCategory& L_NEUTRAL_WATER;
    static const LSubRaceCategory& L_NEUTRAL_BARBARIAN;
    static const LSubRaceCategory& L_NEUTRAL_WOLF;

    static constexpr int kBuiltInCount = 14;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LSubRaceCategory>;
    static const CEnumBuiltIn<LSubRaceCategory>* BuiltIns(int& count);
};

class LSubRaceCategoryTable : public CEnumConstantTable<LSubRaceCategory> {
public:
    LSubRaceCategoryTable(const char* folder, IDBenvironment* env);
};

// Gold and the four kinds of mana: the parts of an amount of currency.
class LResourceType : public CEnumConstant<LResourceType> {
public:
    using CEnumConstant<LResourceType>::CEnumConstant;
    ~LResourceType() override = default;

    static constexpr const char* kFileName = "LRes.dbf";
    static constexpr int kSlot = 15;

    static const LResourceType& L_GOLD;
    static const LResourceType& L_RED;
    static const LResourceType& L_ORANGE;
    static const LResourceType& L_YELLOW;
    static const LResourceType& L_WHITE;

    static constexpr int kBuiltInCount = 5;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LResourceType>;
    static const CEnumBuiltIn<LResourceType>* BuiltIns(int& count);
};

// Also checks the fixed values the currency relies on: gold 0, red 1, yellow 2, orange 3,
// white 4; the first constant (in the order gold, red, orange, yellow, white) with another
// value fails with "DB: Error mismatch value '%d' in table '%s'".
class LResourceTypeTable : public CEnumConstantTable<LResourceType> {
public:
    LResourceTypeTable(const char* folder, IDBenvironment* env);
};

// The kind of a site.
class LSiteCategory : public CEnumConstant<LSiteCategory> {
public:
    using CEnumConstant<LSiteCategory>::CEnumConstant;
    ~LSiteCategory() override = default;

    static constexpr const char* kFileName = "LSite.dbf";
    static constexpr int kSlot = 16;

    static const LSiteCategory& L_MERCHANT;
    static const LSiteCategory& L_MAGE_TOWER;
    static const LSiteCategory& L_MERCENARIES;
    static const LSiteCategory& L_TRAINER;

    static constexpr int kBuiltInCount = 4;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LSiteCategory>;
    static const CEnumBuiltIn<LSiteCategory>* BuiltIns(int& count);
};

class LSiteCategoryTable : public CEnumConstantTable<LSiteCategory> {
public:
    LSiteCategoryTable(const char* folder, IDBenvironment* env);
};

// The category of a spell.
class LSpellCategory : public CEnumConstant<LSpellCategory> {
public:
    using CEnumConstant<LSpellCategory>::CEnumConstant;
    ~LSpellCategory() override = default;

    static constexpr const char* kFileName = "LSpell.dbf";
    static constexpr int kSlot = 17;

    static const LSpellCategory& L_ATTACK;
    static const LSpellCategory& L_LOWER;
    static const LSpellCategory& L_HEAL;
    static const LSpellCategory& L_BOOST;
    static const LSpellCategory& L_SUMMON;
    static const LSpellCategory& L_FOG;
    static const LSpellCategory& L_UNFOG;
    static const LSpellCategory& L_RESTORE_MOVE;
    static const LSpellCategory& L_INVISIBILITY;

    static constexpr int kBuiltInCount = 9;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LSpellCategory>;
    static const CEnumBuiltIn<LSpellCategory>* BuiltIns(int& count);
};

class LSpellCategoryTable : public CEnumConstantTable<LSpellCategory> {
public:
    LSpellCategoryTable(const char* folder, IDBenvironment* env);
};

// The terrain of a map cell.
class LTerrainCategory : public CEnumConstant<LTerrainCategory> {
public:
    using CEnumConstant<LTerrainCategory>::CEnumConstant;
    ~LTerrainCategory() override = default;

    static constexpr const char* kFileName = "LTerrain.dbf";
    static constexpr int kSlot = 18;

    static const LTerrainCategory& L_HU;
    static const LTerrainCategory& L_HE;
    static const LTerrainCategory& L_DW;
    static const LTerrainCategory& L_UN;
    static const LTerrainCategory& L_NE;

    static constexpr int kBuiltInCount = 5;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LTerrainCategory>;
    static const CEnumBuiltIn<LTerrainCategory>* BuiltIns(int& count);
};

class LTerrainCategoryTable : public CEnumConstantTable<LTerrainCategory> {
public:
    LTerrainCategoryTable(const char* folder, IDBenvironment* env);
};

// An ability of a leader.
class LLeaderAbility : public CEnumConstant<LLeaderAbility> {
public:
    using CEnumConstant<LLeaderAbility>::CEnumConstant;
    ~LLeaderAbility() override = default;

    static constexpr const char* kFileName = "LLeadA.dbf";
    static constexpr int kSlot = 19;

    static const LLeaderAbility& L_INCORRUPTIBLE;
    static const LLeaderAbility& L_WEAPON_MASTER;
    static const LLeaderAbility& L_WAND_SCROLL_USE;
    static const LLeaderAbility& L_WEAPON_ARMOR_USE;
    static const LLeaderAbility& L_BANNER_USE;
    static const LLeaderAbility& L_JEWELRY_USE;
    static const LLeaderAbility& L_ROD;
    static const LLeaderAbility& L_ORB_USE;
    static const LLeaderAbility& L_TALISMAN_USE;
    static const LLeaderAbility& L_TRAVEL_ITEM_USE;

    static constexpr int kBuiltInCount = 10;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LLeaderAbility>;
    static const CEnumBuiltIn<LLeaderAbility>* BuiltIns(int& count);
};

class LLeaderAbilityTable : public CEnumConstantTable<LLeaderAbility> {
public:
    LLeaderAbilityTable(const char* folder, IDBenvironment* env);
};

// The category of a leader unit type.
class LLeaderCategory : public CEnumConstant<LLeaderCategory> {
public:
    using CEnumConstant<LLeaderCategory>::CEnumConstant;
    ~LLeaderCategory() override = default;

    static constexpr const char* kFileName = "LLeadC.dbf";
    static constexpr int kSlot = 20;

    static const LLeaderCategory& L_FIGHTER;
    static const LLeaderCategory& L_EXPLORER;
    static const LLeaderCategory& L_MAGE;
    static const LLeaderCategory& L_ROD;
    static const LLeaderCategory& L_NOBLE;

    static constexpr int kBuiltInCount = 5;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LLeaderCategory>;
    static const CEnumBuiltIn<LLeaderCategory>* BuiltIns(int& count);
};

class LLeaderCategoryTable : public CEnumConstantTable<LLeaderCategory> {
public:
    LLeaderCategoryTable(const char* folder, IDBenvironment* env);
};

// The category of a spell for the computer players.
class LAiSpellCategory : public CEnumConstant<LAiSpellCategory> {
public:
    using CEnumConstant<LAiSpellCategory>::CEnumConstant;
    ~LAiSpellCategory() override = default;

    static constexpr const char* kFileName = "LAiSpell.dbf";
    static constexpr int kSlot = 21;

    static const LAiSpellCategory& L_AIS_ALL;
    static const LAiSpellCategory& L_AIS_NONE;
    static const LAiSpellCategory& L_AIS_HUMAN;
    static const LAiSpellCategory& L_AIS_UNDEAD;
    static const LAiSpellCategory& L_AIS_HERETIC;
    static const LAiSpellCategory& L_AIS_DWARF;

    static constexpr int kBuiltInCount = 6;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LAiSpellCategory>;
    static const CEnumBuiltIn<LAiSpellCategory>* BuiltIns(int& count);
};

class LAiSpellCategoryTable : public CEnumConstantTable<LAiSpellCategory> {
public:
    LAiSpellCategoryTable(const char* folder, IDBenvironment* env);
};

// What a unit modifier applies to.
class LModifGroup : public CEnumConstant<LModifGroup> {
public:
    using CEnumConstant<LModifGroup>::CEnumConstant;
    ~LModifGroup() override = default;

    static constexpr const char* kFileName = "LModifS.dbf";
    static constexpr int kSlot = 22;

    static const LModifGroup& L_ATTACK;
    static const LModifGroup& L_UNIT;
    static const LModifGroup& L_STACK;

    static constexpr int kBuiltInCount = 3;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LModifGroup>;
    static const CEnumBuiltIn<LModifGroup>* BuiltIns(int& count);
};

class LModifGroupTable : public CEnumConstantTable<LModifGroup> {
public:
    LModifGroupTable(const char* folder, IDBenvironment* env);
};

// The category of a computer player's attitude record.
class LAttitudesCategory : public CEnumConstant<LAttitudesCategory> {
public:
    using CEnumConstant<LAttitudesCategory>::CEnumConstant;
    ~LAttitudesCategory() override = default;

    static constexpr const char* kFileName = "LaiAtt.dbf";
    static constexpr int kSlot = 23;

    static const LAttitudesCategory& L_AI_SMALL;
    static const LAttitudesCategory& L_AI_MEDIUM;
    static const LAttitudesCategory& L_AI_LARGE;
    static const LAttitudesCategory& L_AI_HUMONGOUS;

    static constexpr int kBuiltInCount = 4;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LAttitudesCategory>;
    static const CEnumBuiltIn<LAttitudesCategory>* BuiltIns(int& count);
};

class LAttitudesCategoryTable : public CEnumConstantTable<LAttitudesCategory> {
public:
    LAttitudesCategoryTable(const char* folder, IDBenvironment* env);
};

// The category of a computer player's message.
class LAiMsgCategory : public CEnumConstant<LAiMsgCategory> {
public:
    using CEnumConstant<LAiMsgCategory>::CEnumConstant;
    ~LAiMsgCategory() override = default;

    static constexpr const char* kFileName = "LAiMsg.dbf";
    static constexpr int kSlot = 24;

    static const LAiMsgCategory& L_PLAYER_ACCEPTS_ALL;
    static const LAiMsgCategory& L_PLAYER_REFUSED_ALL;
    static const LAiMsgCategory& L_AI_BREAK_ALLIANCE;
    static const LAiMsgCategory& L_PLAYER_BREAK_ALL;
    static const LAiMsgCategory& L_AI_OFFERS_ALLIANCE;
    static const LAiMsgCategory& L_PLAYER_GIVE_GOLD;
    static const LAiMsgCategory& L_AI_GIVE_GOLD;
    static const LAiMsgCategory& L_TRADE_REFUSED;
    static const LAiMsgCategory& L_TRADE_ACCEPTED;
    static const LAiMsgCategory& L_HATE_MESSAGE;
    static const LAiMsgCategory& L_NO_GOLD;

    static constexpr int kBuiltInCount = 11;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LAiMsgCategory>;
    static const CEnumBuiltIn<LAiMsgCategory>* BuiltIns(int& count);
};

class LAiMsgCategoryTable : public CEnumConstantTable<LAiMsgCategory> {
public:
    LAiMsgCategoryTable(const char* folder, IDBenvironment* env);
};

// The category of a noble action.
class LNobleActionCat : public CEnumConstant<LNobleActionCat> {
public:
    using CEnumConstant<LNobleActionCat>::CEnumConstant;
    ~LNobleActionCat() override = default;

    static constexpr const char* kFileName = "LAction.dbf";
    static constexpr int kSlot = 25;

    static const LNobleActionCat& L_POISON_STACK;
    static const LNobleActionCat& L_SPY;
    static const LNobleActionCat& L_STEAL_ITEM;
    static const LNobleActionCat& L_ASSASSINATE;
    static const LNobleActionCat& L_MISFIT;
    static const LNobleActionCat& L_DUEL;
    static const LNobleActionCat& L_POISON_CITY;
    static const LNobleActionCat& L_STEAL_SPELL;
    static const LNobleActionCat& L_BRIBE;
    static const LNobleActionCat& L_STEAL_GOLD;
    static const LNobleActionCat& L_RIOT_CITY;
    static const LNobleActionCat& L_STEAL_MERCHANT;
    static const LNobleActionCat& L_STEAL_MAGE;
    static const LNobleActionCat& L_SPY_RUIN;

    static constexpr int kBuiltInCount = 14;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LNobleActionCat>;
    static const CEnumBuiltIn<LNobleActionCat>* BuiltIns(int& count);
};

class LNobleActionCatTable : public CEnumConstantTable<LNobleActionCat> {
public:
    LNobleActionCatTable(const char* folder, IDBenvironment* env);
};

// The kind of an immunity.
class LImmuneCat : public CEnumConstant<LImmuneCat> {
public:
    using CEnumConstant<LImmuneCat>::CEnumConstant;
    ~LImmuneCat() override = default;

    static constexpr const char* kFileName = "LImmune.dbf";
    static constexpr int kSlot = 26;

    static const LImmuneCat& L_NOTIMMUNE;
    static const LImmuneCat& L_ONCE;
    static const LImmuneCat& L_ALWAYS;

    static constexpr int kBuiltInCount = 3;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LImmuneCat>;
    static const CEnumBuiltIn<LImmuneCat>* BuiltIns(int& count);
};

class LImmuneCatTable : public CEnumConstantTable<LImmuneCat> {
public:
    LImmuneCatTable(const char* folder, IDBenvironment* env);
};

// The kind of a fortification.
class LFortCategory : public CEnumConstant<LFortCategory> {
public:
    using CEnumConstant<LFortCategory>::CEnumConstant;
    ~LFortCategory() override = default;

    static constexpr const char* kFileName = "LFort.dbf";
    static constexpr int kSlot = 27;

    static const LFortCategory& L_VILLAGE;
    static const LFortCategory& L_CAPITAL;

    static constexpr int kBuiltInCount = 2;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LFortCategory>;
    static const CEnumBuiltIn<LFortCategory>* BuiltIns(int& count);
};

class LFortCategoryTable : public CEnumConstantTable<LFortCategory> {
public:
    LFortCategoryTable(const char* folder, IDBenvironment* env);
};

// The kind of an event condition.
class LEventCondCategory : public CEnumConstant<LEventCondCategory> {
public:
    using CEnumConstant<LEventCondCategory>::CEnumConstant;
    ~LEventCondCategory() override = default;

    static constexpr const char* kFileName = "LEvCond.dbf";
    static constexpr int kSlot = 28;

    static const LEventCondCategory& L_FREQUENCY;
    static const LEventCondCategory& L_LOCATION;
    static const LEventCondCategory& L_ENTER_CITY;
    static const LEventCondCategory& L_OWN_CITY;
    static const LEventCondCategory& L_KILL_STACK;
    static const LEventCondCategory& L_OWN_ITEM;
    static const LEventCondCategory& L_LEADER_OWN_ITEM;
    static const LEventCondCategory& L_DIPLOMACY;
    static const LEventCondCategory& L_ALLIANCE;
    static const LEventCondCategory& L_LOOT_RUIN;
    static const LEventCondCategory& L_TRANSFORM_LAND;
    static const LEventCondCategory& L_VISIT_SITE;
    static const LEventCondCategory& L_LEADER_TO_ZONE;
    static const LEventCondCategory& L_LEADER_TO_CITY;
    static const LEventCondCategory& L_ITEM_TO_LOCATION;
    static const LEventCondCategory& L_STACK_EXISTS;

    static constexpr int kBuiltInCount = 16;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LEventCondCategory>;
    static const CEnumBuiltIn<LEventCondCategory>* BuiltIns(int& count);
};

class LEventCondCategoryTable : public CEnumConstantTable<LEventCondCategory> {
public:
    LEventCondCategoryTable(const char* folder, IDBenvironment* env);
};

// The kind of an event effect.
class LEventEffectCategory : public CEnumConstant<LEventEffectCategory> {
public:
    using CEnumConstant<LEventEffectCategory>::CEnumConstant;
    ~LEventEffectCategory() override = default;

    static constexpr const char* kFileName = "LEvEffct.dbf";
    static constexpr int kSlot = 29;

    static const LEventEffectCategory& L_WIN;
    static const LEventEffectCategory& L_CREATE_STACK;
    static const LEventEffectCategory& L_CAST_SPELL;
    static const LEventEffectCategory& L_CAST_SPELL_MAP;
    static const LEventEffectCategory& L_CHANGE_OWNER;
    static const LEventEffectCategory& L_CHANGE_ORDER;
    static const LEventEffectCategory& L_MOVE_BESIDE;
    static const LEventEffectCategory& L_BATTLE;
    static const LEventEffectCategory& L_ENABLE_EVENT;
    static const LEventEffectCategory& L_GIVE_SPELL;
    static const LEventEffectCategory& L_GIVE_ITEM;
    static const LEventEffectCategory& L_MOVE_STACK;
    static const LEventEffectCategory& L_ALLY;
    static const LEventEffectCategory& L_DIPLOMACY;
    static const LEventEffectCategory& L_UNFOG;
    static const LEventEffectCategory& L_REMOVE_MOUNTAIN;
    static const LEventEffectCategory& L_REMOVE_LMARK;
    static const LEventEffectCategory& L_CHANGE_OBJECTIVE;
    static const LEventEffectCategory& L_POPUP;
    static const LEventEffectCategory& L_DESTROY_ITEM;
    static const LEventEffectCategory& L_REMOVE_STACK;

    static constexpr int kBuiltInCount = 21;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LEventEffectCategory>;
    static const CEnumBuiltIn<LEventEffectCategory>* BuiltIns(int& count);
};

class LEventEffectCategoryTable : public CEnumConstantTable<LEventEffectCategory> {
public:
    LEventEffectCategoryTable(const char* folder, IDBenvironment* env);
};

// The category of a landmark.
class LLandmarkCategory : public CEnumConstant<LLandmarkCategory> {
public:
    using CEnumConstant<LLandmarkCategory>::CEnumConstant;
    ~LLandmarkCategory() override = default;

    static constexpr const char* kFileName = "LLMCat.dbf";
    static constexpr int kSlot = 30;

    static const LLandmarkCategory& L_TERRAIN;
    static const LLandmarkCategory& L_BUILDING;
    static const LLandmarkCategory& L_STRUCTURE;
    static const LLandmarkCategory& L_MISC;

    static constexpr int kBuiltInCount = 4;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LLandmarkCategory>;
    static const CEnumBuiltIn<LLandmarkCategory>* BuiltIns(int& count);
};

class LLandmarkCategoryTable : public CEnumConstantTable<LLandmarkCategory> {
public:
    LLandmarkCategoryTable(const char* folder, IDBenvironment* env);
};

// The death animation of a soldier unit type.
class LDeathAnimCategory : public CEnumConstant<LDeathAnimCategory> {
public:
    using CEnumConstant<LDeathAnimCategory>::CEnumConstant;
    ~LDeathAnimCategory() override = default;

    static constexpr const char* kFileName = "LDthAnim.dbf";
    static constexpr int kSlot = 31;

    static const LDeathAnimCategory& L_HUMAN;
    static const LDeathAnimCategory& L_HERETIC;
    static const LDeathAnimCategory& L_DWARF;
    static const LDeathAnimCategory& L_UNDEAD;
    static const LDeathAnimCategory& L_NEUTRAL;
    static const LDeathAnimCategory& L_DRAGON;
    static const LDeathAnimCategory& L_GHOST;

    static constexpr int kBuiltInCount = 7;
    // The text of built-in constant 0..kBuiltInCount-1 in resolution order; null outside.
    static const char* BuiltInText(int index);

private:
    friend class CEnumConstantTable<LDeathAnimCategory>;
    static const CEnumBuiltIn<LDeathAnimCategory>* BuiltIns(int& count);
};

class LDeathAnimCategoryTable : public CEnumConstantTable<LDeathAnimCategory> {
public:
    LDeathAnimCategoryTable(const char* folder, IDBenvironment* env);
};

// What a generic writer or checker of the enumeration tables needs to know of one enumeration.
struct EnumerationInfo {
    int slot;
    const char* className;
    const char* fileName;
    int builtInCount;
    const char* (*builtInText)(int index);
};

// The enumeration of slot 1..31, or null.
const EnumerationInfo* GetEnumerationInfo(int slot);

// Builds the enumeration table of slot 1..31 (LAttackClassTable for 1 ... LDeathAnimCategoryTable
// for 31) from its file in `folder`; null for another slot. Failures throw a KyDbException.
std::unique_ptr<CEnumTableBase> CreateEnumerationTable(int slot, const char* folder, IDBenvironment* env);
