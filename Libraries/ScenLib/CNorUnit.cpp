/*
 * Represents a map unit as a global unit type wrapped in a chain of modifier decorators, together
 * with its name, hit points, experience and the state saved across a transformation. m_type points
 * at the outermost decorator, or straight at the global record when there are no modifiers.
 * BuildChain makes the chains for transforming, undoing, copying and reading, and the old chain is
 * deleted as the new one takes its place. Hit points and experience are limited by values from the
 * type, so the type and its modifiers have to be in place before either is clamped.
 */
#include "ScenLib/CNorUnit.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUmModifier.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/IItem.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/TItemTypeList.h"
#include "GlobalData/TStrategicSpell.h"
#include "GlobalData/TUnitModifier.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

namespace {

// Gives null when the global data or its table is absent, when the identifier is unknown, or when
// the record is of another class. Callers treat all of these as a modifier that cannot be applied.
const TUnitModifier* FindUnitModifierRecord(const CNorvastID& id) {
    const CGlobalData* globals = GlobalDataGet();
    const CGlobalObjectTable* table = globals ? globals->GetModifiers() : nullptr;
    return table ? dynamic_cast<const TUnitModifier*>(table->Find(id)) : nullptr;
}

// A type without the soldier interface yields 0, which as a limit pins the hit points at 0.
int32_t UnitTypeHitPoints(const IUsUnit* type) {
    const IUsSoldier* soldier = QueryIUsSoldier(type);
    return soldier ? soldier->GetHitPoints() : 0;
}

int32_t UnitTypeXpNext(const IUsUnit* type) {
    const IUsSoldier* soldier = QueryIUsSoldier(type);
    return soldier ? soldier->GetXpNext() : 0;
}

const char* UnitTypeName(const IUsUnit* type) {
    const IUsSoldier* soldier = QueryIUsSoldier(type);
    return soldier ? soldier->GetName() : "";
}

// Takes 64-bit values so that callers can add a change to a 32-bit value without overflow. With a
// limit of 100, 120 becomes 100 and -5 becomes 0. A negative limit is raised to 0 first, because
// std::clamp requires the lower bound not to exceed the upper.
int32_t ClampUnitValue(int64_t value, int64_t high) {
    if (high < 0) high = 0;
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, high));
}

} // namespace

CNorUnit::CNorUnit(const CNorvastID& id) : INorScenarioObject(id), m_name(id) {}

CNorUnit::~CNorUnit() {
    // The decorators belong to this unit and go with it.
    CUmModifier::DeleteChain(m_type);
    m_savedModifiers.clear();
}

CNorvastID CNorUnit::GetTypeId() const {
    return m_type ? m_type->GetId() : CNorvastID();
}

// Walks inward from the outermost decorator until it meets a unit that is not one, which is the
// plain type record.
IUsUnit* CNorUnit::GetBaseType() const {
    IUsUnit* type = m_type;
    while (const CUmModifier* decorator = CUmModifier::FromUnit(type))
        type = decorator->GetPrev();
    return type;
}

const char* CNorUnit::GetName() const {
    // Only a leader that is neither noble nor summon shows its own name. Nobles and summons can
    // have a text in m_name as well, but the name of their type is returned.
    if (QueryIUsStackLeader(m_type) && !CastToIUsNoble(m_type) && !CastToIUsSummon(m_type))
        return m_name.c_str();
    return UnitTypeName(m_type);
}

// While transformed, the original type is looked up by identifier and so comes without modifiers;
// otherwise the current type is returned with its modifiers on.
IUsUnit* CNorUnit::GetOriginalType() const {
    return m_transformed ? FindGlobalUnitType(m_origType) : m_type;
}

int32_t CNorUnit::GetHitPointMax() const {
    // A transformation that keeps hit points keeps their maximum too: a unit at 80 of 100 stays at
    // 80 of 100 even if the new type has only 40.
    if (m_transformed && m_keepHp) return m_hpMaxBefore;
    return UnitTypeHitPoints(m_type);
}

// True for a soldier of small size, false for a larger one or a type without the soldier
// interface.
bool CNorUnit::GetSoldierValue() const {
    const IUsSoldier* soldier = QueryIUsSoldier(m_type);
    return soldier && soldier->IsSizeSmall();
}

