#include "GlobalData/LEnumerations.h"

#include "GlobalData/KyDbException.h"

#include <cstdio>

template <class L>
CEnumConstantTable<L>::CEnumConstantTable(const char* folder, IDBenvironment* env,
                                          void (*validate)(const KyVector<int32_t>& values)) {
    {
        CDBTable table = OpenGlobalDbTable(env, folder, L::kFileName, "");
        bool ok = ReadIdTextTable(m_rows, table, "ID", "TEXT");
        for (const Row& row : m_rows)
            if (row.value == -1) ok = false;
        table.Close();
        if (!ok) ThrowDbFileError(L::kFileName);
    }
    // Every built-in constant is looked up before any is changed, so a failure leaves them all as
    // they were and none refers to a table that is being discarded.
    int count = 0;
    const CEnumBuiltIn<L>* builtIns = L::BuiltIns(count);
    KyVector<int32_t> values;
    values.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const Row* row = nullptr;
        for (const Row& r : m_rows)
            if (r.text == builtIns[i].text) {
                row = &r;
                break;
            }
        if (!row) ThrowDbMissing(L::kFileName, builtIns[i].text);
        values.push_back(row->value);
    }
    if (validate) validate(values);
    for (int i = 0; i < count; ++i) {
        CEnumConstant<L>& constant = *builtIns[i].constant;
        constant.m_table = this;
        constant.m_value = values[static_cast<size_t>(i)];
    }
    m_rows.shrink_to_fit();
    AdvanceEnumResolutionGeneration();
}

template <class L>
CEnumConstantTable<L>::~CEnumConstantTable() {
    int count = 0;
    const CEnumBuiltIn<L>* builtIns = L::BuiltIns(count);
    for (int i = 0; i < count; ++i) {
        CEnumConstant<L>& constant = *builtIns[i].constant;
        if (constant.m_table == this) constant.m_table = nullptr;
    }
}

// LAttackClass
namespace {
constinit LAttackClass s_attackClass[20];
} // namespace

const LAttackClass& LAttackClass::L_PARALYZE = s_attackClass[0];
const LAttackClass& LAttackClass::L_PETRIFY = s_attackClass[1];
const LAttackClass& LAttackClass::L_DAMAGE = s_attackClass[2];
const LAttackClass& LAttackClass::L_DRAIN = s_attackClass[3];
const LAttackClass& LAttackClass::L_HEAL = s_attackClass[4];
const LAttackClass& LAttackClass::L_FEAR = s_attackClass[5];
const LAttackClass& LAttackClass::L_BOOST_DAMAGE = s_attackClass[6];
const LAttackClass& LAttackClass::L_LOWER_DAMAGE = s_attackClass[7];
const LAttackClass& LAttackClass::L_LOWER_INITIATIVE = s_attackClass[8];
const LAttackClass& LAttackClass::L_POISON = s_attackClass[9];
const LAttackClass& LAttackClass::L_FROSTBITE = s_attackClass[10];
const LAttackClass& LAttackClass::L_REVIVE = s_attackClass[11];
const LAttackClass& LAttackClass::L_DRAIN_OVERFLOW = s_attackClass[12];
const LAttackClass& LAttackClass::L_CURE = s_attackClass[13];
const LAttackClass& LAttackClass::L_SUMMON = s_attackClass[14];
const LAttackClass& LAttackClass::L_DRAIN_LEVEL = s_attackClass[15];
const LAttackClass& LAttackClass::L_GIVE_ATTACK = s_attackClass[16];
const LAttackClass& LAttackClass::L_DOPPELGANGER = s_attackClass[17];
const LAttackClass& LAttackClass::L_TRANSFORM_SELF = s_attackClass[18];
const LAttackClass& LAttackClass::L_TRANSFORM_OTHER = s_attackClass[19];

const CEnumBuiltIn<LAttackClass>* LAttackClass::BuiltIns(int& count) {
    static const CEnumBuiltIn<LAttackClass> builtIns[] = {
        {"L_PARALYZE", &s_attackClass[0]},
        {"L_PETRIFY", &s_attackClass[1]},
        {"L_DAMAGE", &s_attackClass[2]},
        {"L_DRAIN", &s_attackClass[3]},
        {"L_HEAL", &s_attackClass[4]},
        {"L_FEAR", &s_attackClass[5]},
        {"L_BOOST_DAMAGE", &s_attackClass[6]},
        {"L_LOWER_DAMAGE", &s_attackClass[7]},
        {"L_LOWER_INITIATIVE", &s_attackClass[8]},
        {"L_POISON", &s_attackClass[9]},
        {"L_FROSTBITE", &s_attackClass[10]},
        {"L_REVIVE", &s_attackClass[11]},
        {"L_DRAIN_OVERFLOW", &s_attackClass[12]},
        {"L_CURE", &s_attackClass[13]},
        {"L_SUMMON", &s_attackClass[14]},
        {"L_DRAIN_LEVEL", &s_attackClass[15]},
        {"L_GIVE_ATTACK", &s_attackClass[16]},
        {"L_DOPPELGANGER", &s_attackClass[17]},
        {"L_TRANSFORM_SELF", &s_attackClass[18]},
        {"L_TRANSFORM_OTHER", &s_attackClass[19]},
    };
    count = 20;
    return builtIns;
}

const char* LAttackClass::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LAttackClass>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LAttackClassTable::LAttackClassTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LAttackClass>(folder, env) {}

template class CEnumConstantTable<LAttackClass>;

// LAttackSource
namespace {
constinit LAttackSource s_attackSource[8];
} // namespace

const LAttackSource& LAttackSource::L_WEAPON = s_attackSource[0];
const LAttackSource& LAttackSource::L_MIND = s_attackSource[1];
const LAttackSource& LAttackSource::L_LIFE = s_attackSource[2];
const LAttackSource& LAttackSource::L_DEATH = s_attackSource[3];
const LAttackSource& LAttackSource::L_FIRE = s_attackSource[4];
const LAttackSource& LAttackSource::L_WATER = s_attackSource[5];
const LAttackSource& LAttackSource::L_AIR = s_attackSource[6];
const LAttackSource& LAttackSource::L_EARTH = s_attackSource[7];

const CEnumBuiltIn<LAttackSource>* LAttackSource::BuiltIns(int& count) {
    static const CEnumBuiltIn<LAttackSource> builtIns[] = {
        {"L_WEAPON", &s_attackSource[0]}, {"L_MIND", &s_attackSource[1]},  {"L_LIFE", &s_attackSource[2]},
        {"L_DEATH", &s_attackSource[3]},  {"L_FIRE", &s_attackSource[4]},  {"L_WATER", &s_attackSource[5]},
        {"L_AIR", &s_attackSource[6]},    {"L_EARTH", &s_attackSource[7]},
    };
    count = 8;
    return builtIns;
}

const char* LAttackSource::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LAttackSource>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LAttackSourceTable::LAttackSourceTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LAttackSource>(folder, env) {}

template class CEnumConstantTable<LAttackSource>;

// LAttackReach
namespace {
constinit LAttackReach s_attackReach[3];
} // namespace

const LAttackReach& LAttackReach::L_ALL = s_attackReach[0];
const LAttackReach& LAttackReach::L_ANY = s_attackReach[1];
const LAttackReach& LAttackReach::L_ADJACENT = s_attackReach[2];

const CEnumBuiltIn<LAttackReach>* LAttackReach::BuiltIns(int& count) {
    static const CEnumBuiltIn<LAttackReach> builtIns[] = {
        {"L_ALL", &s_attackReach[0]},
        {"L_ANY", &s_attackReach[1]},
        {"L_ADJACENT", &s_attackReach[2]},
    };
    count = 3;
    return builtIns;
}

const char* LAttackReach::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LAttackReach>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LAttackReachTable::LAttackReachTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LAttackReach>(folder, env) {}

template class CEnumConstantTable<LAttackReach>;

// LUnitBranch
namespace {
constinit LUnitBranch s_unitBranch[8];
} // namespace

const LUnitBranch& LUnitBranch::L_FIGHTER = s_unitBranch[0];
const LUnitBranch& LUnitBranch::L_ARCHER = s_unitBranch[1];
const LUnitBranch& LUnitBranch::L_MAGE = s_unitBranch[2];
const LUnitBranch& LUnitBranch::L_SPECIAL = s_unitBranch[3];
const LUnitBranch& LUnitBranch::L_SIDESHOW = s_unitBranch[4];
const LUnitBranch& LUnitBranch::L_HERO = s_unitBranch[5];
const LUnitBranch& LUnitBranch::L_NOBLE = s_unitBranch[6];
const LUnitBranch& LUnitBranch::L_SUMMON = s_unitBranch[7];

