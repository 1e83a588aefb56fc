/*
 * Keeps the state common to fortifications, streams it and validates it against the map. Owner,
 * sub-race and visiting stack are held as identifiers and looked up through the map when needed;
 * the setters check little, and IsValid is where these links are tested together. The free
 * functions find fortifications by identifier, race or player and derive the entrance from the
 * rectangle. The garrison's rules at the end depend on the fortification's tier and on guardian
 * units.
 */
#include "ScenLib/CFortification.h"

#include "GlobalData/CCurrency.h"
#include "GlobalData/TRaceType.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/IVisitingStack.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

namespace {

// The stack under the id; null when absent or of another class.
const IVisitingStack* FindVisitingStack(const INorvastObjectMap* map, const CNorvastID& id) {
    return map ? dynamic_cast<const IVisitingStack*>(map->FindObject(id)) : nullptr;
}

} // namespace

// The garrison is handed this object so that it can ask for the tier later, when its capacity is
// wanted.
CFortification::CFortification(const CNorvastID& id, int32_t width, int32_t height)
    : INorScenarioObject(id), IMapElement(width, height), m_name(id), m_description(id), m_group(this) {}

CFortification::~CFortification() = default;

const ScenarioText& CFortification::GetName() const {
    return m_name;
}

const ScenarioText& CFortification::GetDescription() const {
    return m_description;
}

bool CFortification::SetName(const char* text) {
    // Null is refused and the old text stays; an empty string is accepted as a text.
    if (!text) return false;
    m_name.SetText(text);
    return true;
}

bool CFortification::SetDescription(const char* text) {
    if (!text) return false;
    m_description.SetText(text);
    return true;
}

// Both identifiers are replaced together and unchecked. IsValid later demands that the owner
// exists and that a non-empty sub-race belongs to that same owner.
bool CFortification::SetOwner(const CNorvastID& owner, const CNorvastID& subRace) {
    m_owner = owner;
    m_subRace = subRace;
    return true;
}

bool CFortification::SetSubRace(const CScenarioVisitor&, const CNorvastID& subRace) {
    m_subRace = subRace;
    return true;
}

bool CFortification::SetVisitingStack(INorvastObjectMap* map, const CScenarioVisitor&,
                                      const CNorvastID& stack) {
    // A stack already inside must be cleared first, even to set the same one again.
    if (!m_stack.IsEmpty()) return false;
    const IVisitingStack* visitor = FindVisitingStack(map, stack);
    // Only a stack of the fortification's own owner may be set, so the owner has to be in place
    // before this call.
    if (!visitor || visitor->GetOwner() != m_owner) return false;
    m_stack = stack;
    return true;
}

bool CFortification::ClearVisitingStack() {
    if (m_stack.IsEmpty()) return false;
    m_stack = CNorvastID();
    return true;
}

const TRaceType* CFortification::GetOwnerRace(const INorvastObjectMap* map) const {
    const CNorPlayer* owner = GetPlayer(map, m_owner);
    return owner ? owner->FindRaceType() : nullptr;
}

CCurrency CFortification::GetOwnerRaceIncome(const INorvastObjectMap* map) const {
    const TRaceType* race = GetOwnerRace(map);
    if (race) return race->GetIncome();
    CCurrency none;
    // Each of the five resources is set to 0 explicitly, so callers without an owner race still
    // get a complete amount.
    for (int resource = 0; resource < 5; ++resource)
        none.Set(resource, 0);
    return none;
}