bool CNorUnit::CollectModifiers(KyVector<CNorvastID>& out) const {
    out.clear();
    for (const CUmModifier* decorator = CUmModifier::FromUnit(m_type); decorator;
         decorator = CUmModifier::FromUnit(decorator->GetPrev()))
        out.push_back(decorator->GetModifierId());
    // The walk goes from the outermost decorator inward, so a chain of C over B over A is
    // collected as C, B, A. Reversed to A, B, C it is in the order BuildChain needs to make the
    // same chain again.
    std::reverse(out.begin(), out.end());
    return true;
}

bool CNorUnit::HasModifier(const CNorvastID& modifier) const {
    for (const CUmModifier* decorator = CUmModifier::FromUnit(m_type); decorator;
         decorator = CUmModifier::FromUnit(decorator->GetPrev()))
        if (decorator->GetModifierId() == modifier) return true;
    return false;
}

// Follows the same condition as GetHitPointMax: when hit points were kept through a
// transformation, the original type still sets the experience limit.
IUsUnit* CNorUnit::GetExperienceType() const {
    return m_transformed && m_keepHp ? FindGlobalUnitType(m_origType) : m_type;
}

// AddModifier and RemoveModifier leave both values alone. If a maximum falls from 120 to 100, a
// unit at 120 hit points comes down to 100 only with this call.
void CNorUnit::ClampHitPointsAndExperience() {
    m_hp = ClampUnitValue(m_hp, GetHitPointMax());
    m_xp = ClampUnitValue(m_xp, UnitTypeXpNext(GetExperienceType()));
}

bool CNorUnit::Initialize(INorvastObjectMap*, const CNorvastID& type, int32_t creationTurn) {
    if (!TurnValue::IsValidTurnValue(creationTurn)) return false;
    IUsUnit* record = FindGlobalUnitType(type);
    if (!record) return false;
    // Both refusals lie above this line, so a bad turn or an unknown type leaves the unit as it
    // was.
    CUmModifier::DeleteChain(m_type);
    m_dynLevel = false;
    m_type = record;
    m_creation.Set(creationTurn);
    m_hp = UnitTypeHitPoints(record);
    m_xp = 0;
    if (QueryIUsStackLeader(record)) m_name.SetText(UnitTypeName(record));
    return true;
}

bool CNorUnit::ReleaseType() {
    CUmModifier::DeleteChain(m_type);
    // Clearing the pointer keeps the destructor from deleting the same chain again.
    m_type = nullptr;
    return true;
}

bool CNorUnit::ChangeName(const CScenarioVisitor&, const char* text) {
    // The length is counted in bytes. A text that passes is accepted for a unit that is no leader
    // too, but changes nothing there.
    if (!text || std::strlen(text) > static_cast<size_t>(kMaxNameLength)) return false;
    if (QueryIUsStackLeader(m_type)) m_name.SetText(text);
    return true;
}

bool CNorUnit::ChangeHitPoints(const CScenarioVisitor&, int32_t delta) {
    // A dead unit cannot be healed by this method: the call reports success without effect, and
    // Revive has to come first.
    if (m_hp <= 0) return true;
    // The sum is made in 64 bits and then limited: 30 less 50 gives 0, and 90 plus 50 with a
    // maximum of 100 gives 100.
    m_hp = ClampUnitValue(int64_t{m_hp} + delta, GetHitPointMax());
    return true;
}

bool CNorUnit::ChangeExperience(const CScenarioVisitor&, int32_t delta) {
    if (m_hp <= 0) return true;
    m_xp = ClampUnitValue(int64_t{m_xp} + delta, UnitTypeXpNext(m_type));
    return true;
}

bool CNorUnit::Revive(const CScenarioVisitor&) {
    if (IsAlive()) return false;
    // One hit point is enough for ChangeHitPoints and ChangeExperience to act on the unit again.
    m_hp = 1;
    return true;
}

bool CNorUnit::ForceDynLevel(const CScenarioVisitor&) {
    if (m_dynLevel) return false;
    m_dynLevel = true;
    return true;
}

