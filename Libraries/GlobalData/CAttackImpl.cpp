#include "GlobalData/CAttackImpl.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"

#include <algorithm>

IAttack::~IAttack() = default;

namespace {

// Which of the class-dependent fields a row of a class supplies; LEVEL also has its range.
struct AttackFields {
    const LAttackClass* attackClass;
    bool power;
    bool damage;
    bool heal;
    bool level;
    int32_t levelMin;
    int32_t levelMax;
    bool infinite;
    bool alt;
};

const AttackFields kAttackFields[] = {
    {&LAttackClass::L_PARALYZE, true, false, false, false, 0, 0, true, false},
    {&LAttackClass::L_PETRIFY, true, false, false, false, 0, 0, true, false},
    {&LAttackClass::L_DAMAGE, true, true, false, false, 0, 0, false, false},
    {&LAttackClass::L_DRAIN, true, true, false, false, 0, 0, false, false},
    {&LAttackClass::L_HEAL, false, false, true, false, 0, 0, false, false},
    {&LAttackClass::L_FEAR, true, false, false, false, 0, 0, false, false},
    {&LAttackClass::L_BOOST_DAMAGE, false, false, false, true, 1, 4, true, false},
    {&LAttackClass::L_LOWER_DAMAGE, true, false, false, true, 1, 2, true, false},
    {&LAttackClass::L_LOWER_INITIATIVE, true, false, false, true, 1, 1, true, false},
    {&LAttackClass::L_POISON, true, true, false, false, 0, 0, true, false},
    {&LAttackClass::L_FROSTBITE, true, true, false, false, 0, 0, true, false},
    {&LAttackClass::L_REVIVE, true, false, true, false, 0, 0, false, false},
    {&LAttackClass::L_DRAIN_OVERFLOW, true, true, false, false, 0, 0, false, false},
    {&LAttackClass::L_CURE, false, false, false, false, 0, 0, false, false},
    {&LAttackClass::L_SUMMON, false, false, false, false, 0, 0, false, false},
    {&LAttackClass::L_DRAIN_LEVEL, true, false, false, false, 0, 0, false, false},
    {&LAttackClass::L_GIVE_ATTACK, false, false, false, false, 0, 0, false, false},
    {&LAttackClass::L_DOPPELGANGER, false, false, false, false, 0, 0, false, true},
    {&LAttackClass::L_TRANSFORM_SELF, true, false, false, false, 0, 0, false, true},
    {&LAttackClass::L_TRANSFORM_OTHER, true, false, false, false, 0, 0, true, false},
};

// A class of the table that is none of the twenty reads none of these fields.
const AttackFields kNoFields = {nullptr, false, false, false, false, 0, 0, false, false};

const AttackFields& FieldsOf(const LAttackClass& attackClass) {
    for (const AttackFields& fields : kAttackFields)
        if (*fields.attackClass == attackClass) return fields;
    return kNoFields;
}

[[noreturn]] void ThrowAttackError(int32_t value, const char* field, const CNorvastID& attack,
                                   const CDBTable& table) {
    char text[CNorvastID::kTextSize];
    ThrowDbFormatted(
        "DB: Invalid value '%d' in field '%s', Attack '%s'\n    Table is '%s'\n    Query is '%s'", value,
        field, attack.ToString(text), table.GetName(), table.GetFilter());
}

int32_t ReadAttackInt(CDBTable& table, const char* field, int32_t min, int32_t max,
                      const CNorvastID& attack) {
    int32_t value = 0;
    DbReadInt(value, table, field);
    if (value < min || value > max) ThrowAttackError(value, field, attack, table);
    return value;
}

} // namespace

CAttackImpl::CAttackImpl(CDBTable& table, const CGlobalData& holder) {
    CNorvastID id;
    DbReadId(id, table, "ATT_ID");
    SetId(id);
    DbReadTextRef(m_name, table, "NAME_TXT", holder.GetTexts());
    DbReadTextRef(m_description, table, "DESC_TXT", holder.GetTexts());
    ReadEnumField(m_class, table, "CLASS", holder.GetEnumTable<LAttackClass>());
    ReadEnumField(m_source, table, "SOURCE", holder.GetEnumTable<LAttackSource>());
    ReadEnumField(m_reach, table, "REACH", holder.GetEnumTable<LAttackReach>());
    m_initiative = ReadAttackInt(table, "INITIATIVE", kAttackInitiativeMin, kAttackInitiativeMax, id);
    // Fields the class does not use are never read, so whatever they hold loads.
    const AttackFields& fields = FieldsOf(m_class);
    if (fields.power) {
        DbReadPercent(m_power, table, "POWER");
        if (m_power.Get() < kAttackTablePowerMin || m_power.Get() > kAttackPowerMax)
            ThrowAttackError(m_power.Get(), "POWER", id, table);
    }
    if (fields.damage) m_damage = ReadAttackInt(table, "QTY_DAM", kAttackDamageMin, kAttackDamageMax, id);
    if (fields.heal) m_heal = ReadAttackInt(table, "QTY_HEAL", 1, INT32_MAX, id);
    if (fields.level) m_level = ReadAttackInt(table, "LEVEL", fields.levelMin, fields.levelMax, id);
    if (fields.infinite) DbReadBool(m_infinite, table, "INFINITE");
    if (fields.alt) DbReadId(m_altAttack, table, "ALT_ATTACK");
}

CAttackImpl::CAttackImpl(const CAttackData& data)
    : m_initiative(data.initiative), m_damage(data.damage), m_heal(data.heal), m_name(data.name),
      m_description(data.description), m_class(data.attackClass), m_source(data.source), m_reach(data.reach),
      m_level(data.level), m_altAttack(data.altAttack), m_infinite(data.infinite) {
    SetId(data.id);
    m_power.Set(std::min(data.power, kAttackPowerMax));
}

CAttackImpl::~CAttackImpl() = default;

const char* CAttackImpl::GetName() const {
    return m_name.GetText();
}

const char* CAttackImpl::GetDescription() const {
    return m_description.GetText();
}

CPercent& CAttackImpl::GetPower(CPercent& out) const {
    out = m_power;
    return out;
}

int CAttackImpl::GetQtyDamage() const {
    return std::min(m_damage, kAttackDamageMax);
}

int CAttackImpl::GetDrain(int) const {
    return 0;
}

void CAttackImpl::GetData(CAttackData& out) const {
    out.id = GetId();
    out.initiative = m_initiative;
    out.power = m_power.Get();
    out.damage = m_damage;
    out.heal = m_heal;
    out.name = m_name;
    out.description = m_description;
    out.attackClass = m_class;
    out.source = m_source;
    out.reach = m_reach;
    out.level = m_level;
    out.altAttack = m_altAttack;
    out.infinite = m_infinite;
}
