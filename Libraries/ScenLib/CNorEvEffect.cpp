/*
 * Creates, streams and checks the effects of a scenario event. StreamEvEffectRecord handles the
 * category, gets a new object from the factory table when reading, and calls Stream, which takes
 * the effect's number before the fields of its kind. Each StreamFields serves both directions, so
 * fields a record may lack are asked for with HasField first. Refers tells whether an effect names
 * an id and IsValid whether its targets are acceptable; streaming calls neither. The unfog effect
 * also opens a second stream for its list of players.
 */
#include "ScenLib/CNorEvEffect.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/TItemTypeList.h"
#include "ScenLib/CNorLandmark.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackTemplate.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/CStreamKeys.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/IEventEffects.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamLookup.h"
#include "ScenLib/StreamOpener.h"

#include <strings.h>

namespace {

// Both lookups are open to any id, whatever its type: a stack that is found settles the answer,
// otherwise a template will do.
bool EvEffectNamesStackOrTemplate(const INorvastObjectMap* map, const CNorvastID& id) {
    return GetStack(map, id) || GetStackTemplate(map, id);
}

bool EvEffectNamesLocation(const INorvastObjectMap* map, const CNorvastID& id) {
    return GetLocation(map, id) != nullptr;
}

bool EvEffectNamesPlayer(const INorvastObjectMap* map, const CNorvastID& id) {
    return GetPlayer(map, id) != nullptr;
}

// Asks the global item types and not the scenario, so the answer depends on the global data being
// loaded: without it, or without its item list, every type counts as unknown. An empty id fails
// before the list is searched.
bool EvEffectKnowsItemType(const CNorvastID& type) {
    const CGlobalData* globals = GlobalDataGet();
    const TItemTypeList* types = globals ? globals->GetItemTypes() : nullptr;
    return !type.IsEmpty() && types && types->Find(type);
}

// Without the field the value stays untouched, so a newly made effect keeps its initial setting.
void StreamOptionalBool(INorvastStream& s, const char* name, bool* value) {
    if (s.HasField(name)) s.StreamBool(name, value);
}

// The reference ties a row to the constant itself, so a value the constant receives after the
// table was built is still seen by the search. The event id is a parameter of make because an
// effect is bound to its event when it is constructed.
struct EffectFactoryRow {
    const LEventEffectCategory& category;
    std::unique_ptr<CNorEvEffect> (*make)(const CNorvastID& eventId);
};

// The lambda captures nothing and so fits the plain function pointer; the event id is passed on to
// the constructor of the class.
#define SCENLIB_EFFECT_FACTORY_ROW(category, cls)                                                            \
    {LEventEffectCategory::category,                                                                         \
     [](const CNorvastID& eventId) { return std::unique_ptr<CNorEvEffect>(new cls(eventId)); }},
const EffectFactoryRow kEffectFactory[] = {SCENLIB_EV_EFFECTS(SCENLIB_EFFECT_FACTORY_ROW)};
#undef SCENLIB_EFFECT_FACTORY_ROW

} // namespace

// The event id stays with the effect for life of the object: the unfog effect, for example, writes
// it into every row of its player list.
CNorEvEffect::CNorEvEffect(const CNorvastID& eventId, const LEventEffectCategory& category)
    : m_eventId(eventId), m_category(category) {}

CNorEvEffect::~CNorEvEffect() = default;

void CNorEvEffect::Stream(INorvastStreamEnv* env, INorvastStream& stream) {
    // The number has to come before the kind's fields, because the popup effect takes its text
    // index from GetNumber() in StreamFields; in the other order a popup being read would use the
    // number it had before.
    stream.StreamInt("NUM", &m_number);
    StreamFields(env, stream);
}