bool CNorUnit::Upgrade(const CScenarioVisitor&, const CNorvastID& type) {
    IUsUnit* record = FindGlobalUnitType(type);
    IUsUnit* base = GetBaseType();
    // The new record must have exactly the class of the undecorated type. The null checks come
    // first because typeid throws on a dereferenced null pointer.
    if (!record || !base || typeid(*record) != typeid(*base)) return false;
    // The innermost decorator takes the new record; without decorators the unit does.
    CUmModifier* innermost = nullptr;
    for (CUmModifier* decorator = CUmModifier::FromUnit(m_type); decorator;
         decorator = CUmModifier::FromUnit(decorator->GetPrev()))
        innermost = decorator;
    if (innermost)
        innermost->SetPrev(record);
    else
        m_type = record;
    // Read through m_type after the exchange, so the unit starts with the full hit points of the
    // new type including its modifiers.
    m_hp = UnitTypeHitPoints(m_type);
    m_xp = 0;
    return true;
}

// Starts from `base` and puts the modifiers on one by one, asking each whether it fits the chain
// built so far, so the order can matter. With onlyApplicable, unfit ones are skipped; without it,
// the first unfit one ends the work, its identifier goes to `failed` and the partial chain is
// deleted. `chain` is overwritten without being freed, so the caller must not pass in one it still
// owns.
bool CNorUnit::BuildChain(IUsUnit*& chain, IUsUnit* base, const CNorvastID* first, const CNorvastID* last,
                          bool onlyApplicable, CNorvastID* failed) {
    chain = base;
    for (const CNorvastID* at = first; at != last; ++at) {
        const CNorvastID& id = *at;
        const TUnitModifier* record = FindUnitModifierRecord(id);
        // Without a base type no modifier applies, so any modifier at all fails the strict mode.
        const bool applies = record && chain && record->CanApplyTo(chain);
        if (!applies) {
            if (onlyApplicable) continue;
            if (failed) *failed = id;
            CUmModifier::DeleteChain(chain);
            return false;
        }
        CUmModifier::AddToChain(chain, record->CreateModifier());
    }
    return true;
}

bool CNorUnit::Transform(const CScenarioVisitor& visitor, INorvastObjectMap*, const CNorvastID& type,
                         bool keepHp) {
    IUsUnit* record = FindGlobalUnitType(type);
    if (!record || !m_type) return false;
    // An earlier transformation is undone first, so that what gets saved below is the unit's real
    // state and not that of the intermediate form.
    if (m_transformed && !UndoTransform(visitor)) return false;
    if (m_origType.IsEmpty()) {
        m_transformed = true;
        m_origType = m_type->GetId();
        m_keepHp = keepHp;
        m_hpBefore = m_hp;
        m_hpMaxBefore = UnitTypeHitPoints(m_type);
        m_xpBefore = m_xp;
        // Has to happen before the chain is deleted below, as the modifiers are recorded nowhere
        // else.
        CollectModifiers(m_savedModifiers);
    }
    if (!keepHp) {
        const int32_t current = UnitTypeHitPoints(m_type);
        // Keeps the share of hit points: 50 of 100 turned into a type with 60 gives 60 * 50 / 100
        // = 30. The division rounds down, so 1 of 100 would give 0 and is raised to 1. The product
        // is made in 64 bits to avoid overflow.
        const int64_t scaled = current > 0 ? int64_t{UnitTypeHitPoints(record)} * m_hp / current : 0;
        m_hp = scaled == 0 ? 1 : static_cast<int32_t>(scaled);
    }
    // A unit that was no leader has no name of its own, yet GetName may read m_name once it has
    // become one, so the new type's name is put there.
    if (!QueryIUsStackLeader(FindGlobalUnitType(m_origType)) && QueryIUsStackLeader(record))
        m_name.SetText(UnitTypeName(record));
    m_xp = 0;
    CUmModifier::DeleteChain(m_type);
    IUsUnit* chain = nullptr;
    // Modifiers that do not fit the new type are left off but stay in m_savedModifiers for the
    // undo. In this mode BuildChain cannot fail, which is why its result is not looked at.
    BuildChain(chain, record, m_savedModifiers, true, nullptr);
    m_type = chain;
    return true;
}

