/*
 * Ties a scenario item to its global item type, which is the item's only data besides its
 * identifier. Setting the type and streaming it both go through FindItemType, so a type missing
 * from the global list is not taken over by either. The look-up functions at the end give other
 * code typed access to items of the map.
 */
#include "ScenLib/CNorItem.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/TItemTypeList.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

CNorItem::CNorItem(const CNorvastID& id) : INorScenarioObject(id) {}

CNorItem::~CNorItem() = default;

bool CNorItem::SetItemType(const CScenarioVisitor&, const CNorvastID& itemType) {
    if (!FindItemType(itemType)) return false;
    m_itemType = itemType;
    return true;
}

void CNorItem::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    StreamOpener opener(env, scenstream::kItem, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    s.BegRecord();
    // A copy is streamed, so a record with another identifier fails the comparison without having
    // changed the object's own.
    CNorvastID itemId = m_id;
    s.StreamId("ITEM_ID", &itemId);
    // The map keys the object by its identifier: a record of another one cannot be this object.
    if (itemId != m_id) {
        char text[CNorvastID::kTextSize];
        ThrowInvalidValue("ITEM_ID", itemId.ToString(text));
    }
    CNorvastID itemType = m_itemType;
    s.StreamId("ITEM_TYPE", &itemType);
    // The type is checked before it reaches the member. Only a schema recording may pass with an
    // unknown type, because there the fields matter and not their values.
    if (!FindItemType(itemType) && !IsRecordingSchema(s)) {
        char typeText[CNorvastID::kTextSize];
        char idText[CNorvastID::kTextSize];
        ThrowScenarioFormatted("NorItem: Invalid type '%s'. Item '%s'", itemType.ToString(typeText),
                               m_id.ToString(idText));
    }
    m_itemType = itemType;
    s.EndRecord();
    opener.Close();
}

const IItem* FindItemType(const CNorvastID& itemType) {
    const CGlobalData* globals = GlobalDataGet();
    const TItemTypeList* types = globals ? globals->GetItemTypes() : nullptr;
    return types ? types->Find(itemType) : nullptr;
}

CNorItem* GetItem(const INorvastObjectMap* map, const CNorvastID& item) {
    return map ? ScenarioObjectCast<CNorItem>(map->FindObject(item)) : nullptr;
}

CNorItem* GetItemForChange(INorvastObjectMap* map, const CNorvastID& item) {
    // This look-up has already confirmed presence and class, which is what permits the unchecked
    // cast below.
    if (!GetItem(map, item)) return nullptr;
    return static_cast<CNorItem*>(map->FindObjectForChange(item));
}