const CEnumBuiltIn<LUnitBranch>* LUnitBranch::BuiltIns(int& count) {
    static const CEnumBuiltIn<LUnitBranch> builtIns[] = {
        {"L_FIGHTER", &s_unitBranch[0]}, {"L_ARCHER", &s_unitBranch[1]},   {"L_MAGE", &s_unitBranch[2]},
        {"L_SPECIAL", &s_unitBranch[3]}, {"L_SIDESHOW", &s_unitBranch[4]}, {"L_HERO", &s_unitBranch[5]},
        {"L_NOBLE", &s_unitBranch[6]},   {"L_SUMMON", &s_unitBranch[7]},
    };
    count = 8;
    return builtIns;
}

const char* LUnitBranch::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LUnitBranch>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LUnitBranchTable::LUnitBranchTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LUnitBranch>(folder, env) {}

template class CEnumConstantTable<LUnitBranch>;

// LUnitCategory
namespace {
constinit LUnitCategory s_unitCategory[6];
} // namespace

const LUnitCategory& LUnitCategory::L_SOLDIER = s_unitCategory[0];
const LUnitCategory& LUnitCategory::L_NOBLE = s_unitCategory[1];
const LUnitCategory& LUnitCategory::L_LEADER = s_unitCategory[2];
const LUnitCategory& LUnitCategory::L_SUMMON = s_unitCategory[3];
const LUnitCategory& LUnitCategory::L_ILLUSION = s_unitCategory[4];
const LUnitCategory& LUnitCategory::L_GUARDIAN = s_unitCategory[5];

const CEnumBuiltIn<LUnitCategory>* LUnitCategory::BuiltIns(int& count) {
    static const CEnumBuiltIn<LUnitCategory> builtIns[] = {
        {"L_SOLDIER", &s_unitCategory[0]},  {"L_NOBLE", &s_unitCategory[1]},
        {"L_LEADER", &s_unitCategory[2]},   {"L_SUMMON", &s_unitCategory[3]},
        {"L_ILLUSION", &s_unitCategory[4]}, {"L_GUARDIAN", &s_unitCategory[5]},
    };
    count = 6;
    return builtIns;
}

const char* LUnitCategory::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LUnitCategory>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LUnitCategoryTable::LUnitCategoryTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LUnitCategory>(folder, env) {}

template class CEnumConstantTable<LUnitCategory>;

// LBuildingCategory
namespace {
constinit LBuildingCategory s_buildingCategory[4];
} // namespace

const LBuildingCategory& LBuildingCategory::L_GUILD = s_buildingCategory[0];
const LBuildingCategory& LBuildingCategory::L_HEAL = s_buildingCategory[1];
const LBuildingCategory& LBuildingCategory::L_MAGIC = s_buildingCategory[2];
const LBuildingCategory& LBuildingCategory::L_UNIT = s_buildingCategory[3];

const CEnumBuiltIn<LBuildingCategory>* LBuildingCategory::BuiltIns(int& count) {
    static const CEnumBuiltIn<LBuildingCategory> builtIns[] = {
        {"L_GUILD", &s_buildingCategory[0]},
        {"L_HEAL", &s_buildingCategory[1]},
        {"L_MAGIC", &s_buildingCategory[2]},
        {"L_UNIT", &s_buildingCategory[3]},
    };
    count = 4;
    return builtIns;
}

const char* LBuildingCategory::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LBuildingCategory>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LBuildingCategoryTable::LBuildingCategoryTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LBuildingCategory>(folder, env) {}

template class CEnumConstantTable<LBuildingCategory>;

// LGroundCategory
namespace {
constinit LGroundCategory s_groundCategory[4];
} // namespace

const LGroundCategory& LGroundCategory::L_PLAIN = s_groundCategory[0];
const LGroundCategory& LGroundCategory::L_FOREST = s_groundCategory[1];
const LGroundCategory& LGroundCategory::L_WATER = s_groundCategory[2];
const LGroundCategory& LGroundCategory::L_MOUNTAIN = s_groundCategory[3];

const CEnumBuiltIn<LGroundCategory>* LGroundCategory::BuiltIns(int& count) {
    static const CEnumBuiltIn<LGroundCategory> builtIns[] = {
        {"L_PLAIN", &s_groundCategory[0]},
        {"L_FOREST", &s_groundCategory[1]},
        {"L_WATER", &s_groundCategory[2]},
        {"L_MOUNTAIN", &s_groundCategory[3]},
    };
    count = 4;
    return builtIns;
}

const char* LGroundCategory::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LGroundCategory>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LGroundCategoryTable::LGroundCategoryTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LGroundCategory>(folder, env) {}

template class CEnumConstantTable<LGroundCategory>;

// LDifficultyLevel
namespace {
constinit LDifficultyLevel s_difficultyLevel[4];
} // namespace

const LDifficultyLevel& LDifficultyLevel::L_EASY = s_difficultyLevel[0];
const LDifficultyLevel& LDifficultyLevel::L_AVERAGE = s_difficultyLevel[1];
const LDifficultyLevel& LDifficultyLevel::L_HARD = s_difficultyLevel[2];
const LDifficultyLevel& LDifficultyLevel::L_VERY_HARD = s_difficultyLevel[3];

const CEnumBuiltIn<LDifficultyLevel>* LDifficultyLevel::BuiltIns(int& count) {
    static const CEnumBuiltIn<LDifficultyLevel> builtIns[] = {
        {"L_EASY", &s_difficultyLevel[0]},
        {"L_AVERAGE", &s_difficultyLevel[1]},
        {"L_HARD", &s_difficultyLevel[2]},
        {"L_VERY_HARD", &s_difficultyLevel[3]},
    };
    count = 4;
    return builtIns;
}

const char* LDifficultyLevel::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LDifficultyLevel>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LDifficultyLevelTable::LDifficultyLevelTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LDifficultyLevel>(folder, env) {}

template class CEnumConstantTable<LDifficultyLevel>;

// LItemCategory
namespace {
constinit LItemCategory s_itemCategory[15];
} // namespace

const LItemCategory& LItemCategory::L_ARMOR = s_itemCategory[0];
const LItemCategory& LItemCategory::L_JEWEL = s_itemCategory[1];
const LItemCategory& LItemCategory::L_WEAPON = s_itemCategory[2];
const LItemCategory& LItemCategory::L_BANNER = s_itemCategory[3];
const LItemCategory& LItemCategory::L_POTION_BOOST = s_itemCategory[4];
const LItemCategory& LItemCategory::L_POTION_HEAL = s_itemCategory[5];
const LItemCategory& LItemCategory::L_POTION_REVIVE = s_itemCategory[6];
const LItemCategory& LItemCategory::L_POTION_PERMANENT = s_itemCategory[7];
const LItemCategory& LItemCategory::L_SCROLL = s_itemCategory[8];
const LItemCategory& LItemCategory::L_WAND = s_itemCategory[9];
const LItemCategory& LItemCategory::L_VALUABLE = s_itemCategory[10];
const LItemCategory& LItemCategory::L_ORB = s_itemCategory[11];
const LItemCategory& LItemCategory::L_TALISMAN = s_itemCategory[12];
const LItemCategory& LItemCategory::L_TRAVEL_ITEM = s_itemCategory[13];
const LItemCategory& LItemCategory::L_SPECIAL = s_itemCategory[14];

const CEnumBuiltIn<LItemCategory>* LItemCategory::BuiltIns(int& count) {
    static const CEnumBuiltIn<LItemCategory> builtIns[] = {
        {"L_ARMOR", &s_itemCategory[0]},         {"L_JEWEL", &s_itemCategory[1]},
        {"L_WEAPON", &s_itemCategory[2]},        {"L_BANNER", &s_itemCategory[3]},
        {"L_POTION_BOOST", &s_itemCategory[4]},  {"L_POTION_HEAL", &s_itemCategory[5]},
        {"L_POTION_REVIVE", &s_itemCategory[6]}, {"L_POTION_PERMANENT", &s_itemCategory[7]},
        {"L_SCROLL", &s_itemCategory[8]},        {"L_WAND", &s_itemCategory[9]},
        {"L_VALUABLE", &s_itemCategory[10]},     {"L_ORB", &s_itemCategory[11]},
        {"L_TALISMAN", &s_itemCategory[12]},     {"L_TRAVEL_ITEM", &s_itemCategory[13]},
        {"L_SPECIAL", &s_itemCategory[14]},
    };
    count = 15;
    return builtIns;
}

const char* LItemCategory::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LItemCategory>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LItemCategoryTable::LItemCategoryTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LItemCategory>(folder, env) {}

template class CEnumConstantTable<LItemCategory>;

// LLordCategory
namespace {
constinit LLordCategory s_lordCategory[3];
} // namespace

const LLordCategory& LLordCategory::L_MAGE = s_lordCategory[0];
const LLordCategory& LLordCategory::L_WARRIOR = s_lordCategory[1];
const LLordCategory& LLordCategory::L_DIPLOMAT = s_lordCategory[2];

const CEnumBuiltIn<LLordCategory>* LLordCategory::BuiltIns(int& count) {
    static const CEnumBuiltIn<LLordCategory> builtIns[] = {
        {"L_MAGE", &s_lordCategory[0]},
        {"L_WARRIOR", &s_lordCategory[1]},
        {"L_DIPLOMAT", &s_lordCategory[2]},
    };
    count = 3;
    return builtIns;
}