bool CNorUnit::UndoTransform(const CScenarioVisitor&) {
    if (!m_transformed) return true;
    IUsUnit* record = FindGlobalUnitType(m_origType);
    if (!record) return false;
    // The restored chain is built aside: a saved modifier that no longer applies leaves the unit
    // transformed and untouched rather than half restored.
    IUsUnit* restored = nullptr;
    if (!BuildChain(restored, record, m_savedModifiers, false, nullptr)) return false;

    m_transformed = false;
    // Both values describe the transformed unit and must be taken before its chain is deleted.
    const int32_t notedHp = m_hp;
    const int32_t notedMax = UnitTypeHitPoints(m_type);
    // The name came from the transformation, since a type that is no leader has none of its own.
    if (!QueryIUsStackLeader(record)) m_name.SetText("");
    m_xp = m_xpBefore;
    CUmModifier::DeleteChain(m_type);
    m_type = restored;
    m_savedModifiers.clear();
    m_origType = CNorvastID();
    if (!m_keepHp) {
        // The share of hit points is carried back, so damage taken meanwhile counts: 30 of 60
        // becomes 30 * 100 / 60 = 50. A living unit that would round down to 0 keeps 1. If hit
        // points were kept, they stay as they are now and m_hpBefore is not put back.
        const int64_t scaled = notedMax > 0 ? int64_t{notedHp} * UnitTypeHitPoints(m_type) / notedMax : 0;
        m_hp = static_cast<int32_t>(scaled);
        if (m_hp == 0 && notedHp > 0) m_hp = 1;
    }
    return true;
}

// Copies the other unit's type, modifiers, name, hit points and experience. It builds decorators
// of its own, because two units sharing a chain would both delete it. The chain is finished before
// any member changes, so a refusal leaves this unit untouched. The creation turn is set to 1 and
// not copied.
bool CNorUnit::Overlay(const CNorUnit* other) {
    if (!other) return false;
    IUsUnit* record = FindGlobalUnitType(other->GetTypeId());
    if (!record) return false;
    KyVector<CNorvastID> modifiers;
    other->CollectModifiers(modifiers);
    IUsUnit* chain = nullptr;
    if (!BuildChain(chain, record, modifiers, false, nullptr)) return false;
    m_creation.Set(1);
    m_name.SetText(other->m_name.GetText());
    m_hp = other->m_hp;
    m_xp = other->m_xp;
    CUmModifier::DeleteChain(m_type);
    m_type = chain;
    return true;
}

// Applies the same test as CanAddModifier. The hit points do not rise with a higher maximum.
bool CNorUnit::AddModifier(const CNorvastID& modifier) {
    const TUnitModifier* record = FindUnitModifierRecord(modifier);
    if (!record || !m_type || !record->CanApplyTo(m_type)) return false;
    CUmModifier::AddToChain(m_type, record->CreateModifier());
    return true;
}

bool CNorUnit::CanAddModifier(const CNorvastID& modifier) const {
    const TUnitModifier* record = FindUnitModifierRecord(modifier);
    return record && m_type && record->CanApplyTo(m_type);
}

bool CNorUnit::RemoveModifier(const CNorvastID& modifier) {
    return CUmModifier::RemoveFromChain(m_type, modifier);
}

