/*
 * Holds one attack as plain values, filled from a table row or from a CAttackData record. The row
 * constructor reads the common fields, looks up the traits of the attack's class and then reads
 * just the optional fields that those traits name; the others keep their defaults. GetData writes
 * the values back into a record, from which the second constructor can build a copy.
 */
#include "GlobalData/CAttackImpl.h"

#include "GlobalData/AttackClassTraits.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"

#include <algorithm>

IAttack::~IAttack() = default;

namespace {

// Does not return, so the code after a failed check runs only with an accepted value.
[[noreturn]] void ThrowAttackError(int32_t value, const char* field, const CNorvastID& attack,
                                   const CDBTable& table) {
    char text[CNorvastID::kTextSize];
    ThrowDbFormatted(
        "DB: Invalid value '%d' in field '%s', Attack '%s'\n    Table is '%s'\n    Query is '%s'", value,
        field, attack.ToString(text), table.GetName(), table.GetFilter());
}

// The field is read without bounds and checked here, so that a value out of range is reported
// together with the attack it belongs to.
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
    // The identifier is read before the rest because the range errors below name the attack by it.
    SetId(id);
    DbReadTextRef(m_name, table, "NAME_TXT", holder.GetTexts());
    DbReadTextRef(m_description, table, "DESC_TXT", holder.GetTexts());
    ReadEnumField(m_class, table, "CLASS", holder.GetEnumTable<LAttackClass>());
    ReadEnumField(m_source, table, "SOURCE", holder.GetEnumTable<LAttackSource>());
    ReadEnumField(m_reach, table, "REACH", holder.GetEnumTable<LAttackReach>());
    m_initiative = ReadAttackInt(table, "INITIATIVE", kAttackInitiativeMin, kAttackInitiativeMax, id);
    // Fields the class does not use are never read, so whatever they hold loads. Every class of
    // the loaded LAttC.dbf has its row.
    const AttackClassTraits* traits = FindAttackClassTraits(m_class);
    // The traits are dereferenced next, so a class without a row has to stop the load here.
    if (!traits) ThrowAttackError(m_class.GetValue(), "CLASS", id, table);
    const AttackClassFields& fields = traits->fields;
    if (fields.Has(AttackClassFields::kPower)) {
        DbReadPercent(m_power, table, "POWER");
        // The lower bound is the table's own constant, not the kAttackPowerMin that
        // CAttackModified clamps to.
        if (m_power.Get() < kAttackTablePowerMin || m_power.Get() > kAttackPowerMax)
            ThrowAttackError(m_power.Get(), "POWER", id, table);
    }
    if (fields.Has(AttackClassFields::kDamage | AttackClassFields::kLastingDamage))
        m_damage = ReadAttackInt(table, "QTY_DAM", kAttackDamageMin, kAttackDamageMax, id);
    // A class that heals must heal at least 1; there is no upper limit.
    if (fields.Has(AttackClassFields::kHeal)) m_heal = ReadAttackInt(table, "QTY_HEAL", 1, INT32_MAX, id);
    // The limits come from the class, so a level accepted for one class may be an error for
    // another. A class without levels keeps -1.
    if (fields.Has(AttackClassFields::kLevel))
        m_level = ReadAttackInt(table, "LEVEL", fields.levelMin, fields.levelMax, id);
    if (fields.Has(AttackClassFields::kInfinite)) DbReadBool(m_infinite, table, "INFINITE");
    if (fields.Has(AttackClassFields::kAlt)) DbReadId(m_altAttack, table, "ALT_ATTACK");
}

CAttackImpl::CAttackImpl(const CAttackData& data)
    : m_initiative(data.initiative), m_damage(data.damage), m_heal(data.heal), m_name(data.name),
      m_description(data.description), m_class(data.attackClass), m_source(data.source), m_reach(data.reach),
      m_level(data.level), m_altAttack(data.altAttack), m_infinite(data.infinite) {
    SetId(data.id);
    // Only the upper side is limited here: a power of 250 is stored as 100.
    m_power.Set(std::min(data.power, kAttackPowerMax));
}

CAttackImpl::~CAttackImpl() = default;

const char* CAttackImpl::GetName() const {
    return m_name.GetText();
}

const char* CAttackImpl::GetDescription() const {
    return m_description.GetText();
}

// Returns the caller's own object, so the result can be used directly in an expression.
CPercent& CAttackImpl::GetPower(CPercent& out) const {
    out = m_power;
    return out;
}

int CAttackImpl::GetQtyDamage() const {
    return std::min(m_damage, kAttackDamageMax);
}

// A plain attack drains nothing; CAttackModified adds its share to this 0.
int CAttackImpl::GetDrain(int) const {
    return 0;
}

void CAttackImpl::GetData(CAttackData& out) const {
    out.id = GetId();
    out.initiative = m_initiative;
    out.power = m_power.Get();
    // The stored damage goes out without the cap of GetQtyDamage, so a copy built from the record
    // keeps the full amount.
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
