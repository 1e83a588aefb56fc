/*
 * Holds the battle and economy fields of a unit type and answers queries on them from one data
 * struct. The reading constructor fills that struct column by column from the current row and
 * throws at the first value it refuses; the other constructor copies a ready struct. Attacks are
 * kept as identifiers and looked up in the global data at each request, so a row can be read
 * before its attacks are checked. Link is the later pass that confirms that the race, attacks and
 * dynamic upgrades exist.
 */
#include "GlobalData/TUsSoldierImpl.h"

#include "GlobalData/CAttackTable.h"
#include "GlobalData/CDynUpgrade.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"
#include "GlobalData/UnitTypeChecks.h"

#include <cstring>

TUsSoldierImpl::TUsSoldierImpl(CDBTable& table, const CUnitSourceImmunityMap& sourceImmunities,
                               const CUnitClassImmunityMap& classImmunities, const CGlobalData& holder) {
    TUsSoldierData& d = m_data;
    // Only the pointer is kept, and GetData copies it along, so the global data must outlive this
    // part and its copies for attack lookups to work.
    d.holder = &holder;
    const CTextTable* texts = holder.GetTexts();
    DbReadId(d.id, table, "UNIT_ID");
    DbReadTextRef(d.name, table, "NAME_TXT", texts);
    // The length is counted in bytes: 1 to 30 pass, while an empty name and one of 31 both throw
    // the same message.
    size_t nameLength = std::strlen(d.name.GetText());
    if (nameLength == 0 || nameLength > kMaxNameLength)
        ThrowDbFormatted("DB Unit: Unit name '%s' too long", d.name.GetText());
    DbReadTextRef(d.description, table, "DESC_TXT", texts);
    DbReadId(d.raceId, table, "RACE_ID");
    ReadEnumField(d.subRace, table, "SUBRACE", holder.GetEnumTable<LSubRaceCategory>());
    ReadEnumField(d.branch, table, "BRANCH", holder.GetEnumTable<LUnitBranch>());
    DbReadBool(d.small, table, "SIZE_SMALL");
    DbReadBool(d.male, table, "SEX_M");
    DbReadInt(d.level, table, "LEVEL");
    d.hitPoints = ReadUnitInt(table, "HIT_POINT", kUnitHitPointsMin, kUnitHitPointsMax);
    DbReadId(d.baseUnit, table, "BASE_UNIT");
    ReadEnumField(d.deathAnim, table, "DEATH_ANIM", holder.GetEnumTable<LDeathAnimCategory>());
    DbReadPercent(d.armor, table, "ARMOR");
    if (d.armor.Get() < kUnitArmorMin || d.armor.Get() > kUnitArmorMax)
        ThrowDbInvalidFieldInt(d.armor.Get(), "ARMOR", table);
    DbReadPercent(d.regen, table, "REGEN");
    if (d.regen.IsNegative()) ThrowDbInvalidFieldInt(d.regen.Get(), "REGEN", table);
    DbReadInt(d.xpNext, table, "XP_NEXT");
    DbReadInt(d.xpKilled, table, "XP_KILLED");
    DbReadCurrency(d.reviveCost, table, "REVIVE_C");
    DbReadCurrency(d.healCost, table, "HEAL_C");
    DbReadCurrency(d.enrollCost, table, "ENROLL_C");
    DbReadCurrency(d.trainingCost, table, "TRAINING_C");
    DbReadId(d.attack, table, "ATTACK_ID");
    DbReadId(d.attack2, table, "ATTACK2_ID");
    DbReadBool(d.attacksTwice, table, "ATCK_TWICE");
    DbReadId(d.dynUpgrade1, table, "DYN_UPG1");
    DbReadId(d.dynUpgrade2, table, "DYN_UPG2");
    // The row's own level is the lower bound, so LEVEL must be read first: a level 3 unit with
    // DYN_UPG_LV 2 is refused, even if it names no dynamic upgrade.
    d.dynUpgradeLevel = ReadUnitInt(table, "DYN_UPG_LV", d.level, INT32_MAX);
    DbReadBool(d.waterOnly, table, "WATER_ONLY");
    // Both copies are keyed by the unit's identifier, so UNIT_ID must have been read by now.
    sourceImmunities.CopyTo(d.id, d.sourceImmunities);
    classImmunities.CopyTo(d.id, d.classImmunities);
}

TUsSoldierImpl::TUsSoldierImpl(const TUsSoldierData& data) : m_data(data) {}

TUsSoldierImpl::~TUsSoldierImpl() = default;

const char* TUsSoldierImpl::GetName() const {
    return m_data.name.GetText();
}

const char* TUsSoldierImpl::GetDescription() const {
    return m_data.description.GetText();
}

CPercent& TUsSoldierImpl::GetArmor(CPercent& out) const {
    out = m_data.armor;
    return out;
}

const LImmuneCat& TUsSoldierImpl::GetImmunityByClass(const LAttackClass& attackClass) const {
    // lower_bound gives the first entry not below the key, which may be a different class or the
    // end, so a hit counts only after the equality test.
    auto at = m_data.classImmunities.lower_bound(attackClass);
    if (at != m_data.classImmunities.end() && at->first == attackClass) return at->second;
    return LImmuneCat::L_NOTIMMUNE;
}

const LImmuneCat& TUsSoldierImpl::GetImmunityBySource(const LAttackSource& source) const {
    auto at = m_data.sourceImmunities.lower_bound(source);
    if (at != m_data.sourceImmunities.end() && at->first == source) return at->second;
    return LImmuneCat::L_NOTIMMUNE;
}

IAttack* TUsSoldierImpl::FindAttack(const CNorvastID& id) const {
    // A part built from data may carry no holder; the lookup then falls back to the global
    // instance, and gives null if that or its attacks table is absent.
    const CGlobalData* holder = m_data.holder ? m_data.holder : GlobalDataGet();
    const CAttackTable* attacks = holder ? holder->GetAttacks() : nullptr;
    return attacks ? attacks->Find(id) : nullptr;
}

IAttack* TUsSoldierImpl::GetAttack() const {
    return FindAttack(m_data.attack);
}

IAttack* TUsSoldierImpl::GetAttack2() const {
    // An empty second attack means the unit has none, so no lookup is made.
    return m_data.attack2.IsEmpty() ? nullptr : FindAttack(m_data.attack2);
}

void TUsSoldierImpl::Link(const CGlobalData& holder) {
    const CNorvastID& unit = m_data.id;
    // A table that is not there holds nothing: every identifier it should hold fails the link.
    const CNorvastID& race = GetRaceId();
    CheckGlobalLink(unit, race, holder.GetRaces(), kUnitTableName);
    // This test makes an empty race fail the link whatever the check above does with an empty
    // identifier.
    if (race.IsEmpty()) {
        char text[CNorvastID::kTextSize];
        ThrowDbFormatted("Soldier: Invalid owner for unit '%s'", unit.ToString(text));
    }
    const CAttackTable* attacks = holder.GetAttacks();
    CheckGlobalLink(unit, m_data.attack, attacks, kUnitTableName);
    CheckGlobalLink(unit, m_data.attack2, attacks, kUnitTableName);
    const CDynUpgradeTable* upgrades = holder.GetDynUpgrades();
    // Dynamic upgrades are optional: an empty identifier is skipped, but a filled one fails if its
    // entry or the whole table is missing.
    for (const CNorvastID* upgrade : {&m_data.dynUpgrade1, &m_data.dynUpgrade2})
        if (!upgrade->IsEmpty() && !(upgrades && upgrades->Find(*upgrade)))
            ThrowGlobalLinkError(unit, *upgrade, kUnitTableName);
}