void CNorUnit::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    StreamOpener opener(env, scenstream::kUnit, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    char text[CNorvastID::kTextSize];
    s.BegRecord();
    // A copy is streamed so that the identifier read can be compared with the unit's own.
    CNorvastID unitId = m_id;
    s.StreamId("UNIT_ID", &unitId);
    // The map keys the object by its identifier: a record of another one cannot be this object.
    if (unitId != m_id) ThrowInvalidValue("UNIT_ID", unitId.ToString(text));

    CNorvastID typeId = GetTypeId();
    IUsUnit* type = StreamUnitLevel(s, &typeId, "TYPE", "LEVEL");
    if (s.IsReading()) {
        // The unit drops to a bare type here, because StreamUnitModifiers builds the new chain on
        // m_type. An empty type identifier is accepted and leaves the unit without a type.
        CUmModifier::DeleteChain(m_type);
        m_type = nullptr;
        if (!typeId.IsEmpty()) {
            m_type = type;
            if (!m_type) ThrowScenarioFormatted("NorUnit: Invalid unit type '%s'", typeId.ToString(text));
        }
    }
    // Must follow the type, which decides whether each modifier read can be applied.
    StreamUnitModifiers(env);
    StreamTurn(s, "CREATION", &m_creation);
    s.StreamText("NAME_TXT", &m_name);
    s.StreamBool("TRANSF", &m_transformed);
    // The five fields exist in the record only for a transformed unit, so the flag has to be
    // streamed before them.
    if (m_transformed) {
        s.StreamId("ORIGTYPEID", &m_origType);
        s.StreamBool("KEEP_HP", &m_keepHp);
        s.StreamInt("ORIG_XP", &m_xpBefore);
        s.StreamInt("HP_BEFORE", &m_hpBefore);
        s.StreamInt("HP_BEF_MAX", &m_hpMaxBefore);
        // The type before the transformation limits the experience and is what an undo restores:
        // one the global data lacks would leave the unit without either.
        if (s.IsReading() && !FindGlobalUnitType(m_origType))
            ThrowScenarioFormatted("NorUnit: Invalid unit type '%s'", m_origType.ToString(text));
    }
    // Data without this field is still readable and means false.
    if (s.HasField("DYNLEVEL"))
        s.StreamBool("DYNLEVEL", &m_dynLevel);
    else
        m_dynLevel = false;
    s.StreamInt("HP", &m_hp);
    // Hit points and experience come last because their limits depend on the type, the modifiers
    // and the transformation fields above. A stored value beyond its limit is cut down, not
    // rejected.
    m_hp = ClampUnitValue(m_hp, GetHitPointMax());
    s.StreamInt("XP", &m_xp);
    m_xp = ClampUnitValue(m_xp, UnitTypeXpNext(GetExperienceType()));
    s.EndRecord();
    opener.Close();
}

void CNorUnit::FillSchemaSample() {
    // Makes Stream go through the fields that only a transformed unit has.
    m_transformed = true;
}

void CNorUnit::StreamUnitModifiers(INorvastStreamEnv* env) {
    KyVector<CNorvastID> modifiers;
    // A unit being read has just taken a type without modifiers: there is nothing to collect.
    if (!env->IsReading()) CollectModifiers(modifiers);
    // The modifiers hang on the unit's type, which a schema sample has not (it needs the global
    // data): the recorder gets one entry all the same.
    if (env->IsRecordingSchema() && modifiers.empty()) modifiers.push_back(CNorvastID());
    int32_t count = static_cast<int32_t>(modifiers.size());
    StreamListLength(env, kCountUnitModifiers, m_id, &count);
    CStreamKeys keys;
    keys.AddId("UNIT_ID", m_id);
    StreamOpener opener(env, scenstream::kUnitModifiers, keys);
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    if (s.IsWriting()) {
        for (CNorvastID& modifier : modifiers) {
            s.BegRecord();
            s.StreamId("MODIF_ID", &modifier);
            s.EndRecord();
        }
        opener.Close();
        return;
    }
    // The list grows as records come: a count from the data allocates nothing. The few modifiers a
    // unit usually has stay in `held`; the list takes them over when more come.
    constexpr int32_t kHeld = 4;
    CNorvastID held[kHeld];
    modifiers.clear();
    for (int32_t i = 0; i < count; ++i) {
        CNorvastID modifier;
        s.BegRecord();
        s.StreamId("MODIF_ID", &modifier);
        s.EndRecord();
        if (i < kHeld) {
            held[i] = modifier;
            continue;
        }
        // On the fifth modifier the four held ones move to the list and the fifth follows them,
        // which keeps the order in which they were read.
        if (i == kHeld) modifiers.assign(held, held + kHeld);
        modifiers.push_back(modifier);
    }
    opener.Close();
    const CNorvastID* first = count > kHeld ? modifiers.begin() : held;
    // Four modifiers are taken from `held`, five from the list. BuildChain runs until it meets
    // `last`, so a negative count must not put the end before the start; it gives an empty range
    // instead.
    const CNorvastID* last = count > kHeld ? modifiers.end() : held + std::max(count, 0);
    IUsUnit* chain = nullptr;
    CNorvastID failed;
    // One modifier that is unknown or does not fit rejects the unit, where Transform would skip
    // it.
    if (!BuildChain(chain, m_type, first, last, false, &failed)) {
        char modifierText[CNorvastID::kTextSize];
        char unitText[CNorvastID::kTextSize];
        ThrowScenarioFormatted("NorUnit: Invalid modifier '%s', unit '%s'", failed.ToString(modifierText),
                               m_id.ToString(unitText));
    }
    // m_type was still the bare record up to here, so there is no older chain to delete.
    m_type = chain;
}