const char* LLordCategory::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LLordCategory>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LLordCategoryTable::LLordCategoryTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LLordCategory>(folder, env) {}

template class CEnumConstantTable<LLordCategory>;

// LModifierElement
namespace {
constinit LModifierElement s_modifierElement[15];
} // namespace

const LModifierElement& LModifierElement::L_QTY_TARGET = s_modifierElement[0];
const LModifierElement& LModifierElement::L_QTY_DAMAGE = s_modifierElement[1];
const LModifierElement& LModifierElement::L_ARMOR = s_modifierElement[2];
const LModifierElement& LModifierElement::L_POWER = s_modifierElement[3];
const LModifierElement& LModifierElement::L_INITIATIVE = s_modifierElement[4];
const LModifierElement& LModifierElement::L_HP = s_modifierElement[5];
const LModifierElement& LModifierElement::L_IMMUNITY = s_modifierElement[6];
const LModifierElement& LModifierElement::L_IMMUNITYCLASS = s_modifierElement[7];
const LModifierElement& LModifierElement::L_MOVE_ALLOWANCE = s_modifierElement[8];
const LModifierElement& LModifierElement::L_SCOUTING_RANGE = s_modifierElement[9];
const LModifierElement& LModifierElement::L_REGENERATION = s_modifierElement[10];
const LModifierElement& LModifierElement::L_LEADER_ABILITY = s_modifierElement[11];
const LModifierElement& LModifierElement::L_MOVE_ABILITY = s_modifierElement[12];
const LModifierElement& LModifierElement::L_LEADERSHIP = s_modifierElement[13];
const LModifierElement& LModifierElement::L_ATTACK_DRAIN = s_modifierElement[14];

const CEnumBuiltIn<LModifierElement>* LModifierElement::BuiltIns(int& count) {
    static const CEnumBuiltIn<LModifierElement> builtIns[] = {
        {"L_QTY_TARGET", &s_modifierElement[0]},     {"L_QTY_DAMAGE", &s_modifierElement[1]},
        {"L_ARMOR", &s_modifierElement[2]},          {"L_POWER", &s_modifierElement[3]},
        {"L_INITIATIVE", &s_modifierElement[4]},     {"L_HP", &s_modifierElement[5]},
        {"L_IMMUNITY", &s_modifierElement[6]},       {"L_IMMUNITYCLASS", &s_modifierElement[7]},
        {"L_MOVE_ALLOWANCE", &s_modifierElement[8]}, {"L_SCOUTING_RANGE", &s_modifierElement[9]},
        {"L_REGENERATION", &s_modifierElement[10]},  {"L_LEADER_ABILITY", &s_modifierElement[11]},
        {"L_MOVE_ABILITY", &s_modifierElement[12]},  {"L_LEADERSHIP", &s_modifierElement[13]},
        {"L_ATTACK_DRAIN", &s_modifierElement[14]},
    };
    count = 15;
    return builtIns;
}

const char* LModifierElement::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LModifierElement>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LModifierElementTable::LModifierElementTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LModifierElement>(folder, env) {}

template class CEnumConstantTable<LModifierElement>;

// LOrderCategory
namespace {
constinit LOrderCategory s_orderCategory[13];
} // namespace

const LOrderCategory& LOrderCategory::L_NORMAL = s_orderCategory[0];
const LOrderCategory& LOrderCategory::L_STAND = s_orderCategory[1];
const LOrderCategory& LOrderCategory::L_GUARD = s_orderCategory[2];
const LOrderCategory& LOrderCategory::L_ATTACK_STACK = s_orderCategory[3];
const LOrderCategory& LOrderCategory::L_DEFEND_STACK = s_orderCategory[4];
const LOrderCategory& LOrderCategory::L_SECURE_CITY = s_orderCategory[5];
const LOrderCategory& LOrderCategory::L_ROAM = s_orderCategory[6];
const LOrderCategory& LOrderCategory::L_MOVE_TO_LOCATION = s_orderCategory[7];
const LOrderCategory& LOrderCategory::L_DEFEND_LOCATION = s_orderCategory[8];
const LOrderCategory& LOrderCategory::L_BEZERK = s_orderCategory[9];
const LOrderCategory& LOrderCategory::L_ASSIST = s_orderCategory[10];
const LOrderCategory& LOrderCategory::L_STEAL = s_orderCategory[11];
const LOrderCategory& LOrderCategory::L_DEFEND_CITY = s_orderCategory[12];

const CEnumBuiltIn<LOrderCategory>* LOrderCategory::BuiltIns(int& count) {
    static const CEnumBuiltIn<LOrderCategory> builtIns[] = {
        {"L_NORMAL", &s_orderCategory[0]},
        {"L_STAND", &s_orderCategory[1]},
        {"L_GUARD", &s_orderCategory[2]},
        {"L_ATTACK_STACK", &s_orderCategory[3]},
        {"L_DEFEND_STACK", &s_orderCategory[4]},
        {"L_SECURE_CITY", &s_orderCategory[5]},
        {"L_ROAM", &s_orderCategory[6]},
        {"L_MOVE_TO_LOCATION", &s_orderCategory[7]},
        {"L_DEFEND_LOCATION", &s_orderCategory[8]},
        {"L_BEZERK", &s_orderCategory[9]},
        {"L_ASSIST", &s_orderCategory[10]},
        {"L_STEAL", &s_orderCategory[11]},
        {"L_DEFEND_CITY", &s_orderCategory[12]},
    };
    count = 13;
    return builtIns;
}

const char* LOrderCategory::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LOrderCategory>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LOrderCategoryTable::LOrderCategoryTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LOrderCategory>(folder, env) {}

template class CEnumConstantTable<LOrderCategory>;

// LRaceCategory
namespace {
constinit LRaceCategory s_raceCategory[13];
} // namespace

const LRaceCategory& LRaceCategory::L_HUMAN = s_raceCategory[0];
const LRaceCategory& LRaceCategory::L_DWARF = s_raceCategory[1];
const LRaceCategory& LRaceCategory::L_HERETIC = s_raceCategory[2];
const LRaceCategory& LRaceCategory::L_UNDEAD = s_raceCategory[3];
const LRaceCategory& LRaceCategory::L_NEUTRAL = s_raceCategory[4];
const LRaceCategory& LRaceCategory::L_NEUTRAL_HUMAN = s_raceCategory[5];
const LRaceCategory& LRaceCategory::L_NEUTRAL_ELF = s_raceCategory[6];
const LRaceCategory& LRaceCategory::L_NEUTRAL_GREEN_SKIN = s_raceCategory[7];
const LRaceCategory& LRaceCategory::L_NEUTRAL_DRAGON = s_raceCategory[8];
const LRaceCategory& LRaceCategory::L_NEUTRAL_MARSH = s_raceCategory[9];
const LRaceCategory& LRaceCategory::L_NEUTRAL_WATER = s_raceCategory[10];
const LRaceCategory& LRaceCategory::L_NEUTRAL_BARBARIAN = s_raceCategory[11];
const LRaceCategory& LRaceCategory::L_NEUTRAL_WOLF = s_raceCategory[12];

const CEnumBuiltIn<LRaceCategory>* LRaceCategory::BuiltIns(int& count) {
    static const CEnumBuiltIn<LRaceCategory> builtIns[] = {
        {"L_HUMAN", &s_raceCategory[0]},          {"L_DWARF", &s_raceCategory[1]},
        {"L_HERETIC", &s_raceCategory[2]},        {"L_UNDEAD", &s_raceCategory[3]},
        {"L_NEUTRAL", &s_raceCategory[4]},        {"L_NEUTRAL_HUMAN", &s_raceCategory[5]},
        {"L_NEUTRAL_ELF", &s_raceCategory[6]},    {"L_NEUTRAL_GREEN_SKIN", &s_raceCategory[7]},
        {"L_NEUTRAL_DRAGON", &s_raceCategory[8]}, {"L_NEUTRAL_MARSH", &s_raceCategory[9]},
        {"L_NEUTRAL_WATER", &s_raceCategory[10]}, {"L_NEUTRAL_BARBARIAN", &s_raceCategory[11]},
        {"L_NEUTRAL_WOLF", &s_raceCategory[12]},
    };
    count = 13;
    return builtIns;
}

const char* LRaceCategory::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LRaceCategory>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LRaceCategoryTable::LRaceCategoryTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LRaceCategory>(folder, env) {}

template class CEnumConstantTable<LRaceCategory>;

// LSubRaceCategory
namespace {
constinit LSubRaceCategory s_subRaceCategory[14];
} // namespace

