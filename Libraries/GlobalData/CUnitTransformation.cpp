/*
 * Loads the pairs of attack and resulting unit type, then answers queries by scanning them in row
 * order. The loading constructor checks each pair against the holder's attacks and units. A query
 * first reduces its attack identifier to one the rows can hold, then filters the matching rows by
 * the soldier's size. The table keeps a plain pointer to the holder, which must outlive it.
 */
#include "GlobalData/CUnitTransformation.h"

#include "GlobalData/CAttackTable.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitGenerator.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"
#include "KyDbf/CDBTable.h"

namespace {

constexpr int kAttackType = NorvastIdType("AA");

// Null stands for a missing units table as well as for a type without a soldier view, so callers
// need only one test.
const IUsSoldier* SoldierOf(const CGlobalData& holder, const CNorvastID& unitType) {
    const CUnitTypeTable* units = holder.GetUnits();
    return units ? QueryIUsSoldier(static_cast<const IUsUnit*>(units->Find(unitType))) : nullptr;
}

} // namespace

CUnitTransformTable::CUnitTransformTable(const char* folder, IDBenvironment* env, const CGlobalData& holder)
    : m_holder(&holder) {
    CDBTable table = OpenGlobalDbTable(env, folder, kFileName, "");
    const CAttackTable* attacks = holder.GetAttacks();
    for (; !table.Eof(); table.Next()) {
        CNorvastID attack, unitType;
        DbReadId(attack, table, "ATTACK_ID");
        DbReadId(unitType, table, "TRANSF_ID");
        // Both ends are checked here, once, against the tables loaded before this one (the unit
        // types and the attacks; a table that is not there holds nothing): a row that names
        // nothing would otherwise reach the battle, which reads the unit type's soldier view.
        if (attack.IsEmpty() || !attacks || !attacks->Find(attack))
            ThrowGlobalLinkError(attack, attack, kFileName);
        // Being present in the units table is not enough: a type without a soldier view is
        // rejected too, because the size filter of GetTransformations needs that view.
        if (!SoldierOf(holder, unitType)) ThrowGlobalLinkError(attack, unitType, kFileName);
        Append(attack, unitType);
    }
}

// Makes no checks of its own. Tables built in code skip the tests of the loading constructor, and
// a repeated pair is stored twice.
void CUnitTransformTable::Append(const CNorvastID& attack, const CNorvastID& unitType) {
    refcount_ptr<CUnitTransformation> item(new CUnitTransformation(attack, unitType));
    m_items.push_back(item);
}

CNorvastID CUnitTransformTable::ResolveAttack(const CNorvastID& attack) const {
    if (attack.GetType() == kAttackType) return attack;
    const IUnitGenerator* generator = m_holder->GetUnitGenerator();
    if (!generator) return g_emptyNorvastId;
    // Swaps only the type code and keeps category, number and counter, which a generated attack is
    // taken to share with its generated unit. An attack DC with counter 12 becomes the unit UG
    // with counter 12, whose base type then supplies its second attack.
    CNorvastID generated = CNorvastID::FromParts(attack.GetCategory(), attack.GetNumber(), kGeneratedUnitType,
                                                 attack.GetCounter());
    const IUsSoldier* soldier = SoldierOf(*m_holder, generator->GetBaseTypeId(generated));
    if (!soldier) return g_emptyNorvastId;
    const IAttack* found = nullptr;
    switch (attack.GetType()) {
    case kGeneratedAttack:
        found = soldier->GetAttack();
        return found ? found->GetId() : g_emptyNorvastId;
    // The alternative is reached through the main attack, so a soldier without that attack yields
    // the empty identifier here as well.
    case kGeneratedAltAttack:
        found = soldier->GetAttack();
        return found ? found->GetAltAttackId() : g_emptyNorvastId;
    case kGeneratedAttack2:
        found = soldier->GetAttack2();
        return found ? found->GetId() : g_emptyNorvastId;
    case kGeneratedAltAttack2:
        found = soldier->GetAttack2();
        return found ? found->GetAltAttackId() : g_emptyNorvastId;
    default:
        return g_emptyNorvastId;
    }
}

void CUnitTransformTable::GetTransformations(const CNorvastID& attack, bool small,
                                             std::vector<CNorvastID>& out) const {
    CNorvastID resolved = ResolveAttack(attack);
    // Nothing is appended and `out` is not cleared, so whatever the caller had collected before
    // stays in it.
    if (resolved.IsEmpty()) return;
    for (const refcount_ptr<CUnitTransformation>& item : m_items) {
        // The scan goes on after a match, since one attack may own several rows.
        if (item->GetAttackId() != resolved) continue;
        // A unit type that is missing is skipped rather than read.
        const IUsSoldier* soldier = SoldierOf(*m_holder, item->GetUnitTypeId());
        if (soldier && soldier->IsSizeSmall() == small) out.push_back(item->GetUnitTypeId());
    }
}

std::unique_ptr<CUnitTransformTable> LoadUnitTransformations(const char* folder, IDBenvironment* env,
                                                             const CGlobalData& holder) {
    return std::make_unique<CUnitTransformTable>(folder, env, holder);
}