std::unique_ptr<CNorEvEffect> CreateEvEffect(const LEventEffectCategory& category,
                                             const CNorvastID& eventId) {
    // Null is the answer for a category without a value as well as for one that no row serves;
    // StreamEvEffectRecord turns it into an exception.
    if (!category.IsResolved()) return nullptr;
    // An unresolved constant is passed over, so it can never be taken for the category that is
    // sought.
    for (const EffectFactoryRow& row : kEffectFactory)
        if (row.category.IsResolved() && row.category == category) return row.make(eventId);
    return nullptr;
}

void StreamEvEffectRecord(INorvastStreamEnv* env, INorvastStream& stream, const CNorvastID& eventId,
                          std::unique_ptr<CNorEvEffect>& effect) {
    if (stream.IsWriting()) {
        // Tested before the category is fetched, since that already needs the object.
        if (!effect) ThrowScenarioError("StreamEvEffect: param");
        // A local copy is streamed, so the effect's own category is not handed to the lookup.
        LEventEffectCategory category = effect->GetCategory();
        StreamLookup(stream, "CATEGORY", category, LoadedEnumTable<LEventEffectCategory>());
    } else {
        LEventEffectCategory category;
        StreamLookup(stream, "CATEGORY", category, LoadedEnumTable<LEventEffectCategory>());
        // A constant of the enumeration that no kind serves cannot be read into an effect.
        std::unique_ptr<CNorEvEffect> made = CreateEvEffect(category, eventId);
        // Reached with a category that the loaded table knows but the factory does not; the
        // message carries its value.
        if (!made)
            ThrowScenarioFormatted("StreamLookup: Invalid lookup %s: %d", "CATEGORY", category.GetValue());
        // The caller gets the effect only once all of its record was read.
        made->Stream(env, stream);
        effect = std::move(made);
        return;
    }
    // Only writing arrives here, as the reading branch has returned; the effect was tested for
    // null above.
    effect->Stream(env, stream);
}

// The category alone decides, whatever the texts or other fields of the effect hold.
bool IsEvEffectInMessages(const CNorEvEffect& effect) {
    return effect.GetCategory() == LEventEffectCategory::L_WIN ||
           effect.GetCategory() == LEventEffectCategory::L_POPUP;
}

// Null means that the mode has no code; callers must test for it before they use the result as a
// string.
const char* FormatPopupShow(int32_t mode) {
    switch (mode) {
    case kPopupShowTriggering:
        return "TRI";
    case kPopupShowAll:
        return "ALL";
    case kPopupShowAffected:
        return "AFF";
    default:
        return nullptr;
    }
}

// Tries the modes from kPopupShowTriggering up to, but not including, kPopupShowUnknown, using
// FormatPopupShow as the single list of codes. Letter case does not count: "aff" differs from
// "TRI" and "ALL" and matches "AFF", which gives kPopupShowAffected. A mode added inside this
// range needs a code there, because strcasecmp must not be given a null pointer. Null or unmatched
// text gives kPopupShowUnknown.
int32_t ParsePopupShow(const char* text) {
    for (int32_t mode = kPopupShowTriggering; mode < kPopupShowUnknown; ++mode)
        if (text && strcasecmp(text, FormatPopupShow(mode)) == 0) return mode;
    return kPopupShowUnknown;
}

// Win.
CNorEffectWin::CNorEffectWin(const CNorvastID& eventId)
    : CNorEvEffect(eventId, LEventEffectCategory::L_WIN) {}

bool CNorEffectWin::Refers(const CNorvastID& id) const {
    return player == id;
}

bool CNorEffectWin::IsValid(const INorvastObjectMap* map) const {
    // An effect that does not win the scenario passes without a map or a player. A win needs a
    // player id that the map can find; the class of the object found is not tested.
    return !winScenario || (map && !player.IsEmpty() && map->FindObject(player));
}

void CNorEffectWin::StreamFields(INorvastStreamEnv*, INorvastStream& s) {
    s.StreamBool("WIN_SCEN", &winScenario);
    // A record without the field is read as a win for nobody. The reset matters when the object
    // already held a player, who would otherwise survive the read. With WIN_SCEN true and no
    // ID_PLAYER1, winScenario therefore ends as false, and IsValid accepts the effect without a
    // search.
    if (s.HasField("ID_PLAYER1"))
        s.StreamId("ID_PLAYER1", &player);
    else if (s.IsReading())
        player = CNorvastID();
    // A win for nobody ends the scenario for everyone.
    if (player.IsEmpty()) winScenario = false;
}