const LSubRaceCategory& LSubRaceCategory::L_CUSTOM = s_subRaceCategory[0];
const LSubRaceCategory& LSubRaceCategory::L_HUMAN = s_subRaceCategory[1];
const LSubRaceCategory& LSubRaceCategory::L_DWARF = s_subRaceCategory[2];
const LSubRaceCategory& LSubRaceCategory::L_HERETIC = s_subRaceCategory[3];
const LSubRaceCategory& LSubRaceCategory::L_UNDEAD = s_subRaceCategory[4];
const LSubRaceCategory& LSubRaceCategory::L_NEUTRAL = s_subRaceCategory[5];
const LSubRaceCategory& LSubRaceCategory::L_NEUTRAL_HUMAN = s_subRaceCategory[6];
const LSubRaceCategory& LSubRaceCategory::L_NEUTRAL_ELF = s_subRaceCategory[7];
const LSubRaceCategory& LSubRaceCategory::L_NEUTRAL_GREEN_SKIN = s_subRaceCategory[8];
const LSubRaceCategory& LSubRaceCategory::L_NEUTRAL_DRAGON = s_subRaceCategory[9];
const LSubRaceCategory& LSubRaceCategory::L_NEUTRAL_MARSH = s_subRaceCategory[10];
const LSubRaceCategory& LSubRaceCategory::L_NEUTRAL_WATER = s_subRaceCategory[11];
const LSubRaceCategory& LSubRaceCategory::L_NEUTRAL_BARBARIAN = s_subRaceCategory[12];
const LSubRaceCategory& LSubRaceCategory::L_NEUTRAL_WOLF = s_subRaceCategory[13];

const CEnumBuiltIn<LSubRaceCategory>* LSubRaceCategory::BuiltIns(int& count) {
    static const CEnumBuiltIn<LSubRaceCategory> builtIns[] = {
        {"L_CUSTOM", &s_subRaceCategory[0]},
        {"L_HUMAN", &s_subRaceCategory[1]},
        {"L_DWARF", &s_subRaceCategory[2]},
        {"L_HERETIC", &s_subRaceCategory[3]},
        {"L_UNDEAD", &s_subRaceCategory[4]},
        {"L_NEUTRAL", &s_subRaceCategory[5]},
        {"L_NEUTRAL_HUMAN", &s_subRaceCategory[6]},
        {"L_NEUTRAL_ELF", &s_subRaceCategory[7]},
        {"L_NEUTRAL_GREEN_SKIN", &s_subRaceCategory[8]},
        {"L_NEUTRAL_DRAGON", &s_subRaceCategory[9]},
        {"L_NEUTRAL_MARSH", &s_subRaceCategory[10]},
        {"L_NEUTRAL_WATER", &s_subRaceCategory[11]},
        {"L_NEUTRAL_BARBARIAN", &s_subRaceCategory[12]},
        {"L_NEUTRAL_WOLF", &s_subRaceCategory[13]},
    };
    count = 14;
    return builtIns;
}

const char* LSubRaceCategory::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LSubRaceCategory>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LSubRaceCategoryTable::LSubRaceCategoryTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LSubRaceCategory>(folder, env) {}

template class CEnumConstantTable<LSubRaceCategory>;

// LResourceType
namespace {
constinit LResourceType s_resourceType[5];
} // namespace

const LResourceType& LResourceType::L_GOLD = s_resourceType[0];
const LResourceType& LResourceType::L_RED = s_resourceType[1];
const LResourceType& LResourceType::L_ORANGE = s_resourceType[2];
const LResourceType& LResourceType::L_YELLOW = s_resourceType[3];
const LResourceType& LResourceType::L_WHITE = s_resourceType[4];

const CEnumBuiltIn<LResourceType>* LResourceType::BuiltIns(int& count) {
    static const CEnumBuiltIn<LResourceType> builtIns[] = {
        {"L_GOLD", &s_resourceType[0]},   {"L_RED", &s_resourceType[1]},   {"L_ORANGE", &s_resourceType[2]},
        {"L_YELLOW", &s_resourceType[3]}, {"L_WHITE", &s_resourceType[4]},
    };
    count = 5;
    return builtIns;
}

const char* LResourceType::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LResourceType>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

namespace {

// The values in resolution order: gold, red, orange, yellow, white.
void CheckFixedResourceValues(const KyVector<int32_t>& values) {
    static constexpr int32_t kRequired[] = {0, 1, 3, 2, 4};
    for (size_t i = 0; i < values.size() && i < 5; ++i)
        if (values[i] != kRequired[i])
            ThrowDbFormatted("DB: Error mismatch value '%d' in table '%s'", values[i],
                             LResourceType::kFileName);
}

} // namespace

LResourceTypeTable::LResourceTypeTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LResourceType>(folder, env, CheckFixedResourceValues) {}

template class CEnumConstantTable<LResourceType>;

// LSiteCategory
namespace {
constinit LSiteCategory s_siteCategory[4];
} // namespace

const LSiteCategory& LSiteCategory::L_MERCHANT = s_siteCategory[0];
const LSiteCategory& LSiteCategory::L_MAGE_TOWER = s_siteCategory[1];
const LSiteCategory& LSiteCategory::L_MERCENARIES = s_siteCategory[2];
const LSiteCategory& LSiteCategory::L_TRAINER = s_siteCategory[3];

const CEnumBuiltIn<LSiteCategory>* LSiteCategory::BuiltIns(int& count) {
    static const CEnumBuiltIn<LSiteCategory> builtIns[] = {
        {"L_MERCHANT", &s_siteCategory[0]},
        {"L_MAGE_TOWER", &s_siteCategory[1]},
        {"L_MERCENARIES", &s_siteCategory[2]},
        {"L_TRAINER", &s_siteCategory[3]},
    };
    count = 4;
    return builtIns;
}

const char* LSiteCategory::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LSiteCategory>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LSiteCategoryTable::LSiteCategoryTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LSiteCategory>(folder, env) {}

template class CEnumConstantTable<LSiteCategory>;

// LSpellCategory
namespace {
constinit LSpellCategory s_spellCategory[9];
} // namespace

const LSpellCategory& LSpellCategory::L_ATTACK = s_spellCategory[0];
const LSpellCategory& LSpellCategory::L_LOWER = s_spellCategory[1];
const LSpellCategory& LSpellCategory::L_HEAL = s_spellCategory[2];
const LSpellCategory& LSpellCategory::L_BOOST = s_spellCategory[3];
const LSpellCategory& LSpellCategory::L_SUMMON = s_spellCategory[4];
const LSpellCategory& LSpellCategory::L_FOG = s_spellCategory[5];
const LSpellCategory& LSpellCategory::L_UNFOG = s_spellCategory[6];
const LSpellCategory& LSpellCategory::L_RESTORE_MOVE = s_spellCategory[7];
const LSpellCategory& LSpellCategory::L_INVISIBILITY = s_spellCategory[8];

const CEnumBuiltIn<LSpellCategory>* LSpellCategory::BuiltIns(int& count) {
    static const CEnumBuiltIn<LSpellCategory> builtIns[] = {
        {"L_ATTACK", &s_spellCategory[0]},       {"L_LOWER", &s_spellCategory[1]},
        {"L_HEAL", &s_spellCategory[2]},         {"L_BOOST", &s_spellCategory[3]},
        {"L_SUMMON", &s_spellCategory[4]},       {"L_FOG", &s_spellCategory[5]},
        {"L_UNFOG", &s_spellCategory[6]},        {"L_RESTORE_MOVE", &s_spellCategory[7]},
        {"L_INVISIBILITY", &s_spellCategory[8]},
    };
    count = 9;
    return builtIns;
}

const char* LSpellCategory::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LSpellCategory>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LSpellCategoryTable::LSpellCategoryTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LSpellCategory>(folder, env) {}

template class CEnumConstantTable<LSpellCategory>;

// LTerrainCategory
namespace {
constinit LTerrainCategory s_terrainCategory[5];
} // namespace

const LTerrainCategory& LTerrainCategory::L_HU = s_terrainCategory[0];
const LTerrainCategory& LTerrainCategory::L_HE = s_terrainCategory[1];
const LTerrainCategory& LTerrainCategory::L_DW = s_terrainCategory[2];
const LTerrainCategory& LTerrainCategory::L_UN = s_terrainCategory[3];
const LTerrainCategory& LTerrainCategory::L_NE = s_terrainCategory[4];

const CEnumBuiltIn<LTerrainCategory>* LTerrainCategory::BuiltIns(int& count) {
    static const CEnumBuiltIn<LTerrainCategory> builtIns[] = {
        {"L_HU", &s_terrainCategory[0]}, {"L_HE", &s_terrainCategory[1]}, {"L_DW", &s_terrainCategory[2]},
        {"L_UN", &s_terrainCategory[3]}, {"L_NE", &s_terrainCategory[4]},
    };
    count = 5;
    return builtIns;
}

const char* LTerrainCategory::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LTerrainCategory>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LTerrainCategoryTable::LTerrainCategoryTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LTerrainCategory>(folder, env) {}

template class CEnumConstantTable<LTerrainCategory>;

// LLeaderAbility
namespace {
constinit LLeaderAbility s_leaderAbility[10];
} // namespace