CNorUnit* GetUnit(const INorvastObjectMap* map, const CNorvastID& id) {
    return map ? ScenarioObjectCast<CNorUnit>(map->FindObject(id)) : nullptr;
}

const IUsSoldier* GetUnitSoldier(const INorvastObjectMap* map, const CNorvastID& id) {
    const CNorUnit* unit = GetUnit(map, id);
    return unit ? QueryIUsSoldier(unit->GetType()) : nullptr;
}

CNorUnit* GetUnitForChange(INorvastObjectMap* map, const CNorvastID& id) {
    // GetUnit checks the class, which makes the static_cast on the next line valid.
    if (!GetUnit(map, id)) return nullptr;
    return static_cast<CNorUnit*>(map->FindObjectForChange(id));
}

// Gives null for an empty identifier, for missing global data and for an unknown type, so callers
// need a single check.
IUsUnit* FindGlobalUnitType(const CNorvastID& id) {
    if (id.IsEmpty()) return nullptr;
    const CGlobalData* globals = GlobalDataGet();
    const CUnitTypeTable* units = globals ? globals->GetUnits() : nullptr;
    return units ? units->Find(id) : nullptr;
}

// The result tells whether the unit exists, not whether a flag was set: a dead unit returns true
// with all three flags false.
bool GetUnitFlags3(const INorvastObjectMap* map, const CNorvastID& unitId, bool& boosted, bool& lowered,
                   bool& potionBoosted) {
    boosted = lowered = potionBoosted = false;
    const CNorUnit* unit = GetUnit(map, unitId);
    if (!unit) return false;
    if (!unit->IsAlive()) return true;
    const CGlobalData* globals = GlobalDataGet();
    const CGlobalObjectTable* spells = globals ? globals->GetSpells() : nullptr;
    const TItemTypeList* items = globals ? globals->GetItemTypes() : nullptr;
    KyVector<CNorvastID> modifiers;
    unit->CollectModifiers(modifiers);
    // Each modifier is compared with all strategic spells and all boost potions. The flags are
    // only ever switched on, so a unit under both kinds of spell reports boosted and lowered
    // together.
    for (const CNorvastID& modifier : modifiers) {
        if (spells) {
            for (const CGlobalObjectTable::Pair& pair : *spells) {
                const auto* spell = dynamic_cast<const TStrategicSpell*>(pair.second);
                // Records of other classes in the table fail the cast and are passed over.
                if (!spell || spell->GetModifierId() != modifier) continue;
                if (spell->GetCategory() == LSpellCategory::L_BOOST) boosted = true;
                if (spell->GetCategory() == LSpellCategory::L_LOWER) lowered = true;
            }
        }
        if (items) {
            for (const TItemTypeList::Pair& pair : *items) {
                if (!(pair.second->GetCategory() == LItemCategory::L_POTION_BOOST)) continue;
                const IItemExPotionBoost* potion = QueryIItemExPotionBoost(pair.second);
                if (potion && potion->GetModifierId() == modifier) potionBoosted = true;
            }
        }
    }
    return true;
}

bool UnitHasModifier(const INorvastObjectMap* map, const CNorvastID& unitId, const CNorvastID& modifier) {
    const CNorUnit* unit = GetUnit(map, unitId);
    return unit && unit->HasModifier(modifier);
}

bool AddModifierToUnit(INorvastObjectMap* map, const CNorvastID& unitId, const CNorvastID& modifier) {
    CNorUnit* unit = GetUnitForChange(map, unitId);
    return unit && unit->AddModifier(modifier);
}

bool OrderUnitTypesByNameAndLevel(const CNorvastID& a, const CNorvastID& b) {
    const IUsSoldier* first = QueryIUsSoldier(FindGlobalUnitType(a));
    const IUsSoldier* second = QueryIUsSoldier(FindGlobalUnitType(b));
    if (!first || !second) return false;
    // Names are compared byte by byte, and the level decides only between equal names. Two types
    // equal in both give false either way round, as sorting requires.
    const int order = std::strcmp(first->GetName(), second->GetName());
    if (order != 0) return order < 0;
    return first->GetLevel() < second->GetLevel();
}