// Create stack.
CNorEffectCreateStack::CNorEffectCreateStack(const CNorvastID& eventId)
    : CNorEvEffect(eventId, LEventEffectCategory::L_CREATE_STACK) {}

bool CNorEffectCreateStack::Refers(const CNorvastID& id) const {
    return stackTemplate == id || location == id;
}

bool CNorEffectCreateStack::IsValid(const INorvastObjectMap* map) const {
    // This effect makes the stack, so the id must be that of a template; an existing stack does
    // not serve, as it would for the effects that act on stacks.
    return GetStackTemplate(map, stackTemplate) && EvEffectNamesLocation(map, location);
}

void CNorEffectCreateStack::StreamFields(INorvastStreamEnv*, INorvastStream& s) {
    s.StreamId("ID_STKTEMP", &stackTemplate);
    s.StreamId("ID_LOC", &location);
}

// Cast spell.
CNorEffectCastSpell::CNorEffectCastSpell(const CNorvastID& eventId)
    : CNorEvEffect(eventId, LEventEffectCategory::L_CAST_SPELL) {}

bool CNorEffectCastSpell::Refers(const CNorvastID& id) const {
    return spell == id || player == id;
}

// Neither the spell nor the player is looked up, so the result does not depend on the map.
bool CNorEffectCastSpell::IsValid(const INorvastObjectMap*) const {
    return true;
}

void CNorEffectCastSpell::StreamFields(INorvastStreamEnv*, INorvastStream& s) {
    s.StreamId("TYPE_SPELL", &spell);
    // Unlike the win effect, a missing field does not clear the player: the value held before is
    // kept.
    if (s.HasField("ID_PLAYER1")) s.StreamId("ID_PLAYER1", &player);
}

// Cast spell on the map.
CNorEffectCastSpellMap::CNorEffectCastSpellMap(const CNorvastID& eventId)
    : CNorEvEffect(eventId, LEventEffectCategory::L_CAST_SPELL_MAP) {}

bool CNorEffectCastSpellMap::Refers(const CNorvastID& id) const {
    return spell == id || location == id || player == id;
}

bool CNorEffectCastSpellMap::IsValid(const INorvastObjectMap* map) const {
    // The location decides alone; the spell and the player are not looked up.
    return EvEffectNamesLocation(map, location);
}

void CNorEffectCastSpellMap::StreamFields(INorvastStreamEnv*, INorvastStream& s) {
    s.StreamId("TYPE_SPELL", &spell);
    s.StreamId("ID_LOC", &location);
    if (s.HasField("ID_PLAYER1")) s.StreamId("ID_PLAYER1", &player);
}

// Change owner.
CNorEffectChangeOwner::CNorEffectChangeOwner(const CNorvastID& eventId)
    : CNorEvEffect(eventId, LEventEffectCategory::L_CHANGE_OWNER) {}

bool CNorEffectChangeOwner::Refers(const CNorvastID& id) const {
    return stack == id || player == id;
}

bool CNorEffectChangeOwner::IsValid(const INorvastObjectMap* map) const {
    if (!EvEffectNamesStackOrTemplate(map, stack)) return false;
    // An empty id is accepted as it stands. Any other must belong to a CNorSubRace, although the
    // stream field is named ID_PLAYER1; the id of an object of another class fails the cast.
    return player.IsEmpty() || ScenarioObjectCast<CNorSubRace>(map->FindObject(player)) != nullptr;
}

void CNorEffectChangeOwner::StreamFields(INorvastStreamEnv*, INorvastStream& s) {
    s.StreamId("ID_STACK", &stack);
    s.StreamId("ID_PLAYER1", &player);
    // Both flags may be absent from a record and then keep their values.
    StreamOptionalBool(s, "FIRST_ONLY", &firstOnly);
    StreamOptionalBool(s, "PLAY_ANIM", &playAnimation);
}