const LLeaderAbility& LLeaderAbility::L_INCORRUPTIBLE = s_leaderAbility[0];
const LLeaderAbility& LLeaderAbility::L_WEAPON_MASTER = s_leaderAbility[1];
const LLeaderAbility& LLeaderAbility::L_WAND_SCROLL_USE = s_leaderAbility[2];
const LLeaderAbility& LLeaderAbility::L_WEAPON_ARMOR_USE = s_leaderAbility[3];
const LLeaderAbility& LLeaderAbility::L_BANNER_USE = s_leaderAbility[4];
const LLeaderAbility& LLeaderAbility::L_JEWELRY_USE = s_leaderAbility[5];
const LLeaderAbility& LLeaderAbility::L_ROD = s_leaderAbility[6];
const LLeaderAbility& LLeaderAbility::L_ORB_USE = s_leaderAbility[7];
const LLeaderAbility& LLeaderAbility::L_TALISMAN_USE = s_leaderAbility[8];
const LLeaderAbility& LLeaderAbility::L_TRAVEL_ITEM_USE = s_leaderAbility[9];

const CEnumBuiltIn<LLeaderAbility>* LLeaderAbility::BuiltIns(int& count) {
    static const CEnumBuiltIn<LLeaderAbility> builtIns[] = {
        {"L_INCORRUPTIBLE", &s_leaderAbility[0]},
        {"L_WEAPON_MASTER", &s_leaderAbility[1]},
        {"L_WAND_SCROLL_USE", &s_leaderAbility[2]},
        {"L_WEAPON_ARMOR_USE", &s_leaderAbility[3]},
        {"L_BANNER_USE", &s_leaderAbility[4]},
        {"L_JEWELRY_USE", &s_leaderAbility[5]},
        {"L_ROD", &s_leaderAbility[6]},
        {"L_ORB_USE", &s_leaderAbility[7]},
        {"L_TALISMAN_USE", &s_leaderAbility[8]},
        {"L_TRAVEL_ITEM_USE", &s_leaderAbility[9]},
    };
    count = 10;
    return builtIns;
}

const char* LLeaderAbility::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LLeaderAbility>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LLeaderAbilityTable::LLeaderAbilityTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LLeaderAbility>(folder, env) {}

template class CEnumConstantTable<LLeaderAbility>;

// LLeaderCategory
namespace {
constinit LLeaderCategory s_leaderCategory[5];
} // namespace

const LLeaderCategory& LLeaderCategory::L_FIGHTER = s_leaderCategory[0];
const LLeaderCategory& LLeaderCategory::L_EXPLORER = s_leaderCategory[1];
const LLeaderCategory& LLeaderCategory::L_MAGE = s_leaderCategory[2];
const LLeaderCategory& LLeaderCategory::L_ROD = s_leaderCategory[3];
const LLeaderCategory& LLeaderCategory::L_NOBLE = s_leaderCategory[4];

const CEnumBuiltIn<LLeaderCategory>* LLeaderCategory::BuiltIns(int& count) {
    static const CEnumBuiltIn<LLeaderCategory> builtIns[] = {
        {"L_FIGHTER", &s_leaderCategory[0]}, {"L_EXPLORER", &s_leaderCategory[1]},
        {"L_MAGE", &s_leaderCategory[2]},    {"L_ROD", &s_leaderCategory[3]},
        {"L_NOBLE", &s_leaderCategory[4]},
    };
    count = 5;
    return builtIns;
}

const char* LLeaderCategory::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LLeaderCategory>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LLeaderCategoryTable::LLeaderCategoryTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LLeaderCategory>(folder, env) {}

template class CEnumConstantTable<LLeaderCategory>;

// LAiSpellCategory
namespace {
constinit LAiSpellCategory s_aiSpellCategory[6];
} // namespace

const LAiSpellCategory& LAiSpellCategory::L_AIS_ALL = s_aiSpellCategory[0];
const LAiSpellCategory& LAiSpellCategory::L_AIS_NONE = s_aiSpellCategory[1];
const LAiSpellCategory& LAiSpellCategory::L_AIS_HUMAN = s_aiSpellCategory[2];
const LAiSpellCategory& LAiSpellCategory::L_AIS_UNDEAD = s_aiSpellCategory[3];
const LAiSpellCategory& LAiSpellCategory::L_AIS_HERETIC = s_aiSpellCategory[4];
const LAiSpellCategory& LAiSpellCategory::L_AIS_DWARF = s_aiSpellCategory[5];

const CEnumBuiltIn<LAiSpellCategory>* LAiSpellCategory::BuiltIns(int& count) {
    static const CEnumBuiltIn<LAiSpellCategory> builtIns[] = {
        {"L_AIS_ALL", &s_aiSpellCategory[0]},     {"L_AIS_NONE", &s_aiSpellCategory[1]},
        {"L_AIS_HUMAN", &s_aiSpellCategory[2]},   {"L_AIS_UNDEAD", &s_aiSpellCategory[3]},
        {"L_AIS_HERETIC", &s_aiSpellCategory[4]}, {"L_AIS_DWARF", &s_aiSpellCategory[5]},
    };
    count = 6;
    return builtIns;
}

const char* LAiSpellCategory::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LAiSpellCategory>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LAiSpellCategoryTable::LAiSpellCategoryTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LAiSpellCategory>(folder, env) {}

template class CEnumConstantTable<LAiSpellCategory>;

// LModifGroup
namespace {
constinit LModifGroup s_modifGroup[3];
} // namespace

const LModifGroup& LModifGroup::L_ATTACK = s_modifGroup[0];
const LModifGroup& LModifGroup::L_UNIT = s_modifGroup[1];
const LModifGroup& LModifGroup::L_STACK = s_modifGroup[2];

const CEnumBuiltIn<LModifGroup>* LModifGroup::BuiltIns(int& count) {
    static const CEnumBuiltIn<LModifGroup> builtIns[] = {
        {"L_ATTACK", &s_modifGroup[0]},
        {"L_UNIT", &s_modifGroup[1]},
        {"L_STACK", &s_modifGroup[2]},
    };
    count = 3;
    return builtIns;
}

const char* LModifGroup::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LModifGroup>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LModifGroupTable::LModifGroupTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LModifGroup>(folder, env) {}

template class CEnumConstantTable<LModifGroup>;

// LAttitudesCategory
namespace {
constinit LAttitudesCategory s_attitudesCategory[4];
} // namespace

const LAttitudesCategory& LAttitudesCategory::L_AI_SMALL = s_attitudesCategory[0];
const LAttitudesCategory& LAttitudesCategory::L_AI_MEDIUM = s_attitudesCategory[1];
const LAttitudesCategory& LAttitudesCategory::L_AI_LARGE = s_attitudesCategory[2];
const LAttitudesCategory& LAttitudesCategory::L_AI_HUMONGOUS = s_attitudesCategory[3];

const CEnumBuiltIn<LAttitudesCategory>* LAttitudesCategory::BuiltIns(int& count) {
    static const CEnumBuiltIn<LAttitudesCategory> builtIns[] = {
        {"L_AI_SMALL", &s_attitudesCategory[0]},
        {"L_AI_MEDIUM", &s_attitudesCategory[1]},
        {"L_AI_LARGE", &s_attitudesCategory[2]},
        {"L_AI_HUMONGOUS", &s_attitudesCategory[3]},
    };
    count = 4;
    return builtIns;
}

const char* LAttitudesCategory::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LAttitudesCategory>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LAttitudesCategoryTable::LAttitudesCategoryTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LAttitudesCategory>(folder, env) {}

template class CEnumConstantTable<LAttitudesCategory>;

// LAiMsgCategory
namespace {
constinit LAiMsgCategory s_aiMsgCategory[11];
} // namespace

const LAiMsgCategory& LAiMsgCategory::L_PLAYER_ACCEPTS_ALL = s_aiMsgCategory[0];
const LAiMsgCategory& LAiMsgCategory::L_PLAYER_REFUSED_ALL = s_aiMsgCategory[1];
const LAiMsgCategory& LAiMsgCategory::L_AI_BREAK_ALLIANCE = s_aiMsgCategory[2];
const LAiMsgCategory& LAiMsgCategory::L_PLAYER_BREAK_ALL = s_aiMsgCategory[3];
const LAiMsgCategory& LAiMsgCategory::L_AI_OFFERS_ALLIANCE = s_aiMsgCategory[4];
const LAiMsgCategory& LAiMsgCategory::L_PLAYER_GIVE_GOLD = s_aiMsgCategory[5];
const LAiMsgCategory& LAiMsgCategory::L_AI_GIVE_GOLD = s_aiMsgCategory[6];
const LAiMsgCategory& LAiMsgCategory::L_TRADE_REFUSED = s_aiMsgCategory[7];
const LAiMsgCategory& LAiMsgCategory::L_TRADE_ACCEPTED = s_aiMsgCategory[8];
const LAiMsgCategory& LAiMsgCategory::L_HATE_MESSAGE = s_aiMsgCategory[9];
const LAiMsgCategory& LAiMsgCategory::L_NO_GOLD = s_aiMsgCategory[10];

