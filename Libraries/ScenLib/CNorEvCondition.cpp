/*
 * Creates, streams and checks the conditions of a scenario event. StreamEvConditionRecord handles
 * the category, gets a matching object from the factory table when reading, and then hands the
 * same stream to that object's StreamFields. The validity checks go through the small helpers
 * below, so a location, city, stack or item type is judged alike in whichever condition it stands.
 * Streaming does not call those checks: a condition that was read may still name objects the
 * scenario lacks until IsValid is asked.
 */
#include "ScenLib/CNorEvCondition.h"

#include "GlobalData/IItem.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackTemplate.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ItemQueries.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamLookup.h"

namespace {

// Used for the stream calls and for the error texts, so a message names the very field that was
// streamed.
constexpr const char kCondCategoryField[] = "CATEGORY";

// Several condition classes have a GetLocation() of their own, which hides the free lookup
// function inside their methods; they reach it through this helper.
bool CondNamesLocation(const INorvastObjectMap* map, const CNorvastID& id) {
    return GetLocation(map, id) != nullptr;
}

bool CondNamesFortification(const INorvastObjectMap* map, const CNorvastID& id) {
    return GetFortification(map, id) != nullptr;
}

// A stack id (type KC) needs the stack; any other id a stack template, which an effect may make a
// stack of later.
bool CondNamesStackOrTemplate(const INorvastObjectMap* map, const CNorvastID& id) {
    // The id's type picks the one lookup that is made: a stack id whose stack is not found fails
    // here and is not tried as a template.
    if (id.GetType() == kIdTypeStack) return GetStack(map, id) != nullptr;
    return GetStackTemplate(map, id) != nullptr;
}

// Some scenario item is of the type, a merchant sells it, a ruin gives it or an event's effect gives it.
bool CondItemTypeOccurs(const INorvastObjectMap* map, const CNorvastID& itemType) {
    return CountItemsOfType(map, itemType, ItemTypeSources{}) > 0;
}

// The type is known to the global item types, is a special item and occurs in the scenario.
bool CondSpecialItemOccurs(const INorvastObjectMap* map, const CNorvastID& itemType) {
    // The tests run from the type to the scenario: an unknown type, or one whose category has no
    // loaded value, fails before the category is compared or the scenario is searched.
    const IItem* type = FindItemType(itemType);
    if (!type || !type->GetCategory().IsResolved()) return false;
    if (!(type->GetCategory() == LItemCategory::L_SPECIAL)) return false;
    return CondItemTypeOccurs(map, itemType);
}

// Refers to the category constant instead of copying it, because the constant gets its value when
// the global data is loaded; a copy made with the table could miss that value.
struct CondFactoryRow {
    const LEventCondCategory& category;
    std::unique_ptr<CNorEvCondition> (*make)();
};

// A lambda without captures converts to the row's plain function pointer. X(L_FREQUENCY,
// CNorCondFrequency) becomes a row whose make() returns a new CNorCondFrequency.
#define SCENLIB_COND_FACTORY_ROW(category, cls)                                                              \
    {LEventCondCategory::category, [] { return std::unique_ptr<CNorEvCondition>(new cls()); }},
const CondFactoryRow kCondFactory[] = {SCENLIB_EV_CONDITIONS(SCENLIB_COND_FACTORY_ROW)};
#undef SCENLIB_COND_FACTORY_ROW

} // namespace

CNorEvCondition::~CNorEvCondition() = default;

std::unique_ptr<CNorEvCondition> CreateEvCondition(const LEventCondCategory& category) {
    if (!category.IsResolved()) return nullptr;
    // The row's constant must be resolved too, so no class is found through a constant that has
    // not received its value yet.
    for (const CondFactoryRow& row : kCondFactory)
        if (row.category.IsResolved() && row.category == category) return row.make();
    return nullptr;
}

void StreamEvConditionRecord(INorvastStream& stream, std::unique_ptr<CNorEvCondition>& condition) {
    if (stream.IsWriting()) {
        // Without a condition there is no category value to report, so the message carries -1.
        if (!condition) ThrowScenarioFormatted("StreamLookup: Invalid lookup %s: %d", kCondCategoryField, -1);
        // GetCategory returns a const reference to the shared constant; the stream call works on a
        // local copy.
        LEventCondCategory category = condition->GetCategory();
        StreamLookup(stream, kCondCategoryField, category, LoadedEnumTable<LEventCondCategory>());
        condition->Stream(stream);
        return;
    }
    LEventCondCategory category;
    StreamLookup(stream, kCondCategoryField, category, LoadedEnumTable<LEventCondCategory>());
    std::unique_ptr<CNorEvCondition> read = CreateEvCondition(category);
    // A row of the table that no kind serves: the value cannot be read into a condition.
    if (!read)
        ThrowScenarioFormatted("StreamLookup: Invalid lookup %s: %d", kCondCategoryField,
                               category.GetValue());
    // The fields go into the local object, so an exception here destroys that object and never
    // reaches the caller's pointer.
    read->Stream(stream);
    condition = std::move(read);
}

void CNorCondFrequency::StreamFields(INorvastStream& stream) {
    stream.StreamInt("FREQUENCY", &m_frequency);
}

bool CNorCondLocation::IsValid(const INorvastObjectMap* map) const {
    return CondNamesLocation(map, m_location);
}

void CNorCondLocation::StreamFields(INorvastStream& stream) {
    stream.StreamId("ID_LOC", &m_location);
}

bool CNorCondCityBase::IsValid(const INorvastObjectMap* map) const {
    return CondNamesFortification(map, m_city);
}