// Change order.
CNorEffectChangeOrder::CNorEffectChangeOrder(const CNorvastID& eventId)
    : CNorEvEffect(eventId, LEventEffectCategory::L_CHANGE_ORDER) {}

bool CNorEffectChangeOrder::Refers(const CNorvastID& id) const {
    return stack == id || orderTarget == id;
}

bool CNorEffectChangeOrder::IsValid(const INorvastObjectMap* map) const {
    if (!EvEffectNamesStackOrTemplate(map, stack)) return false;
    // The target may be left empty; otherwise any object on the map will do. It is not matched
    // against the kind of order.
    return orderTarget.IsEmpty() || map->FindObject(orderTarget) != nullptr;
}

void CNorEffectChangeOrder::StreamFields(INorvastStreamEnv*, INorvastStream& s) {
    s.StreamId("ID_STACK", &stack);
    s.StreamId("ORDER_TARG", &orderTarget);
    StreamOptionalBool(s, "FIRST_ONLY", &firstOnly);
    // The order goes through its loaded table, in the same way as the category of the effect.
    StreamLookup(s, "ORDER", order, LoadedEnumTable<LOrderCategory>());
}

// Move beside.
CNorEffectMoveBeside::CNorEffectMoveBeside(const CNorvastID& eventId)
    : CNorEvEffect(eventId, LEventEffectCategory::L_MOVE_BESIDE) {}

bool CNorEffectMoveBeside::Refers(const CNorvastID& id) const {
    return stack == id;
}

bool CNorEffectMoveBeside::IsValid(const INorvastObjectMap* map) const {
    return EvEffectNamesStackOrTemplate(map, stack);
}

void CNorEffectMoveBeside::StreamFields(INorvastStreamEnv*, INorvastStream& s) {
    s.StreamId("ID_STACK", &stack);
}

// Battle.
CNorEffectBattle::CNorEffectBattle(const CNorvastID& eventId)
    : CNorEvEffect(eventId, LEventEffectCategory::L_BATTLE) {}

bool CNorEffectBattle::Refers(const CNorvastID& id) const {
    return stack == id;
}

bool CNorEffectBattle::IsValid(const INorvastObjectMap* map) const {
    return EvEffectNamesStackOrTemplate(map, stack);
}

void CNorEffectBattle::StreamFields(INorvastStreamEnv*, INorvastStream& s) {
    s.StreamId("ID_STACK", &stack);
    StreamOptionalBool(s, "FIRST_ONLY", &firstOnly);
}

// Enable event.
CNorEffectEnableEvent::CNorEffectEnableEvent(const CNorvastID& eventId)
    : CNorEvEffect(eventId, LEventEffectCategory::L_ENABLE_EVENT) {}

bool CNorEffectEnableEvent::Refers(const CNorvastID& id) const {
    // Compares the event to be switched, not the event that owns the effect.
    return event == id;
}

bool CNorEffectEnableEvent::IsValid(const INorvastObjectMap* map) const {
    // The target has to be found on the map, but it is not compared with the owner, so an event
    // may name itself.
    return FindEventEffects(map, event) != nullptr;
}

void CNorEffectEnableEvent::StreamFields(INorvastStreamEnv*, INorvastStream& s) {
    s.StreamId("ID_EVENT", &event);
    // One kind of effect covers both directions of the switch; this flag tells them apart.
    s.StreamBool("ENABLE", &enable);
}

// Give spell.
CNorEffectGiveSpell::CNorEffectGiveSpell(const CNorvastID& eventId)
    : CNorEvEffect(eventId, LEventEffectCategory::L_GIVE_SPELL) {}

bool CNorEffectGiveSpell::Refers(const CNorvastID& id) const {
    return spell == id;
}