const CEnumBuiltIn<LAiMsgCategory>* LAiMsgCategory::BuiltIns(int& count) {
    static const CEnumBuiltIn<LAiMsgCategory> builtIns[] = {
        {"L_PLAYER_ACCEPTS_ALL", &s_aiMsgCategory[0]}, {"L_PLAYER_REFUSED_ALL", &s_aiMsgCategory[1]},
        {"L_AI_BREAK_ALLIANCE", &s_aiMsgCategory[2]},  {"L_PLAYER_BREAK_ALL", &s_aiMsgCategory[3]},
        {"L_AI_OFFERS_ALLIANCE", &s_aiMsgCategory[4]}, {"L_PLAYER_GIVE_GOLD", &s_aiMsgCategory[5]},
        {"L_AI_GIVE_GOLD", &s_aiMsgCategory[6]},       {"L_TRADE_REFUSED", &s_aiMsgCategory[7]},
        {"L_TRADE_ACCEPTED", &s_aiMsgCategory[8]},     {"L_HATE_MESSAGE", &s_aiMsgCategory[9]},
        {"L_NO_GOLD", &s_aiMsgCategory[10]},
    };
    count = 11;
    return builtIns;
}

const char* LAiMsgCategory::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LAiMsgCategory>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LAiMsgCategoryTable::LAiMsgCategoryTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LAiMsgCategory>(folder, env) {}

template class CEnumConstantTable<LAiMsgCategory>;

// LNobleActionCat
namespace {
constinit LNobleActionCat s_nobleActionCat[14];
} // namespace

const LNobleActionCat& LNobleActionCat::L_POISON_STACK = s_nobleActionCat[0];
const LNobleActionCat& LNobleActionCat::L_SPY = s_nobleActionCat[1];
const LNobleActionCat& LNobleActionCat::L_STEAL_ITEM = s_nobleActionCat[2];
const LNobleActionCat& LNobleActionCat::L_ASSASSINATE = s_nobleActionCat[3];
const LNobleActionCat& LNobleActionCat::L_MISFIT = s_nobleActionCat[4];
const LNobleActionCat& LNobleActionCat::L_DUEL = s_nobleActionCat[5];
const LNobleActionCat& LNobleActionCat::L_POISON_CITY = s_nobleActionCat[6];
const LNobleActionCat& LNobleActionCat::L_STEAL_SPELL = s_nobleActionCat[7];
const LNobleActionCat& LNobleActionCat::L_BRIBE = s_nobleActionCat[8];
const LNobleActionCat& LNobleActionCat::L_STEAL_GOLD = s_nobleActionCat[9];
const LNobleActionCat& LNobleActionCat::L_RIOT_CITY = s_nobleActionCat[10];
const LNobleActionCat& LNobleActionCat::L_STEAL_MERCHANT = s_nobleActionCat[11];
const LNobleActionCat& LNobleActionCat::L_STEAL_MAGE = s_nobleActionCat[12];
const LNobleActionCat& LNobleActionCat::L_SPY_RUIN = s_nobleActionCat[13];

const CEnumBuiltIn<LNobleActionCat>* LNobleActionCat::BuiltIns(int& count) {
    static const CEnumBuiltIn<LNobleActionCat> builtIns[] = {
        {"L_POISON_STACK", &s_nobleActionCat[0]}, {"L_SPY", &s_nobleActionCat[1]},
        {"L_STEAL_ITEM", &s_nobleActionCat[2]},   {"L_ASSASSINATE", &s_nobleActionCat[3]},
        {"L_MISFIT", &s_nobleActionCat[4]},       {"L_DUEL", &s_nobleActionCat[5]},
        {"L_POISON_CITY", &s_nobleActionCat[6]},  {"L_STEAL_SPELL", &s_nobleActionCat[7]},
        {"L_BRIBE", &s_nobleActionCat[8]},        {"L_STEAL_GOLD", &s_nobleActionCat[9]},
        {"L_RIOT_CITY", &s_nobleActionCat[10]},   {"L_STEAL_MERCHANT", &s_nobleActionCat[11]},
        {"L_STEAL_MAGE", &s_nobleActionCat[12]},  {"L_SPY_RUIN", &s_nobleActionCat[13]},
    };
    count = 14;
    return builtIns;
}

const char* LNobleActionCat::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LNobleActionCat>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LNobleActionCatTable::LNobleActionCatTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LNobleActionCat>(folder, env) {}

template class CEnumConstantTable<LNobleActionCat>;

// LImmuneCat
namespace {
constinit LImmuneCat s_immuneCat[3];
} // namespace

const LImmuneCat& LImmuneCat::L_NOTIMMUNE = s_immuneCat[0];
const LImmuneCat& LImmuneCat::L_ONCE = s_immuneCat[1];
const LImmuneCat& LImmuneCat::L_ALWAYS = s_immuneCat[2];

const CEnumBuiltIn<LImmuneCat>* LImmuneCat::BuiltIns(int& count) {
    static const CEnumBuiltIn<LImmuneCat> builtIns[] = {
        {"L_NOTIMMUNE", &s_immuneCat[0]},
        {"L_ONCE", &s_immuneCat[1]},
        {"L_ALWAYS", &s_immuneCat[2]},
    };
    count = 3;
    return builtIns;
}

const char* LImmuneCat::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LImmuneCat>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LImmuneCatTable::LImmuneCatTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LImmuneCat>(folder, env) {}

template class CEnumConstantTable<LImmuneCat>;

// LFortCategory
namespace {
constinit LFortCategory s_fortCategory[2];
} // namespace

const LFortCategory& LFortCategory::L_VILLAGE = s_fortCategory[0];
const LFortCategory& LFortCategory::L_CAPITAL = s_fortCategory[1];

const CEnumBuiltIn<LFortCategory>* LFortCategory::BuiltIns(int& count) {
    static const CEnumBuiltIn<LFortCategory> builtIns[] = {
        {"L_VILLAGE", &s_fortCategory[0]},
        {"L_CAPITAL", &s_fortCategory[1]},
    };
    count = 2;
    return builtIns;
}

const char* LFortCategory::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LFortCategory>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LFortCategoryTable::LFortCategoryTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LFortCategory>(folder, env) {}

template class CEnumConstantTable<LFortCategory>;

// LEventCondCategory
namespace {
constinit LEventCondCategory s_eventCondCategory[16];
} // namespace

const LEventCondCategory& LEventCondCategory::L_FREQUENCY = s_eventCondCategory[0];
const LEventCondCategory& LEventCondCategory::L_LOCATION = s_eventCondCategory[1];
const LEventCondCategory& LEventCondCategory::L_ENTER_CITY = s_eventCondCategory[2];
const LEventCondCategory& LEventCondCategory::L_OWN_CITY = s_eventCondCategory[3];
const LEventCondCategory& LEventCondCategory::L_KILL_STACK = s_eventCondCategory[4];
const LEventCondCategory& LEventCondCategory::L_OWN_ITEM = s_eventCondCategory[5];
const LEventCondCategory& LEventCondCategory::L_LEADER_OWN_ITEM = s_eventCondCategory[6];
const LEventCondCategory& LEventCondCategory::L_DIPLOMACY = s_eventCondCategory[7];
const LEventCondCategory& LEventCondCategory::L_ALLIANCE = s_eventCondCategory[8];
const LEventCondCategory& LEventCondCategory::L_LOOT_RUIN = s_eventCondCategory[9];
const LEventCondCategory& LEventCondCategory::L_TRANSFORM_LAND = s_eventCondCategory[10];
const LEventCondCategory& LEventCondCategory::L_VISIT_SITE = s_eventCondCategory[11];
const LEventCondCategory& LEventCondCategory::L_LEADER_TO_ZONE = s_eventCondCategory[12];
const LEventCondCategory& LEventCondCategory::L_LEADER_TO_CITY = s_eventCondCategory[13];
const LEventCondCategory& LEventCondCategory::L_ITEM_TO_LOCATION = s_eventCondCategory[14];
const LEventCondCategory& LEventCondCategory::L_STACK_EXISTS = s_eventCondCategory[15];

const CEnumBuiltIn<LEventCondCategory>* LEventCondCategory::BuiltIns(int& count) {
    static const CEnumBuiltIn<LEventCondCategory> builtIns[] = {
        {"L_FREQUENCY", &s_eventCondCategory[0]},         {"L_LOCATION", &s_eventCondCategory[1]},
        {"L_ENTER_CITY", &s_eventCondCategory[2]},        {"L_OWN_CITY", &s_eventCondCategory[3]},
        {"L_KILL_STACK", &s_eventCondCategory[4]},        {"L_OWN_ITEM", &s_eventCondCategory[5]},
        {"L_LEADER_OWN_ITEM", &s_eventCondCategory[6]},   {"L_DIPLOMACY", &s_eventCondCategory[7]},
        {"L_ALLIANCE", &s_eventCondCategory[8]},          {"L_LOOT_RUIN", &s_eventCondCategory[9]},
        {"L_TRANSFORM_LAND", &s_eventCondCategory[10]},   {"L_VISIT_SITE", &s_eventCondCategory[11]},
        {"L_LEADER_TO_ZONE", &s_eventCondCategory[12]},   {"L_LEADER_TO_CITY", &s_eventCondCategory[13]},
        {"L_ITEM_TO_LOCATION", &s_eventCondCategory[14]}, {"L_STACK_EXISTS", &s_eventCondCategory[15]},
    };
    count = 16;
    return builtIns;
}

