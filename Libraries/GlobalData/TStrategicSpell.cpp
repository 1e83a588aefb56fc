/*
 * Builds strategic spells from table rows and validates them in two passes. The constructor reads
 * each column into one heap record and ends with the checks that need only the row itself, while
 * Link later checks the modifier and unit identifiers against other tables. Failures leave through
 * throwing helpers, so a spell that finishes construction meets the rules of its category. The
 * holder is kept by address for the lord lookup in GetCastingCost, so it must outlive the spell.
 */
#include "GlobalData/TStrategicSpell.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUmModifier.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/KyDbException.h"
#include "GlobalData/TUnitModifier.h"

TStrategicSpell::TStrategicSpell(CDBTable& table, const CGlobalData& holder)
    : m_r(std::make_unique<Record>()), m_holder(&holder) {
    Record& r = *m_r;
    DbReadId(m_id, table, "SPELL_ID");
    DbReadInt(r.level, table, "LEVEL");
    // Both ends are allowed: levels 1 and 5 pass, 0 and 6 throw.
    if (r.level < kMinLevel || r.level > kMaxLevel) ThrowDbInvalidFieldInt(r.level, "LEVEL", table);
    DbReadCurrency(r.castingCost, table, "CASTING_C");
    DbReadCurrency(r.buyCost, table, "BUY_C");
    ReadEnumField(r.category, table, "CATEGORY", holder.GetEnumTable<LSpellCategory>());
    ReadEnumField(r.aiCategory, table, "AI_CAT", holder.GetEnumTable<LAiSpellCategory>());
    DbReadTextRef(r.name, table, "NAME_TXT", holder.GetTexts());
    DbReadTextRef(r.description, table, "DESC_TXT", holder.GetTexts());
    DbReadTextRef(r.modifierText, table, "MODIF_TXT", holder.GetTexts());
    DbReadId(r.unitId, table, "UNIT_ID");
    DbReadId(r.modifierId, table, "MODIF_ID");
    DbReadInt(r.area, table, "AREA");

    // The column goes through a plain integer so that zero can mean "gives none" and leave the
    // optional empty, which CheckCategory relies on.
    int32_t restore = 0;
    DbReadInt(restore, table, "RESTORE_M");
    if (restore != 0) {
        // The sign is tested on its own, so a negative amount throws whatever IsValidValue
        // accepts.
        if (!CPercent::IsValidValue(restore) || restore < 0)
            ThrowDbInvalidFieldInt(restore, "RESTORE_M", table);
        r.restoreMove = CPercent(restore);
    }

    // A blank source means none; any other value must be in the table.
    if (!table.IsEmpty("DAMAGE_SRC")) {
        LAttackSource source;
        ReadEnumField(source, table, "DAMAGE_SRC", holder.GetEnumTable<LAttackSource>());
        r.damageSource = source;
    }
    DbReadInt(r.damageQty, table, "DAMAGE_QTY");
    DbReadInt(r.healQty, table, "HEAL_QTY");

    // Must stay last, because the checks read the category, amounts and identifiers filled in
    // above.
    CheckCategory();
}

TStrategicSpell::~TStrategicSpell() = default;

// The format must hold three string fields in this order: spell id, category text, table name.
void TStrategicSpell::ThrowSpellError(const char* format) const {
    char id[CNorvastID::kTextSize];
    ThrowDbFormatted(format, m_id.ToString(id), m_r->category.GetText(), kFileName);
}

void TStrategicSpell::ThrowMissingValue() const {
    char id[CNorvastID::kTextSize];
    ThrowDbFormatted("DB: Missing value. Id '%s', Table '%s'", m_id.ToString(id), kFileName);
}