void CNorCondCityBase::StreamFields(INorvastStream& stream) {
    stream.StreamId("ID_CITY", &m_city);
}

// Serves the stack-exists condition as well: even one that asks for the stack to be absent must
// name a known stack or template.
bool CNorCondStackBase::IsValid(const INorvastObjectMap* map) const {
    return CondNamesStackOrTemplate(map, m_stack);
}

void CNorCondStackBase::StreamFields(INorvastStream& stream) {
    stream.StreamId("ID_STACK", &m_stack);
}

void CNorCondStackExists::StreamFields(INorvastStream& stream) {
    // The qualified call puts ID_STACK ahead of MISC_INT; an unqualified one would call this
    // override again without end.
    CNorCondStackBase::StreamFields(stream);
    stream.StreamInt("MISC_INT", &m_misc);
}

bool CNorCondOwnItem::IsValid(const INorvastObjectMap* map) const {
    return CondSpecialItemOccurs(map, m_itemType);
}

void CNorCondOwnItem::StreamFields(INorvastStream& stream) {
    stream.StreamId("TYPE_ITEM", &m_itemType);
}

// Inserts the two ids that Refers compares. A new id field has to be added to both methods, or
// they disagree about what the condition names.
void CNorCondLeaderOwnItem::CollectIds(KySet<CNorvastID>& ids) const {
    ids.insert(m_stack);
    ids.insert(m_itemType);
}

bool CNorCondLeaderOwnItem::IsValid(const INorvastObjectMap* map) const {
    return CondSpecialItemOccurs(map, m_itemType) && CondNamesStackOrTemplate(map, m_stack);
}

void CNorCondLeaderOwnItem::StreamFields(INorvastStream& stream) {
    stream.StreamId("TYPE_ITEM", &m_itemType);
    stream.StreamId("ID_STACK", &m_stack);
}

void CNorCondPlayersBase::CollectIds(KySet<CNorvastID>& ids) const {
    ids.insert(m_player1);
    ids.insert(m_player2);
}

bool CNorCondPlayersBase::IsValid(const INorvastObjectMap* map) const {
    return GetPlayer(map, m_player1) && GetPlayer(map, m_player2);
}

void CNorCondPlayersBase::StreamFields(INorvastStream& stream) {
    stream.StreamId("ID_PLAYER1", &m_player1);
    stream.StreamId("ID_PLAYER2", &m_player2);
}

void CNorCondDiplomacy::StreamFields(INorvastStream& stream) {
    // The two player ids come first and the level last; the alliance condition uses the base's
    // fields alone.
    CNorCondPlayersBase::StreamFields(stream);
    StreamPercent(stream, "DIPLOMACY", &m_diplomacy);
}

bool CNorCondLootRuin::IsValid(const INorvastObjectMap* map) const {
    // The leading :: is needed because the class's own GetRuin(), which takes no arguments, hides
    // the free function.
    return ::GetRuin(map, m_ruin) != nullptr;
}

void CNorCondLootRuin::StreamFields(INorvastStream& stream) {
    stream.StreamId("ID_RUIN", &m_ruin);
}

void CNorCondTerraform::StreamFields(INorvastStream& stream) {
    StreamPercent(stream, "PCT_LAND", &m_land);
}

bool CNorCondVisitSite::IsValid(const INorvastObjectMap* map) const {
    // The map is tested before it is used and the id's type before the search. The cast then turns
    // down an object of another class, and a null result of the search stays null.
    return map && m_site.GetType() == kIdTypeSite &&
           dynamic_cast<const CNorSite*>(map->FindObject(m_site)) != nullptr;
}

void CNorCondVisitSite::StreamFields(INorvastStream& stream) {
    stream.StreamId("ID_SITE", &m_site);
}

void CNorCondLeaderToZone::CollectIds(KySet<CNorvastID>& ids) const {
    ids.insert(m_stack);
    ids.insert(m_location);
}

// Both halves are required: a known location does not make up for a missing stack or template.
bool CNorCondLeaderToZone::IsValid(const INorvastObjectMap* map) const {
    return CondNamesLocation(map, m_location) && CondNamesStackOrTemplate(map, m_stack);
}

void CNorCondLeaderToZone::StreamFields(INorvastStream& stream) {
    stream.StreamId("ID_STACK", &m_stack);
    stream.StreamId("ID_LOC", &m_location);
}

void CNorCondLeaderToCity::CollectIds(KySet<CNorvastID>& ids) const {
    ids.insert(m_stack);
    ids.insert(m_city);
}

bool CNorCondLeaderToCity::IsValid(const INorvastObjectMap* map) const {
    return CondNamesFortification(map, m_city) && CondNamesStackOrTemplate(map, m_stack);
}

void CNorCondLeaderToCity::StreamFields(INorvastStream& stream) {
    stream.StreamId("ID_STACK", &m_stack);
    stream.StreamId("ID_CITY", &m_city);
}

void CNorCondItemToLocation::CollectIds(KySet<CNorvastID>& ids) const {
    ids.insert(m_itemType);
    ids.insert(m_location);
}

// The item type must be special and occur somewhere in the scenario; whether such an item can get
// to the location is not examined.
bool CNorCondItemToLocation::IsValid(const INorvastObjectMap* map) const {
    return CondSpecialItemOccurs(map, m_itemType) && CondNamesLocation(map, m_location);
}

void CNorCondItemToLocation::StreamFields(INorvastStream& stream) {
    stream.StreamId("TYPE_ITEM", &m_itemType);
    stream.StreamId("ID_LOC", &m_location);
}