// The spell is not looked up, neither on the map nor in the global data.
bool CNorEffectGiveSpell::IsValid(const INorvastObjectMap*) const {
    return true;
}

void CNorEffectGiveSpell::StreamFields(INorvastStreamEnv*, INorvastStream& s) {
    s.StreamId("TYPE_SPELL", &spell);
}

// Give item.
CNorEffectGiveItem::CNorEffectGiveItem(const CNorvastID& eventId)
    : CNorEvEffect(eventId, LEventEffectCategory::L_GIVE_ITEM) {}

// The item type is not reported, so a search for the users of a type by Refers passes over this
// effect; the item conditions do report theirs.
bool CNorEffectGiveItem::Refers(const CNorvastID&) const {
    return false;
}

bool CNorEffectGiveItem::IsValid(const INorvastObjectMap*) const {
    // Being known to the global data is enough. The type need not be special or occur in the
    // scenario, as the item conditions demand.
    return EvEffectKnowsItemType(itemType);
}

void CNorEffectGiveItem::StreamFields(INorvastStreamEnv*, INorvastStream& s) {
    // An absent GIVETO leaves the recipient setting as it was.
    if (s.HasField("GIVETO")) s.StreamInt("GIVETO", &giveTo);
    s.StreamId("TYPE_ITEM", &itemType);
}

// Move a stack.
CNorEffectMove::CNorEffectMove(const CNorvastID& eventId)
    : CNorEvEffect(eventId, LEventEffectCategory::L_MOVE_STACK) {}

bool CNorEffectMove::Refers(const CNorvastID& id) const {
    return stack == id || location == id;
}

bool CNorEffectMove::IsValid(const INorvastObjectMap* map) const {
    // Stack and location are both required; a template passes in place of the stack.
    return EvEffectNamesStackOrTemplate(map, stack) && EvEffectNamesLocation(map, location);
}

void CNorEffectMove::StreamFields(INorvastStreamEnv*, INorvastStream& s) {
    // The field is named like the template field of the create-stack effect, but the id may be
    // that of a stack or of a template, as IsValid shows.
    s.StreamId("ID_STKTEMP", &stack);
    s.StreamId("ID_LOC", &location);
}

// Ally.
CNorEffectAlly::CNorEffectAlly(const CNorvastID& eventId)
    : CNorEvEffect(eventId, LEventEffectCategory::L_ALLY) {}

bool CNorEffectAlly::Refers(const CNorvastID& id) const {
    return player1 == id || player2 == id;
}

bool CNorEffectAlly::IsValid(const INorvastObjectMap* map) const {
    // Both ids must be those of players; an empty one is not let through on its own account, as it
    // is in the change-owner effect.
    return EvEffectNamesPlayer(map, player1) && EvEffectNamesPlayer(map, player2);
}

void CNorEffectAlly::StreamFields(INorvastStreamEnv*, INorvastStream& s) {
    s.StreamId("ID_PLAYER1", &player1);
    s.StreamId("ID_PLAYER2", &player2);
}

// Diplomacy.
CNorEffectDiplomacy::CNorEffectDiplomacy(const CNorvastID& eventId)
    : CNorEvEffect(eventId, LEventEffectCategory::L_DIPLOMACY) {}

bool CNorEffectDiplomacy::Refers(const CNorvastID& id) const {
    return player1 == id || player2 == id;
}

bool CNorEffectDiplomacy::IsValid(const INorvastObjectMap* map) const {
    return EvEffectNamesPlayer(map, player1) && EvEffectNamesPlayer(map, player2);
}

void CNorEffectDiplomacy::StreamFields(INorvastStreamEnv*, INorvastStream& s) {
    s.StreamId("ID_PLAYER1", &player1);
    s.StreamId("ID_PLAYER2", &player2);
    // The level follows the two ids and uses the same percentage helper as the diplomacy
    // condition.
    StreamPercent(s, "DIPLOMACY", &diplomacy);
}

