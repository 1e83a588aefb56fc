/*
 * Loads the dynamic upgrades into a list in row order, finds them by identifier and checks their
 * identifier type. Construction accepts whatever identifier DbReadId delivers; the type is tested
 * later by Link, which needs the filled list and makes no use of the holder passed to it.
 */
#include "GlobalData/CDynUpgrade.h"

#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"
#include "KyDbf/CDBTable.h"

namespace {

constexpr int kDynUpgradeType = NorvastIdType("DU");

} // namespace

CDynUpgrade::CDynUpgrade(CDBTable& table) {
    DbReadId(m_data.id, table, "UPGRADE_ID");
    DbReadCurrency(m_data.enrollCost, table, "ENROLL_C");
    DbReadInt(m_data.hitPoints, table, "HIT_POINT");
    DbReadInt(m_data.armor, table, "ARMOR");
    DbReadInt(m_data.regen, table, "REGEN");
    DbReadCurrency(m_data.reviveCost, table, "REVIVE_C");
    DbReadCurrency(m_data.healCost, table, "HEAL_C");
    DbReadCurrency(m_data.trainingCost, table, "TRAINING_C");
    DbReadInt(m_data.xpKilled, table, "XP_KILLED");
    DbReadInt(m_data.xpNext, table, "XP_NEXT");
    DbReadInt(m_data.move, table, "MOVE");
    DbReadInt(m_data.negotiate, table, "NEGOTIATE");
    DbReadInt(m_data.initiative, table, "INITIATIVE");
    DbReadInt(m_data.power, table, "POWER");
    DbReadInt(m_data.damage, table, "DAMAGE");
    DbReadInt(m_data.heal, table, "HEAL");
}

CDynUpgradeTable::CDynUpgradeTable(const char* folder, IDBenvironment* env) {
    CDBTable table = OpenGlobalDbTable(env, folder, kFileName, "");
    // Append does not compare identifiers, so rows that repeat one are all kept and Find answers
    // the earliest.
    for (; !table.Eof(); table.Next())
        Append(std::make_unique<CDynUpgrade>(table));
}

const CDynUpgrade* CDynUpgradeTable::Find(const CNorvastID& id) const {
    // A linear scan; the pointer returned still belongs to the table and must not be deleted by
    // the caller.
    for (const refcount_ptr<CDynUpgrade>& item : m_items)
        if (item->GetId() == id) return item.get();
    return nullptr;
}

void CDynUpgradeTable::Link(const CGlobalData&) const {
    // An upgrade refers to no other table, so the only check is on its own identifier, which is
    // why the error names it twice.
    for (const refcount_ptr<CDynUpgrade>& item : m_items)
        if (item->GetId().GetType() != kDynUpgradeType)
            ThrowGlobalLinkError(item->GetId(), item->GetId(), kFileName);
}

void CDynUpgradeTable::Append(std::unique_ptr<CDynUpgrade> upgrade) {
    // Null is dropped here because Find and Link dereference every item without a test.
    if (!upgrade) return;
    refcount_ptr<CDynUpgrade> item(upgrade.release());
    m_items.push_back(item);
}

std::unique_ptr<CDynUpgradeTable> LoadDynUpgrades(const char* folder, IDBenvironment* env) {
    return std::make_unique<CDynUpgradeTable>(folder, env);
}