// Values pass through the stream by pointer, and locals such as the position are set back
// afterwards, so the same lines serve whether the stream fills a value or only takes it. The order
// of the calls is the order of the record's parts, so moving one changes the format.
void CFortification::Stream(INorvastObjectMap* map, INorvastStreamEnv* env) {
    StreamOpener opener(env, scenstream::kFort, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    s.BegRecord();
    CNorvastID cityId = m_id;
    s.StreamId("CITY_ID", &cityId);
    // The map keys the object by its identifier: a record of another one cannot be this object.
    if (cityId != m_id) {
        char text[CNorvastID::kTextSize];
        ThrowInvalidValue("CITY_ID", cityId.ToString(text));
    }
    s.StreamText("NAME_TXT", &m_name);
    s.StreamText("DESC_TXT", &m_description);
    s.StreamId("OWNER", &m_owner);
    // This field is optional: a record without it leaves the sub-race as it was.
    if (s.HasField("SUBRACE")) s.StreamId("SUBRACE", &m_subRace);
    s.StreamId("STACK", &m_stack);
    CKyPoint position = GetPosition();
    StreamPoint(s, "POS_X", "POS_Y", &position);
    SetPosition(position);
    m_group.Stream(env, m_id);
    m_inventory.Stream(env, m_id);
    int32_t priority = GetAiPriority();
    s.StreamInt("AIPRIORITY", &priority);
    SetAiPriority(priority);
    // A derived class adds its fields here, after the common ones and while the record is still
    // open.
    StreamOwnFields(map, s);
    s.EndRecord();
    opener.Close();
}

void CFortification::FillSchemaSample() {
    m_inventory.FillSchemaSample();
}

bool CFortification::IsValid(INorvastObjectMap* map) {
    const CNorvastPlan* plan = GetNorvastPlan(map);
    if (!plan) return false;
    const CKyPoint& position = GetPosition();
    const CKyPoint& size = GetSize();
    // The plan must list this identifier on the object's rectangle.
    if (!plan->IsObjectOnRect(position, size, m_id)) return false;
    if (!m_stack.IsEmpty()) {
        const IVisitingStack* stack = FindVisitingStack(map, m_stack);
        // The link must hold from both ends: the stack has to agree that it stands inside this
        // fortification, at its position.
        if (!stack || !stack->StandsInside(m_id, position)) return false;
    }
    if (!m_group.IsValid(map)) return false;
    // An owner is required, unlike the stack and the sub-race, which may be empty.
    if (m_owner.IsEmpty() || !GetPlayer(map, m_owner)) return false;
    if (!m_subRace.IsEmpty()) {
        const auto* subRace = ScenarioObjectCast<CNorSubRace>(map->FindObject(m_subRace));
        if (!subRace || subRace->GetPlayer() != m_owner) return false;
    }
    return m_inventory.IsValid(map);
}

CFortification* GetFortification(const INorvastObjectMap* map, const CNorvastID& id) {
    return map ? dynamic_cast<CFortification*>(map->FindObject(id)) : nullptr;
}

CFortification* GetFortificationForChange(INorvastObjectMap* map, const CNorvastID& id) {
    // The checked lookup proves the class first, which is what the static_cast below relies on.
    if (!GetFortification(map, id)) return nullptr;
    return static_cast<CFortification*>(map->FindObjectForChange(id));
}

const TRaceType* GetFortificationOwnerRaceType(const CFortification* fortification,
                                               const INorvastObjectMap* map) {
    return fortification ? fortification->GetOwnerRace(map) : nullptr;
}

CFortification* FindCapitalOfRace(const LRaceCategory& race, const INorvastObjectMap* map) {
    if (!map) return nullptr;
    // The first match in the map's order wins. Capitals whose owner has no race are passed over.
    for (iterator_omap it(map, kIdTypeFortification); !it.IsEnd(); it.Next()) {
        auto* fortification = dynamic_cast<CFortification*>(it.GetObject());
        if (!fortification || !(fortification->GetCategory() == LFortCategory::L_CAPITAL)) continue;
        const TRaceType* ownerRace = fortification->GetOwnerRace(map);
        if (ownerRace && ownerRace->GetCategory() == race) return fortification;
    }
    return nullptr;
}

CFortification* GetPlayerCapital(const CNorvastID& player, const INorvastObjectMap* map) {
    const CNorPlayer* owner = GetPlayer(map, player);
    // The search goes by the player's race, not by the player's identifier, so the result is the
    // first capital whose owner has that race.
    return owner ? FindCapitalOfRace(owner->GetRaceCategory(), map) : nullptr;
}

CKyPoint LastCellOf(const CKyPoint& position, const CKyPoint& size) {
    // The last cell is inclusive, hence the -1: position (10, 4) with size 5 x 5 gives (14, 8).
    return CKyPoint(position.x + size.x - 1, position.y + size.y - 1);
}

bool GetFortificationEntrance(const CNorvastID& fortification, const INorvastObjectMap* map, CKyPoint& cell) {
    const CFortification* object = GetFortification(map, fortification);
    if (!object) {
        // The output is set on failure too, so (0, 0) alone does not tell a caller that an
        // entrance was found; the return value does.
        cell = CKyPoint(0, 0);
        return false;
    }
    cell = LastCellOf(object->GetPosition(), object->GetSize());
    return true;
}

bool IsEntranceAreaCell(const CNorvastID& fortification, const CKyPoint& cell, const INorvastObjectMap* map) {
    CKyPoint entrance;
    if (!GetFortificationEntrance(fortification, map, entrance)) return false;
    // The area is the 2 x 2 block ending at the entrance: for (14, 8), x from 13 to 14 and y from
    // 7 to 8.
    return cell.x >= entrance.x - 1 && cell.x <= entrance.x && cell.y >= entrance.y - 1 &&
           cell.y <= entrance.y;
}

// Appends the five neighbours beyond the rectangle's last column or row, the diagonal one first.
// For (14, 8) they are (15, 9), (14, 9), (15, 8), (13, 9) and (15, 7). The list is not cleared and
// the cells are not checked against the map's bounds, so both are up to the caller.
void CollectEntranceNeighbours(KyVector<CKyPoint>& out, const CKyPoint& e) {
    out.push_back(CKyPoint(e.x + 1, e.y + 1));
    out.push_back(CKyPoint(e.x, e.y + 1));
    out.push_back(CKyPoint(e.x + 1, e.y));
    out.push_back(CKyPoint(e.x - 1, e.y + 1));
    out.push_back(CKyPoint(e.x + 1, e.y - 1));
}

// The garrison.

int32_t CNorUnitGroupFortification::GetCapacity(const INorvastObjectMap* map) const {
    // A forced capacity takes precedence over the tier. Otherwise a capital, with tier 6, gives 6,
    // and a group without a fortification gives kPlaceCount.
    if (GetForcedCapacity() != kNotForced) return GetForcedCapacity();
    return m_fortification ? m_fortification->GetTier(map) : kPlaceCount;
}

CNorvastID CNorUnitGroupFortification::FindGuardian(const INorvastObjectMap* map) const {
    // Returns the first guardian in unit order, or an empty identifier when there is none.
    for (const CNorvastID& unit : GetUnits())
        if (IsGuardianType(GetUnitTypeIdOf(map, unit))) return unit;
    return CNorvastID();
}

bool CNorUnitGroupFortification::CanAddUnit(const INorvastObjectMap* map, const CNorvastID& unitType,
                                            bool) const {
    if (IsStackLeaderType(unitType)) return false;
    // A second guardian is refused unless the map's flag is on; a stack leader is refused either
    // way.
    if (!IsFlagOOn(map) && IsGuardianType(unitType) && !FindGuardian(map).IsEmpty()) return false;
    return true;
}

bool CNorUnitGroupFortification::CanRemoveUnit(const INorvastObjectMap* map, const CNorvastID& unit, bool,
                                               bool flagB) const {
    // The empty identifier must be let through here: without a guardian, FindGuardian also returns
    // an empty one, and the comparison below would refuse it.
    if (IsFlagOOn(map) || flagB || unit.IsEmpty()) return true;
    return FindGuardian(map) != unit;
}

bool CNorUnitGroupFortification::IsEmptyGroup(bool flag, INorvastObjectMap* map) {
    if (flag) return false;
    // With the flag off this changes the group rather than just testing it: it is initialised with
    // an empty unit identifier, and the result of that is returned. With the flag on nothing is
    // touched.
    return CNorUnitGroup::InitWithUnit(CNorvastID(), 0, map);
}
