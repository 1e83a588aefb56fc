#include "ScenLib/ItemVisitors.h"

#include "GlobalData/IItem.h"
#include "ScenLib/CNorInventory.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorTalismanCharges.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/ItemQueries.h"

namespace {

bool IsTalismanItem(const CNorItem& item) {
    const IItem* type = FindItemType(item.GetItemType());
    return type && type->GetCategory().IsResolved() && type->GetCategory() == LItemCategory::L_TALISMAN;
}

} // namespace

bool CVisitorDestroyItem::CanApply() {
    if (!GetItem(m_map, m_item)) return false;
    const CNorInventory* inventory = GetInventoryForChange(m_holder, m_map);
    return inventory && inventory->FindItem(m_item) >= 0;
}

bool CVisitorDestroyItem::Apply() {
    CNorInventory* inventory = GetInventoryForChange(m_holder, m_map);
    const CNorItem* item = GetItem(m_map, m_item);
    if (!inventory || !item) return false;
    if (IsTalismanItem(*item))
        if (CNorTalismanCharges* charges = GetTalismanChargesForChange(m_map)) charges->RemoveTalisman(*this, m_item);
    if (!inventory->RemoveItem(*this, m_item, m_map)) return false;
    return GetItemForChange(m_map, m_item) && m_map->EraseObject(m_item);
}

bool VisitorDestroyItem(const CNorvastID& holder, const CNorvastID& item, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorDestroyItem>(map, mode, holder, item);
}