const char* LEventCondCategory::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LEventCondCategory>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LEventCondCategoryTable::LEventCondCategoryTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LEventCondCategory>(folder, env) {}

template class CEnumConstantTable<LEventCondCategory>;

// LEventEffectCategory
namespace {
constinit LEventEffectCategory s_eventEffectCategory[21];
} // namespace

const LEventEffectCategory& LEventEffectCategory::L_WIN = s_eventEffectCategory[0];
const LEventEffectCategory& LEventEffectCategory::L_CREATE_STACK = s_eventEffectCategory[1];
const LEventEffectCategory& LEventEffectCategory::L_CAST_SPELL = s_eventEffectCategory[2];
const LEventEffectCategory& LEventEffectCategory::L_CAST_SPELL_MAP = s_eventEffectCategory[3];
const LEventEffectCategory& LEventEffectCategory::L_CHANGE_OWNER = s_eventEffectCategory[4];
const LEventEffectCategory& LEventEffectCategory::L_CHANGE_ORDER = s_eventEffectCategory[5];
const LEventEffectCategory& LEventEffectCategory::L_MOVE_BESIDE = s_eventEffectCategory[6];
const LEventEffectCategory& LEventEffectCategory::L_BATTLE = s_eventEffectCategory[7];
const LEventEffectCategory& LEventEffectCategory::L_ENABLE_EVENT = s_eventEffectCategory[8];
const LEventEffectCategory& LEventEffectCategory::L_GIVE_SPELL = s_eventEffectCategory[9];
const LEventEffectCategory& LEventEffectCategory::L_GIVE_ITEM = s_eventEffectCategory[10];
const LEventEffectCategory& LEventEffectCategory::L_MOVE_STACK = s_eventEffectCategory[11];
const LEventEffectCategory& LEventEffectCategory::L_ALLY = s_eventEffectCategory[12];
const LEventEffectCategory& LEventEffectCategory::L_DIPLOMACY = s_eventEffectCategory[13];
const LEventEffectCategory& LEventEffectCategory::L_UNFOG = s_eventEffectCategory[14];
const LEventEffectCategory& LEventEffectCategory::L_REMOVE_MOUNTAIN = s_eventEffectCategory[15];
const LEventEffectCategory& LEventEffectCategory::L_REMOVE_LMARK = s_eventEffectCategory[16];
const LEventEffectCategory& LEventEffectCategory::L_CHANGE_OBJECTIVE = s_eventEffectCategory[17];
const LEventEffectCategory& LEventEffectCategory::L_POPUP = s_eventEffectCategory[18];
const LEventEffectCategory& LEventEffectCategory::L_DESTROY_ITEM = s_eventEffectCategory[19];
const LEventEffectCategory& LEventEffectCategory::L_REMOVE_STACK = s_eventEffectCategory[20];

const CEnumBuiltIn<LEventEffectCategory>* LEventEffectCategory::BuiltIns(int& count) {
    static const CEnumBuiltIn<LEventEffectCategory> builtIns[] = {
        {"L_WIN", &s_eventEffectCategory[0]},           {"L_CREATE_STACK", &s_eventEffectCategory[1]},
        {"L_CAST_SPELL", &s_eventEffectCategory[2]},    {"L_CAST_SPELL_MAP", &s_eventEffectCategory[3]},
        {"L_CHANGE_OWNER", &s_eventEffectCategory[4]},  {"L_CHANGE_ORDER", &s_eventEffectCategory[5]},
        {"L_MOVE_BESIDE", &s_eventEffectCategory[6]},   {"L_BATTLE", &s_eventEffectCategory[7]},
        {"L_ENABLE_EVENT", &s_eventEffectCategory[8]},  {"L_GIVE_SPELL", &s_eventEffectCategory[9]},
        {"L_GIVE_ITEM", &s_eventEffectCategory[10]},    {"L_MOVE_STACK", &s_eventEffectCategory[11]},
        {"L_ALLY", &s_eventEffectCategory[12]},         {"L_DIPLOMACY", &s_eventEffectCategory[13]},
        {"L_UNFOG", &s_eventEffectCategory[14]},        {"L_REMOVE_MOUNTAIN", &s_eventEffectCategory[15]},
        {"L_REMOVE_LMARK", &s_eventEffectCategory[16]}, {"L_CHANGE_OBJECTIVE", &s_eventEffectCategory[17]},
        {"L_POPUP", &s_eventEffectCategory[18]},        {"L_DESTROY_ITEM", &s_eventEffectCategory[19]},
        {"L_REMOVE_STACK", &s_eventEffectCategory[20]},
    };
    count = 21;
    return builtIns;
}

const char* LEventEffectCategory::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LEventEffectCategory>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LEventEffectCategoryTable::LEventEffectCategoryTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LEventEffectCategory>(folder, env) {}

template class CEnumConstantTable<LEventEffectCategory>;

// LLandmarkCategory
namespace {
constinit LLandmarkCategory s_landmarkCategory[4];
} // namespace

const LLandmarkCategory& LLandmarkCategory::L_TERRAIN = s_landmarkCategory[0];
const LLandmarkCategory& LLandmarkCategory::L_BUILDING = s_landmarkCategory[1];
const LLandmarkCategory& LLandmarkCategory::L_STRUCTURE = s_landmarkCategory[2];
const LLandmarkCategory& LLandmarkCategory::L_MISC = s_landmarkCategory[3];

const CEnumBuiltIn<LLandmarkCategory>* LLandmarkCategory::BuiltIns(int& count) {
    static const CEnumBuiltIn<LLandmarkCategory> builtIns[] = {
        {"L_TERRAIN", &s_landmarkCategory[0]},
        {"L_BUILDING", &s_landmarkCategory[1]},
        {"L_STRUCTURE", &s_landmarkCategory[2]},
        {"L_MISC", &s_landmarkCategory[3]},
    };
    count = 4;
    return builtIns;
}

const char* LLandmarkCategory::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LLandmarkCategory>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LLandmarkCategoryTable::LLandmarkCategoryTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LLandmarkCategory>(folder, env) {}

template class CEnumConstantTable<LLandmarkCategory>;

// LDeathAnimCategory
namespace {
constinit LDeathAnimCategory s_deathAnimCategory[7];
} // namespace

const LDeathAnimCategory& LDeathAnimCategory::L_HUMAN = s_deathAnimCategory[0];
const LDeathAnimCategory& LDeathAnimCategory::L_HERETIC = s_deathAnimCategory[1];
const LDeathAnimCategory& LDeathAnimCategory::L_DWARF = s_deathAnimCategory[2];
const LDeathAnimCategory& LDeathAnimCategory::L_UNDEAD = s_deathAnimCategory[3];
const LDeathAnimCategory& LDeathAnimCategory::L_NEUTRAL = s_deathAnimCategory[4];
const LDeathAnimCategory& LDeathAnimCategory::L_DRAGON = s_deathAnimCategory[5];
const LDeathAnimCategory& LDeathAnimCategory::L_GHOST = s_deathAnimCategory[6];

const CEnumBuiltIn<LDeathAnimCategory>* LDeathAnimCategory::BuiltIns(int& count) {
    static const CEnumBuiltIn<LDeathAnimCategory> builtIns[] = {
        {"L_HUMAN", &s_deathAnimCategory[0]},   {"L_HERETIC", &s_deathAnimCategory[1]},
        {"L_DWARF", &s_deathAnimCategory[2]},   {"L_UNDEAD", &s_deathAnimCategory[3]},
        {"L_NEUTRAL", &s_deathAnimCategory[4]}, {"L_DRAGON", &s_deathAnimCategory[5]},
        {"L_GHOST", &s_deathAnimCategory[6]},
    };
    count = 7;
    return builtIns;
}

const char* LDeathAnimCategory::BuiltInText(int index) {
    int count = 0;
    const CEnumBuiltIn<LDeathAnimCategory>* builtIns = BuiltIns(count);
    return index >= 0 && index < count ? builtIns[index].text : nullptr;
}

LDeathAnimCategoryTable::LDeathAnimCategoryTable(const char* folder, IDBenvironment* env)
    : CEnumConstantTable<LDeathAnimCategory>(folder, env) {}

template class CEnumConstantTable<LDeathAnimCategory>;

