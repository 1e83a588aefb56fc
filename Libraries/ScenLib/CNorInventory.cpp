/*
 * Keeps a holder's item identifiers in one ordered list and streams it as one record per item. The
 * list stores identifiers only: adding an item and checking validity ask the map whether an
 * identifier names an item, while a load checks only for duplicates. The stack's variant looks at
 * the equipment slots first and then leaves the removal to the base class.
 */
#include "ScenLib/CNorInventory.h"

#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

#include <algorithm>

namespace {

// Reading reserves room for the announced number of items up to this many; beyond it the list
// grows as records come, so that a count from a file or a peer allocates nothing by itself.
constexpr int32_t kInventoryReserveLimit = 64;

} // namespace

CNorInventory::~CNorInventory() = default;

bool CNorInventory::CanHold(const CNorvastID&, INorvastObjectMap*) {
    return true;
}

void CNorInventory::Stream(INorvastStreamEnv* env, const CNorvastID& holder) {
    CStreamKeys keys;
    keys.AddId("INV_ID", holder);
    StreamOpener opener(env, scenstream::kInventory, keys);
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    int32_t count = static_cast<int32_t>(m_items.size());
    // The count goes in as the current length for writing; on reading, the value it comes back
    // with drives the loop below.
    StreamListLength(env, kCountInventoryContent, holder, &count);
    if (s.IsWriting()) {
        for (CNorvastID& item : m_items) {
            s.BegRecord();
            s.StreamId("ITEM_ID", &item);
            s.EndRecord();
        }
        opener.Close();
        return;
    }
    KyVector<CNorvastID> items;
    // The clamp also keeps a negative count from turning into a huge size: -5 reserves 0 and the
    // loop then reads nothing, while 1000 reserves 64 and still reads 1000 records.
    items.reserve(static_cast<size_t>(std::clamp(count, 0, kInventoryReserveLimit)));
    for (int32_t i = 0; i < count; ++i) {
        CNorvastID item;
        s.BegRecord();
        s.StreamId("ITEM_ID", &item);
        s.EndRecord();
        if (std::find(items.begin(), items.end(), item) != items.end()) {
            char itemText[CNorvastID::kTextSize];
            char holderText[CNorvastID::kTextSize];
            ThrowScenarioFormatted("Inventory: Duplicate item '%s'. Inventory '%s'", item.ToString(itemText),
                                   holder.ToString(holderText));
        }
        items.push_back(item);
    }
    opener.Close();
    // The list is replaced only here, after the stream has closed, so an exception at any earlier
    // step loses nothing.
    m_items = std::move(items);
}

bool CNorInventory::IsValid(INorvastObjectMap* map) {
    // The leading :: is needed because the member GetItem, which takes an index, hides the
    // function that looks an item up in the map.
    for (const CNorvastID& item : m_items)
        if (!::GetItem(map, item)) return false;
    return true;
}

int32_t CNorInventory::GetItemCount() const {
    return static_cast<int32_t>(m_items.size());
}

const CNorvastID* CNorInventory::GetItem(int32_t index) const {
    if (index < 0 || index >= GetItemCount()) return nullptr;
    return &m_items[static_cast<size_t>(index)];
}

int32_t CNorInventory::FindItem(const CNorvastID& item) const {
    auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : static_cast<int32_t>(it - m_items.begin());
}

bool CNorInventory::AddItem(const CScenarioVisitor&, const CNorvastID& item, INorvastObjectMap* map) {
    // A null map is refused as well, since the look-up then yields null.
    if (!::GetItem(map, item) || FindItem(item) >= 0) return false;
    m_items.push_back(item);
    return true;
}

bool CNorInventory::RemoveItem(const CScenarioVisitor&, const CNorvastID& item, INorvastObjectMap*) {
    auto it = std::find(m_items.begin(), m_items.end(), item);
    if (it == m_items.end()) return false;
    m_items.erase(it);
    return true;
}

CNorInventoryStack::~CNorInventoryStack() = default;

bool CNorInventoryStack::RemoveItem(const CScenarioVisitor& visitor, const CNorvastID& item,
                                    INorvastObjectMap* map) {
    // Before SetStack there are no slots to compare, and removal works as in the base. An unlisted
    // item skips the slots and is refused by the base.
    if (m_equipment && FindItem(item) >= 0)
        for (int32_t slot = 0; slot < kEquipmentSlots; ++slot)
            if (m_equipment[slot] == item) return false;
    return CNorInventory::RemoveItem(visitor, item, map);
}