// Unfog.
CNorEffectUnfog::CNorEffectUnfog(const CNorvastID& eventId)
    : CNorEvEffect(eventId, LEventEffectCategory::L_UNFOG) {}

bool CNorEffectUnfog::Refers(const CNorvastID& id) const {
    return location == id;
}

bool CNorEffectUnfog::IsValid(const INorvastObjectMap* map) const {
    if (!EvEffectNamesLocation(map, location)) return false;
    // One unknown player makes the whole effect invalid, while an empty list passes with the
    // location alone.
    for (const CNorvastID& player : players)
        if (!EvEffectNamesPlayer(map, player)) return false;
    return true;
}

// The location stays in the effect's own record, while the players go to the stream kEventUnfog as
// rows of EVENT_ID and PLAYER. The length is streamed ahead of the rows, since reading has no
// other sign of where the list ends. For three players a count of 3 is written, followed by three
// records that all carry this event's id.
void CNorEffectUnfog::StreamFields(INorvastStreamEnv* env, INorvastStream& s) {
    s.StreamId("ID_LOC", &location);
    // The keys are left empty; the event's id goes into the length call and the rows instead.
    StreamOpener opener(env, scenstream::kEventUnfog, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& list = *opener;
    int32_t count = static_cast<int32_t>(players.size());
    // Writing passes in the size of the set; reading gets back the number of rows that the loop
    // below must take.
    StreamListLength(env, kCountEffectUnfog, m_eventId, &count);
    if (list.IsWriting()) {
        // The loop works on copies because StreamId takes a pointer through which it can also
        // store a value, and the members of the set must not be changed in place.
        for (CNorvastID player : players) {
            CNorvastID event = m_eventId;
            list.BegRecord();
            list.StreamId("EVENT_ID", &event);
            list.StreamId("PLAYER", &player);
            list.EndRecord();
        }
    } else {
        // Reading replaces the list, so players from before do not mix with those of the stream.
        players.clear();
        for (int32_t i = 0; i < count; ++i) {
            CNorvastID event;
            CNorvastID player;
            list.BegRecord();
            // Read to keep step with the fields that were written; the value is then dropped, as
            // the effect has had its event id since construction.
            list.StreamId("EVENT_ID", &event);
            list.StreamId("PLAYER", &player);
            list.EndRecord();
            players.insert(player);
        }
    }
    opener.Close();
}

// Remove a mountain.
CNorEffectMountain::CNorEffectMountain(const CNorvastID& eventId)
    : CNorEvEffect(eventId, LEventEffectCategory::L_REMOVE_MOUNTAIN) {}

bool CNorEffectMountain::Refers(const CNorvastID& id) const {
    return location == id;
}

bool CNorEffectMountain::IsValid(const INorvastObjectMap* map) const {
    // The mountain is given by a location and not by an id of its own, so the check ends there;
    // whether a mountain stands at that place is not examined.
    return EvEffectNamesLocation(map, location);
}

void CNorEffectMountain::StreamFields(INorvastStreamEnv*, INorvastStream& s) {
    s.StreamId("ID_LOC", &location);
}

// Remove a landmark.
CNorEffectRmvLMark::CNorEffectRmvLMark(const CNorvastID& eventId)
    : CNorEvEffect(eventId, LEventEffectCategory::L_REMOVE_LMARK) {}

bool CNorEffectRmvLMark::Refers(const CNorvastID& id) const {
    return landmark == id;
}

bool CNorEffectRmvLMark::IsValid(const INorvastObjectMap* map) const {
    // The id must be that of a landmark still on the map.
    return GetLandmark(map, landmark) != nullptr;
}

void CNorEffectRmvLMark::StreamFields(INorvastStreamEnv*, INorvastStream& s) {
    s.StreamId("ID_LMARK", &landmark);
}

// Change the objective.
CNorEffectObjective::CNorEffectObjective(const CNorvastID& eventId)
    : CNorEvEffect(eventId, LEventEffectCategory::L_CHANGE_OBJECTIVE), m_text(eventId) {}

// The effect carries a text and no id besides that of its owner, so there is nothing to compare.
bool CNorEffectObjective::Refers(const CNorvastID&) const {
    return false;
}

bool CNorEffectObjective::IsValid(const INorvastObjectMap*) const {
    return true;
}

void CNorEffectObjective::StreamFields(INorvastStreamEnv*, INorvastStream& s) {
    // The text object was given the event's id in the constructor; no index is set here, in
    // contrast to the popup.
    s.StreamText("OBJECT_TXT", &m_text);
}

// Popup.
CNorEffectPopup::CNorEffectPopup(const CNorvastID& eventId)
    : CNorEvEffect(eventId, LEventEffectCategory::L_POPUP), m_text(eventId) {}

bool CNorEffectPopup::Refers(const CNorvastID&) const {
    return false;
}

// Texts, file names and the show mode are not examined here, so even kPopupShowUnknown passes.
bool CNorEffectPopup::IsValid(const INorvastObjectMap*) const {
    return true;
}

void CNorEffectPopup::StreamFields(INorvastStreamEnv*, INorvastStream& s) {
    // The popups of one event keep their texts apart by their numbers.
    m_text.SetIndex(GetNumber());
    s.StreamText("POPUP_TXT", &m_text);
    StreamString(s, "MUSIC", &music);
    StreamString(s, "SOUND", &sound);
    StreamString(s, "IMAGE", &image);
    StreamString(s, "IMAGE2", &image2);
    StreamOptionalBool(s, "LEFT_SIDE", &leftSide);
    // A record without the field means the triggering player alone. The field is the last of the
    // record, so the early return skips nothing else.
    if (!s.HasField("POPUP_SHOW")) {
        showMode = kPopupShowTriggering;
        return;
    }
    // Can be null for a mode without a code, hence the test on the next line before a string is
    // made from it.
    const char* format = FormatPopupShow(showMode);
    b_s text = s.IsWriting() && format ? format : "";
    StreamString(s, "POPUP_SHOW", &text);
    // Writing leaves the mode as it is. When reading, "all" becomes kPopupShowAll and a text that
    // matches no code becomes kPopupShowUnknown.
    if (s.IsReading()) showMode = ParsePopupShow(text.c_str());
}

// Destroy an item.
CNorEffectDestroyItem::CNorEffectDestroyItem(const CNorvastID& eventId)
    : CNorEvEffect(eventId, LEventEffectCategory::L_DESTROY_ITEM) {}

// As with the give-item effect, the item type is not reported.
bool CNorEffectDestroyItem::Refers(const CNorvastID&) const {
    return false;
}

bool CNorEffectDestroyItem::IsValid(const INorvastObjectMap*) const {
    // The same test as for giving an item: the type must be known globally, but no item of it has
    // to be present in the scenario.
    return EvEffectKnowsItemType(itemType);
}

void CNorEffectDestroyItem::StreamFields(INorvastStreamEnv*, INorvastStream& s) {
    s.StreamId("TYPE_ITEM", &itemType);
    s.StreamBool("TRIG_ONLY", &triggerOnly);
}

// Remove a stack.
CNorEffectRemoveStack::CNorEffectRemoveStack(const CNorvastID& eventId)
    : CNorEvEffect(eventId, LEventEffectCategory::L_REMOVE_STACK) {}

bool CNorEffectRemoveStack::Refers(const CNorvastID& id) const {
    return stack == id;
}

bool CNorEffectRemoveStack::IsValid(const INorvastObjectMap* map) const {
    // A template passes too, so the effect may name a stack that is yet to be made from one.
    return EvEffectNamesStackOrTemplate(map, stack);
}

void CNorEffectRemoveStack::StreamFields(INorvastStreamEnv*, INorvastStream& s) {
    s.StreamId("ID_STACK", &stack);
    // Optional, as in the battle, change-owner and change-order effects: without the field the
    // flag keeps its value.
    StreamOptionalBool(s, "FIRST_ONLY", &firstOnly);
}