std::unique_ptr<CEnumTableBase> CreateEnumerationTable(int slot, const char* folder, IDBenvironment* env) {
    switch (slot) {
    case LAttackClass::kSlot:
        return std::make_unique<LAttackClassTable>(folder, env);
    case LAttackSource::kSlot:
        return std::make_unique<LAttackSourceTable>(folder, env);
    case LAttackReach::kSlot:
        return std::make_unique<LAttackReachTable>(folder, env);
    case LUnitBranch::kSlot:
        return std::make_unique<LUnitBranchTable>(folder, env);
    case LUnitCategory::kSlot:
        return std::make_unique<LUnitCategoryTable>(folder, env);
    case LBuildingCategory::kSlot:
        return std::make_unique<LBuildingCategoryTable>(folder, env);
    case LGroundCategory::kSlot:
        return std::make_unique<LGroundCategoryTable>(folder, env);
    case LDifficultyLevel::kSlot:
        return std::make_unique<LDifficultyLevelTable>(folder, env);
    case LItemCategory::kSlot:
        return std::make_unique<LItemCategoryTable>(folder, env);
    case LLordCategory::kSlot:
        return std::make_unique<LLordCategoryTable>(folder, env);
    case LModifierElement::kSlot:
        return std::make_unique<LModifierElementTable>(folder, env);
    case LOrderCategory::kSlot:
        return std::make_unique<LOrderCategoryTable>(folder, env);
    case LRaceCategory::kSlot:
        return std::make_unique<LRaceCategoryTable>(folder, env);
    case LSubRaceCategory::kSlot:
        return std::make_unique<LSubRaceCategoryTable>(folder, env);
    case LResourceType::kSlot:
        return std::make_unique<LResourceTypeTable>(folder, env);
    case LSiteCategory::kSlot:
        return std::make_unique<LSiteCategoryTable>(folder, env);
    case LSpellCategory::kSlot:
        return std::make_unique<LSpellCategoryTable>(folder, env);
    case LTerrainCategory::kSlot:
        return std::make_unique<LTerrainCategoryTable>(folder, env);
    case LLeaderAbility::kSlot:
        return std::make_unique<LLeaderAbilityTable>(folder, env);
    case LLeaderCategory::kSlot:
        return std::make_unique<LLeaderCategoryTable>(folder, env);
    case LAiSpellCategory::kSlot:
        return std::make_unique<LAiSpellCategoryTable>(folder, env);
    case LModifGroup::kSlot:
        return std::make_unique<LModifGroupTable>(folder, env);
    case LAttitudesCategory::kSlot:
        return std::make_unique<LAttitudesCategoryTable>(folder, env);
    case LAiMsgCategory::kSlot:
        return std::make_unique<LAiMsgCategoryTable>(folder, env);
    case LNobleActionCat::kSlot:
        return std::make_unique<LNobleActionCatTable>(folder, env);
    case LImmuneCat::kSlot:
        return std::make_unique<LImmuneCatTable>(folder, env);
    case LFortCategory::kSlot:
        return std::make_unique<LFortCategoryTable>(folder, env);
    case LEventCondCategory::kSlot:
        return std::make_unique<LEventCondCategoryTable>(folder, env);
    case LEventEffectCategory::kSlot:
        return std::make_unique<LEventEffectCategoryTable>(folder, env);
    case LLandmarkCategory::kSlot:
        return std::make_unique<LLandmarkCategoryTable>(folder, env);
    case LDeathAnimCategory::kSlot:
        return std::make_unique<LDeathAnimCategoryTable>(folder, env);
    default:
        return nullptr;
    }
}

const EnumerationInfo* GetEnumerationInfo(int slot) {
    static const EnumerationInfo kInfos[] = {
        {LAttackClass::kSlot, "LAttackClass", LAttackClass::kFileName, LAttackClass::kBuiltInCount,
         &LAttackClass::BuiltInText},
        {LAttackSource::kSlot, "LAttackSource", LAttackSource::kFileName, LAttackSource::kBuiltInCount,
         &LAttackSource::BuiltInText},
        {LAttackReach::kSlot, "LAttackReach", LAttackReach::kFileName, LAttackReach::kBuiltInCount,
         &LAttackReach::BuiltInText},
        {LUnitBranch::kSlot, "LUnitBranch", LUnitBranch::kFileName, LUnitBranch::kBuiltInCount,
         &LUnitBranch::BuiltInText},
        {LUnitCategory::kSlot, "LUnitCategory", LUnitCategory::kFileName, LUnitCategory::kBuiltInCount,
         &LUnitCategory::BuiltInText},
        {LBuildingCategory::kSlot, "LBuildingCategory", LBuildingCategory::kFileName,
         LBuildingCategory::kBuiltInCount, &LBuildingCategory::BuiltInText},
        {LGroundCategory::kSlot, "LGroundCategory", LGroundCategory::kFileName,
         LGroundCategory::kBuiltInCount, &LGroundCategory::BuiltInText},
        {LDifficultyLevel::kSlot, "LDifficultyLevel", LDifficultyLevel::kFileName,
         LDifficultyLevel::kBuiltInCount, &LDifficultyLevel::BuiltInText},
        {LItemCategory::kSlot, "LItemCategory", LItemCategory::kFileName, LItemCategory::kBuiltInCount,
         &LItemCategory::BuiltInText},
        {LLordCategory::kSlot, "LLordCategory", LLordCategory::kFileName, LLordCategory::kBuiltInCount,
         &LLordCategory::BuiltInText},
        {LModifierElement::kSlot, "LModifierElement", LModifierElement::kFileName,
         LModifierElement::kBuiltInCount, &LModifierElement::BuiltInText},
        {LOrderCategory::kSlot, "LOrderCategory", LOrderCategory::kFileName, LOrderCategory::kBuiltInCount,
         &LOrderCategory::BuiltInText},
        {LRaceCategory::kSlot, "LRaceCategory", LRaceCategory::kFileName, LRaceCategory::kBuiltInCount,
         &LRaceCategory::BuiltInText},
        {LSubRaceCategory::kSlot, "LSubRaceCategory", LSubRaceCategory::kFileName,
         LSubRaceCategory::kBuiltInCount, &LSubRaceCategory::BuiltInText},
        {LResourceType::kSlot, "LResourceType", LResourceType::kFileName, LResourceType::kBuiltInCount,
         &LResourceType::BuiltInText},
        {LSiteCategory::kSlot, "LSiteCategory", LSiteCategory::kFileName, LSiteCategory::kBuiltInCount,
         &LSiteCategory::BuiltInText},
        {LSpellCategory::kSlot, "LSpellCategory", LSpellCategory::kFileName, LSpellCategory::kBuiltInCount,
         &LSpellCategory::BuiltInText},
        {LTerrainCategory::kSlot, "LTerrainCategory", LTerrainCategory::kFileName,
         LTerrainCategory::kBuiltInCount, &LTerrainCategory::BuiltInText},
        {LLeaderAbility::kSlot, "LLeaderAbility", LLeaderAbility::kFileName, LLeaderAbility::kBuiltInCount,
         &LLeaderAbility::BuiltInText},
        {LLeaderCategory::kSlot, "LLeaderCategory", LLeaderCategory::kFileName,
         LLeaderCategory::kBuiltInCount, &LLeaderCategory::BuiltInText},
        {LAiSpellCategory::kSlot, "LAiSpellCategory", LAiSpellCategory::kFileName,
         LAiSpellCategory::kBuiltInCount, &LAiSpellCategory::BuiltInText},
        {LModifGroup::kSlot, "LModifGroup", LModifGroup::kFileName, LModifGroup::kBuiltInCount,
         &LModifGroup::BuiltInText},
        {LAttitudesCategory::kSlot, "LAttitudesCategory", LAttitudesCategory::kFileName,
         LAttitudesCategory::kBuiltInCount, &LAttitudesCategory::BuiltInText},
        {LAiMsgCategory::kSlot, "LAiMsgCategory", LAiMsgCategory::kFileName, LAiMsgCategory::kBuiltInCount,
         &LAiMsgCategory::BuiltInText},
        {LNobleActionCat::kSlot, "LNobleActionCat", LNobleActionCat::kFileName,
         LNobleActionCat::kBuiltInCount, &LNobleActionCat::BuiltInText},
        {LImmuneCat::kSlot, "LImmuneCat", LImmuneCat::kFileName, LImmuneCat::kBuiltInCount,
         &LImmuneCat::BuiltInText},
        {LFortCategory::kSlot, "LFortCategory", LFortCategory::kFileName, LFortCategory::kBuiltInCount,
         &LFortCategory::BuiltInText},
        {LEventCondCategory::kSlot, "LEventCondCategory", LEventCondCategory::kFileName,
         LEventCondCategory::kBuiltInCount, &LEventCondCategory::BuiltInText},
        {LEventEffectCategory::kSlot, "LEventEffectCategory", LEventEffectCategory::kFileName,
         LEventEffectCategory::kBuiltInCount, &LEventEffectCategory::BuiltInText},
        {LLandmarkCategory::kSlot, "LLandmarkCategory", LLandmarkCategory::kFileName,
         LLandmarkCategory::kBuiltInCount, &LLandmarkCategory::BuiltInText},
        {LDeathAnimCategory::kSlot, "LDeathAnimCategory", LDeathAnimCategory::kFileName,
         LDeathAnimCategory::kBuiltInCount, &LDeathAnimCategory::BuiltInText},
    };
    for (const EnumerationInfo& info : kInfos)
        if (info.slot == slot) return &info;
    return nullptr;
}