// Each category demands only the field it works with; the other columns are not looked at, and a
// category without a branch here passes unchecked.
void TStrategicSpell::CheckCategory() const {
    const Record& r = *m_r;
    const LSpellCategory& c = r.category;
    if (c == LSpellCategory::L_ATTACK) {
        if (r.damageQty <= 0)
            ThrowSpellError("DB: Spell '%s:%s' has an invalid amount for damage, Table '%s'");
        if (!r.damageSource) ThrowSpellError("DB: Spell '%s:%s' is missing an attack source, Table '%s'");
    } else if (c == LSpellCategory::L_HEAL) {
        if (r.healQty <= 0)
            ThrowSpellError("DB: Spell '%s:%s' has an invalid amount for healing, Table '%s'");
    } else if (c == LSpellCategory::L_BOOST || c == LSpellCategory::L_LOWER) {
        if (r.modifierId.IsEmpty()) ThrowSpellError("DB: Spell '%s:%s' is missing a modifier id, Table '%s'");
    } else if (c == LSpellCategory::L_SUMMON) {
        if (r.unitId.IsEmpty()) ThrowMissingValue();
    } else if (c == LSpellCategory::L_FOG || c == LSpellCategory::L_UNFOG) {
        // An area of 1 throws, while 2 or kAreaWholeMap (999) passes.
        if (r.area <= kAreaSingle) ThrowMissingValue();
    } else if (c == LSpellCategory::L_RESTORE_MOVE) {
        // A RESTORE_M of zero left the optional empty, so it counts as missing here.
        if (!r.restoreMove) ThrowMissingValue();
    }
}

void TStrategicSpell::Link(const CGlobalData& holder) {
    const Record& r = *m_r;
    const LSpellCategory& c = r.category;
    if (c == LSpellCategory::L_BOOST || c == LSpellCategory::L_LOWER) {
        // Only loaded tables are checked against.
        const CGlobalObjectTable* modifiers = holder.GetModifiers();
        if (!modifiers) return;
        // The cast gives null both for a failed lookup and for a record of another type, so the
        // two end in the same link error.
        const TUnitModifier* modifier = dynamic_cast<const TUnitModifier*>(modifiers->Find(r.modifierId));
        if (!modifier) ThrowGlobalLinkError(m_id, r.modifierId, kFileName);
        // CreateModifier hands over ownership, so the unique_ptr frees the clone on return and on
        // a throw. The clone is needed only to ask its direction: a boost must be positive, a
        // lowering spell negative, and a null clone fits neither.
        std::unique_ptr<CUmModifier> created(modifier->CreateModifier());
        bool fits = created && (c == LSpellCategory::L_BOOST ? created->IsPositive() : created->IsNegative());
        if (!fits) {
            char spell[CNorvastID::kTextSize];
            char id[CNorvastID::kTextSize];
            ThrowDbFormatted("DB: Invalid spell modifier. Spell '%s', Modifier '%s'", m_id.ToString(spell),
                             r.modifierId.ToString(id));
        }
    } else if (c == LSpellCategory::L_SUMMON) {
        if (r.unitId.IsEmpty()) ThrowMissingValue();
        const CUnitTypeTable* units = holder.GetUnits();
        if (!units) return;
        if (!CastToIUsSummon(units->Find(r.unitId))) ThrowGlobalLinkError(m_id, r.unitId, kFileName);
    }
}

// The lord only decides whether there is an answer; the cost is the same for each lord found. A
// missing lords table also gives null. The pointer leads into the spell's own record and must not
// be used after the spell is gone.
const CCurrency* TStrategicSpell::GetCastingCost(const CNorvastID& lord) const {
    const CGlobalObjectTable* lords = m_holder ? m_holder->GetLords() : nullptr;
    if (!lords || !lords->Find(lord)) return nullptr;
    return &m_r->castingCost;
}

std::unique_ptr<CGlobalObjectTable> LoadStrategicSpells(CGlobalDataTables&, const char* folder,
                                                        IDBenvironment* env, CGlobalData& holder) {
    auto spells = std::make_unique<CGlobalObjectTable>();
    // The callback builds one spell for the row the table stands on. Link is not called here, so
    // the checks against other tables are still to be done.
    ReadGlobalObjectTable(*spells, env, folder, TStrategicSpell::kFileName,
                          [&](CDBTable& table) { return std::make_unique<TStrategicSpell>(table, holder); });
    return spells;
}
