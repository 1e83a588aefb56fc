/*
 * Holds the state of one stack on the scenario map and guards its changes, most of which check
 * first and store afterwards. Unit changes enter through CNorUnitGroupStack, which calls back into
 * the stack so that the leader and the equipment modifiers follow the units. Equipping writes the
 * slot array and then pushes the item's modifier onto the units through ApplySlotToUnit, which
 * reads that same array, so the order of slot and modifier steps matters. Stream reads and writes
 * the whole state with one field sequence, and IsValid checks the links to plan, fortification,
 * player and sub-race. The free functions at the end answer questions about stacks found by id.
 */
#include "ScenLib/CNorStack.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUmStack.h"
#include "GlobalData/CUmUnit.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/IAttack.h"
#include "GlobalData/IItem.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/TRaceType.h"
#include "GlobalData/TUnitModifier.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamLookup.h"
#include "ScenLib/StreamOpener.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Indexed by ESlot: entry i is the record field for m_equipment[i]. Reordering either side alone
// would load items into the wrong slots, for instance a banner into the tome slot.
constexpr const char* kStackSlotFields[CNorStack::kSlotCount] = {
    "BANNER", "TOME", "BATTLE1", "BATTLE2", "ARTIFACT1", "ARTIFACT2", "BOOTS"};

// Null covers an empty id, global data that is not loaded, an unknown id and a record of another
// class. The equip checks take null as a refusal, while ItemAddsToLeader takes it as "nothing
// known against the item".
const TUnitModifier* FindStackModifierRecord(const CNorvastID& id) {
    if (id.IsEmpty()) return nullptr;
    const CGlobalData* globals = GlobalDataGet();
    const CGlobalObjectTable* table = globals ? globals->GetModifiers() : nullptr;
    return table ? dynamic_cast<const TUnitModifier*>(table->Find(id)) : nullptr;
}

bool IsPotionCategory(const LItemCategory& category) {
    return category == LItemCategory::L_POTION_BOOST || category == LItemCategory::L_POTION_HEAL ||
           category == LItemCategory::L_POTION_REVIVE || category == LItemCategory::L_POTION_PERMANENT;
}

// Potions are let in by category because they need no equipment view. A null type gives false, so
// callers may pass the result of a failed lookup straight in.
bool IsEquippableItemType(const IItem* type) {
    return type && (QueryIItemExEquipment(type) || IsPotionCategory(type->GetCategory()));
}

// The equipment modifier of an item type; empty when it has none.
CNorvastID EquipmentModifierOf(const IItem* type) {
    const IItemExEquipment* equipment = QueryIItemExEquipment(type);
    return equipment ? equipment->GetModifierId() : CNorvastID();
}

// The leader ability a category needs; null when it needs none.
const LLeaderAbility* AbilityForCategory(const LItemCategory& category) {
    if (category == LItemCategory::L_ARMOR || category == LItemCategory::L_WEAPON)
        return &LLeaderAbility::L_WEAPON_ARMOR_USE;
    if (category == LItemCategory::L_JEWEL) return &LLeaderAbility::L_JEWELRY_USE;
    if (category == LItemCategory::L_BANNER) return &LLeaderAbility::L_BANNER_USE;
    if (category == LItemCategory::L_ORB) return &LLeaderAbility::L_ORB_USE;
    if (category == LItemCategory::L_TALISMAN) return &LLeaderAbility::L_TALISMAN_USE;
    if (category == LItemCategory::L_TRAVEL_ITEM) return &LLeaderAbility::L_TRAVEL_ITEM_USE;
    return nullptr;
}

const TRaceType* FindRaceRecord(const CNorvastID& race) {
    const CGlobalData* globals = GlobalDataGet();
    const CGlobalObjectTable* races = globals ? globals->GetRaces() : nullptr;
    return races ? dynamic_cast<const TRaceType*>(races->Find(race)) : nullptr;
}

// A type without a soldier view, or with a race that has no record, gives a default-constructed
// category instead of an error.
LRaceCategory RaceCategoryOfType(const IUsUnit* type) {
    const IUsSoldier* soldier = QueryIUsSoldier(type);
    const TRaceType* race = soldier ? FindRaceRecord(soldier->GetRaceId()) : nullptr;
    return race ? race->GetCategory() : LRaceCategory();
}

} // namespace

// The slot array is handed over in the body because m_equipment is declared after m_inventory: by
// then every member has been constructed.
CNorStack::CNorStack(const CNorvastID& id) : IMapElement(1, 1), INorScenarioObject(id), m_group(this) {
    m_inventory.SetStack(this, m_equipment);
}

CNorStack::~CNorStack() = default;

CNorvastID CNorStack::GetSlot(int32_t slot) const {
    return slot >= 0 && slot < kSlotCount ? m_equipment[slot] : CNorvastID();
}

bool CNorStack::StandsInside(const CNorvastID& fortification, const CKyPoint& cell) const {
    return m_inside == fortification && GetPosition() == cell;
}

// The range is tested on the full int32_t before narrowing; a cast first would turn 263 into 7 and
// let it pass.
bool CNorStack::SetFacing(int32_t facing) {
    if (facing < 0 || facing > kMaxFacing) return false;
    m_facing = static_cast<uint8_t>(facing);
    return true;
}

bool CNorStack::SlotAcceptsCategory(int32_t slot, const LItemCategory& category) {
    using L = LItemCategory;
    // The paired slots are interchangeable: either battle slot takes a potion, orb or talisman,
    // and either artifact slot takes armour or a weapon. An orb therefore fits slots 2 and 3 and
    // is refused by the other five.
    switch (slot) {
    case kSlotBanner:
        return category == L::L_BANNER;
    case kSlotTome:
        return category == L::L_JEWEL;
    case kSlotBattle1:
    case kSlotBattle2:
        return IsPotionCategory(category) || category == L::L_ORB || category == L::L_TALISMAN;
    case kSlotArtifact1:
    case kSlotArtifact2:
        return category == L::L_ARMOR || category == L::L_WEAPON;
    case kSlotBoots:
        return category == L::L_TRAVEL_ITEM;
    default:
        return false;
    }
}

// Reads m_owner, so the new owner must be stored before this runs. A neutral stack gets L_STAND,
// which also makes ChangeAiOrder refuse until ChangeOrder sets L_NORMAL.
void CNorStack::ResetOrders(INorvastObjectMap* map) {
    m_order = IsNeutralPlayer(m_owner, map) ? LOrderCategory::L_STAND : LOrderCategory::L_NORMAL;
    m_orderTarget = CNorvastID();
    m_aiOrder = LOrderCategory::L_NORMAL;
    m_aiOrderTarget = CNorvastID();
}

bool CNorStack::Initialize(INorvastObjectMap* map, const CNorvastID& leader, const CNorvastID& owner,
                           const CNorvastID& subRace, const CKyPoint& position) {
    const CNorUnit* unit = GetUnit(map, leader);
    const IUsStackLeader* view = unit ? QueryIUsStackLeader(unit->GetType()) : nullptr;
    if (!view) return false;
    const IUsSoldier* soldier = QueryIUsSoldier(unit->GetType());
    const IAttack* attack = soldier ? soldier->GetAttack() : nullptr;
    // A true value implies that the soldier view exists, because the attack was read through it;
    // the next line relies on this when it calls soldier->IsSizeSmall().
    const bool fromAfar = attack && !(attack->GetAttackReach() == LAttackReach::L_ADJACENT);
    const int32_t place = fromAfar && soldier->IsSizeSmall() ? 3 : 2;
    if (!m_group.InitWithUnit(leader, place, map)) return false;
    // Stored directly and not through SetLeader, since the leader view was already checked at the
    // top.
    m_leader = leader;
    m_leaderAlive = unit->IsAlive();

    // Initialisation is a change of its own: the mutators' visitor only marks the caller.
    class CInitVisitor : public CScenarioVisitor {
    public:
        using CScenarioVisitor::CScenarioVisitor;
        bool CanApply() const override { return true; }
        bool Apply() override { return true; }
    } visitor(map);
    if (!m_inventory.CanHold(m_id, map)) return false;
    if (!Move(map, visitor, position, false)) return false;
    if (!ChangeOwner(map, visitor, owner, subRace)) return false;

    // A new stack starts with its full movement. Clamping happens before the narrowing cast, so a
    // type with movement 120 gives 100, the highest value Stream accepts.
    m_move = static_cast<uint8_t>(std::clamp(view->GetMovement(), 0, kMaxMove));
    m_facing = 0;
    m_upgradeCount = 0;
    m_invisible = false;
    m_aiIgnore = false;
    // ChangeOwner resets the orders just when the owner differs from the stored one; this call
    // gives the starting orders in either case.
    ResetOrders(map);
    // The level is taken from the leader's soldier view, with 0 when there is none, so a new stack
    // may hold a value below kMinCreationLevel.
    m_creationLevel = soldier ? soldier->GetLevel() : 0;
    return true;
}

// Takes no modifiers off units. Items must be unequipped while the units are still there, because
// afterwards the slots no longer tell which modifiers were given.
void CNorStack::ClearSlotsAndOwner() {
    for (CNorvastID& slot : m_equipment)
        slot = CNorvastID();
    m_owner = CNorvastID();
    m_subRace = CNorvastID();
}

bool CNorStack::Move(INorvastObjectMap* map, const CScenarioVisitor&, const CKyPoint& position,
                     bool skipMapCheck) {
    // A stack inside follows its fortification: the fortification must already stand on the target
    // cell and name this stack. Moving anywhere else requires ExitFortification first.
    if (IsInside()) {
        const CFortification* fortification = GetFortification(map, m_inside);
        if (!fortification || !(fortification->GetPosition() == position) ||
            fortification->GetVisitingStack() != m_id)
            return false;
    }
    const CNorvastMap* norvastMap = GetNorvastMap(map);
    if (!norvastMap) return false;
    if (!skipMapCheck && !norvastMap->IsInside(position)) return false;
    // The plan is not addressed here, yet IsValid expects it to list the stack at this cell, so a
    // caller has to keep the two in step.
    SetPosition(position);
    return true;
}

bool CNorStack::EnterFortification(INorvastObjectMap* map, const CScenarioVisitor&,
                                   const CNorvastID& fortification) {
    // One fortification must be left before another is entered. The cell is not compared here, but
    // IsValid wants both on the same one, and Move refuses other cells once m_inside is set; bring
    // the stack to the fortification's cell before entering.
    if (IsInside()) return false;
    const CFortification* object = GetFortification(map, fortification);
    if (!object || object->GetSubRace() != m_subRace || object->GetVisitingStack() != m_id) return false;
    m_inside = fortification;
    return true;
}

bool CNorStack::ExitFortification(INorvastObjectMap* map, const CScenarioVisitor&) {
    if (!IsInside()) return false;
    const CFortification* object = GetFortification(map, m_inside);
    // The fortification lets go first, then the stack. Between the two steps m_inside still names
    // a fortification that no longer names the stack, and both IsValid and Move answer false.
    if (!object || !object->GetVisitingStack().IsEmpty()) return false;
    m_inside = CNorvastID();
    return true;
}

bool CNorStack::ChangeOwner(INorvastObjectMap* map, const CScenarioVisitor&, const CNorvastID& owner,
                            const CNorvastID& subRace) {
    // An unchanged owner skips the player lookup and keeps the current orders. For a new one the
    // player is checked before anything is stored, so a refusal leaves owner, orders and sub-race
    // as they were.
    if (owner != m_owner) {
        if (!GetPlayer(map, owner)) return false;
        m_owner = owner;
        ResetOrders(map);
    }
    // Not checked against the owner here; IsValid later demands that a non-empty sub-race belongs
    // to the owning player.
    if (subRace != m_subRace) m_subRace = subRace;
    return true;
}

bool CNorStack::ChangeMoveAllowance(INorvastObjectMap* map, const CScenarioVisitor&, int32_t delta) {
    const CNorUnit* leader = GetUnit(map, m_leader);
    const IUsStackLeader* view = leader ? QueryIUsStackLeader(leader->GetType()) : nullptr;
    // The limit comes from the leader's current type, so a transformation can change it, whereas
    // GetLeaderValue reads the original type. Being at most 100, it keeps the result within
    // uint8_t.
    const int64_t high = view ? std::clamp(view->GetMovement(), 0, kMaxMove) : 0;
    // The sum is formed in 64 bits so that an extreme delta cannot overflow. With 20 left and a
    // leader movement of 30, +15 gives 30 and -50 gives 0.
    m_move = static_cast<uint8_t>(std::clamp<int64_t>(int64_t{m_move} + delta, 0, high));
    return true;
}

// Dropping the AI order here, together with the test in ChangeAiOrder, means these two calls never
// leave a fresh AI order beside an order other than L_NORMAL. Order and target are stored without
// a check.
bool CNorStack::ChangeOrder(INorvastObjectMap*, const CScenarioVisitor&, const LOrderCategory& order,
                            const CNorvastID& target) {
    m_order = order;
    m_orderTarget = target;
    m_aiOrder = LOrderCategory::L_NORMAL;
    m_aiOrderTarget = CNorvastID();
    return true;
}

bool CNorStack::ChangeAiOrder(INorvastObjectMap*, const CScenarioVisitor&, const LOrderCategory& order,
                              const CNorvastID& target) {
    if (!(m_order == LOrderCategory::L_NORMAL)) return false;
    m_aiOrder = order;
    m_aiOrderTarget = target;
    return true;
}

bool CNorStack::SetLeaderAlive(const CScenarioVisitor&, bool alive) {
    m_leaderAlive = alive;
    return true;
}

bool CNorStack::ChangeUpgradeCount(INorvastObjectMap*, const CScenarioVisitor&, bool increase) {
    if (increase) {
        const CGlobalData* globals = GlobalDataGet();
        const GlobalVariables* variables = globals ? globals->GetGlobalVariables() : nullptr;
        // The UINT8_MAX test matters when the rule variable is above 255: without it the increment
        // would wrap the counter from 255 to 0. Without global data there is no known limit, so
        // raising is refused while lowering still works.
        if (!variables || m_upgradeCount >= variables->LeaderMaxAbilities() || m_upgradeCount == UINT8_MAX)
            return false;
        ++m_upgradeCount;
        return true;
    }
    if (m_upgradeCount == 0) return false;
    --m_upgradeCount;
    return true;
}

// The range is enforced for this change alone; Initialize and Stream store the level they get from
// the leader's type or the record.
bool CNorStack::ChangeCreationLevel(const CScenarioVisitor&, int32_t level) {
    if (level < kMinCreationLevel || level > kMaxCreationLevel) return false;
    m_creationLevel = level;
    return true;
}

// Answers for the leader, the category and the ability, but not for whether the slot is free or
// the inventory holds the item. EquipItem tests those two and does not repeat the slot category or
// ability tests, so a caller needs both methods.
bool CNorStack::CanEquipItem(const INorvastObjectMap* map, const CNorvastID& item, int32_t slot,
                             bool checkModifier) const {
    const CNorItem* object = GetItem(map, item);
    const IItem* type = object ? FindItemType(object->GetItemType()) : nullptr;
    if (!type || !SlotAcceptsCategory(slot, type->GetCategory())) return false;
    if (!IsEquippableItemType(type)) return false;
    // A stack read from a file or a message may have lost its leader: nobody can equip then.
    const CNorUnit* leader = GetUnit(map, m_leader);
    const IUsStackLeader* view = leader ? QueryIUsStackLeader(leader->GetType()) : nullptr;
    if (!view) return false;
    if (checkModifier) {
        const CNorvastID modifier = EquipmentModifierOf(type);
        // A type without a modifier, such as a potion, has nothing to apply. A modifier id without
        // a record is refused, since it cannot be tested against the leader.
        if (!modifier.IsEmpty()) {
            const TUnitModifier* record = FindStackModifierRecord(modifier);
            if (!record || !record->CanApplyTo(leader->GetType())) return false;
        }
    }
    const LLeaderAbility* ability = AbilityForCategory(type->GetCategory());
    return !ability || view->HasAbility(*ability);
}

// Takes an item type id, not the id of an item in the scenario. After the leader checks the answer
// is true unless an overlap is found, so an unknown type or a missing modifier record also gives
// true.
bool CNorStack::ItemAddsToLeader(const INorvastObjectMap* map, const CNorvastID& itemType) const {
    const CNorUnit* leader = GetUnit(map, m_leader);
    const IUsStackLeader* view = leader ? QueryIUsStackLeader(leader->GetType()) : nullptr;
    const IUsSoldier* soldier = leader ? QueryIUsSoldier(leader->GetType()) : nullptr;
    if (!view || !soldier) return false;
    const IItem* type = FindItemType(itemType);
    if (!type) return true;
    const LItemCategory& category = type->GetCategory();
    if (!(category == LItemCategory::L_TRAVEL_ITEM || category == LItemCategory::L_JEWEL ||
          category == LItemCategory::L_BANNER))
        return true;
    const TUnitModifier* record = FindStackModifierRecord(EquipmentModifierOf(type));
    const CUmModifier* prototype = record ? record->GetPrototype() : nullptr;
    if (!prototype) return true;
    // The prototype has one concrete class, and the cast to the other may be null. Each test below
    // therefore needs both the element flag and the matching part before it reads the elements.
    const auto* stackPart = dynamic_cast<const CUmStack*>(prototype);
    const auto* unitPart = dynamic_cast<const CUmUnit*>(prototype);
    // The first element that the leader already has settles the answer as false; the remaining
    // elements are then not looked at.
    if (prototype->HasElement(kUmMoveAbility) && stackPart &&
        view->CanMoveOn(stackPart->GetElements().moveGround))
        return false;
    if (prototype->HasElement(kUmLeaderAbility) && stackPart &&
        view->HasAbility(stackPart->GetElements().leaderAbility))
        return false;
    if (unitPart) {
        const CUmUnit::Elements& elements = unitPart->GetElements();
        if (prototype->HasElement(kUmImmunityAlways) &&
            soldier->GetImmunityBySource(elements.immunitySource) == LImmuneCat::L_ALWAYS)
            return false;
        if (prototype->HasElement(kUmImmunityClassAlways) &&
            soldier->GetImmunityByClass(elements.immunityClass) == LImmuneCat::L_ALWAYS)
            return false;
        // A one-time immunity is pointless beside any immunity the leader has, while a permanent
        // one is pointless just beside L_ALWAYS. A leader with a one-time fire immunity thus still
        // gains from a permanent one, but not from a second one-time item.
        if (prototype->HasElement(kUmImmunityOnce) &&
            !(soldier->GetImmunityBySource(elements.immunitySource) == LImmuneCat::L_NOTIMMUNE))
            return false;
        if (prototype->HasElement(kUmImmunityClassOnce) &&
            !(soldier->GetImmunityByClass(elements.immunityClass) == LImmuneCat::L_NOTIMMUNE))
            return false;
    }
    return true;
}

// True also means "nothing to do": an empty slot, an item without a modifier, or a leader's item
// asked for another unit. False means that the unit is not in the group, the slot is out of range,
// the unit cannot be had for change, or it refused the modifier.
bool CNorStack::ApplySlotToUnit(INorvastObjectMap* map, const CNorvastID& unit, int32_t slot, bool apply) {
    if (!m_group.HasUnit(unit) || slot < 0 || slot >= kSlotCount) return false;
    const CNorvastID item = GetEquippedItem(slot);
    if (item.IsEmpty()) return true;
    const CNorItem* object = GetItem(map, item);
    const IItem* type = object ? FindItemType(object->GetItemType()) : nullptr;
    if (!type || !QueryIItemExEquipment(type)) return true;
    const CNorvastID modifier = EquipmentModifierOf(type);
    if (modifier.IsEmpty()) return true;
    // Depends on m_leader at the time of the call. With boots and six units, five return here
    // untouched and the leader goes on to the modifier; a banner passes for all six.
    if (!(type->GetCategory() == LItemCategory::L_BANNER) && unit != m_leader) return true;
    CNorUnit* target = GetUnitForChange(map, unit);
    if (!target) return false;
    return apply ? target->AddModifier(modifier) : target->RemoveModifier(modifier);
}

bool CNorStack::ApplySlotToAllUnits(INorvastObjectMap* map, int32_t slot, bool apply) {
    // A copy of the ids, so positions stay fixed between the forward pass and the undo loop.
    const KyVector<CNorvastID> units = m_group.GetUnits();
    for (size_t i = 0; i < units.size(); ++i) {
        if (ApplySlotToUnit(map, units[i], slot, apply)) continue;
        // The units done so far are put back as they were, so that a refusal changes nothing.
        for (size_t j = 0; j < i; ++j)
            ApplySlotToUnit(map, units[j], slot, !apply);
        return false;
    }
    return true;
}

bool CNorStack::EquipItem(INorvastObjectMap* map, const CScenarioVisitor&, const CNorvastID& item,
                          int32_t slot) {
    // Free means free by GetEquippedItem, so a slot whose item has left the inventory can be
    // filled again.
    if (slot < 0 || slot >= kSlotCount || !GetEquippedItem(slot).IsEmpty()) return false;
    if (item.IsEmpty() || m_inventory.FindItem(item) < 0) return false;
    const CNorItem* object = GetItem(map, item);
    const IItem* type = object ? FindItemType(object->GetItemType()) : nullptr;
    if (!IsEquippableItemType(type)) return false;
    const CNorUnit* leader = GetUnit(map, m_leader);
    if (!leader || !leader->GetType()) return false;
    const CNorvastID modifier = EquipmentModifierOf(type);
    if (!modifier.IsEmpty()) {
        // Tested against the leader even for a banner, which reaches all units; for the others the
        // result of AddModifier decides.
        const TUnitModifier* record = FindStackModifierRecord(modifier);
        if (!record || !record->CanApplyTo(leader->GetType())) return false;
    }
    // May be a non-empty id of an item that left the inventory, so the old entry is kept for the
    // refusal and not assumed empty.
    const CNorvastID previous = m_equipment[slot];
    // The slot must be filled before the modifiers go on, because ApplySlotToUnit finds the item
    // through the slot. With the old entry still there it would report success and change nothing.
    m_equipment[slot] = item;
    if (!ApplySlotToAllUnits(map, slot, true)) {
        m_equipment[slot] = previous;
        return false;
    }
    return true;
}

bool CNorStack::UnequipItem(INorvastObjectMap* map, const CScenarioVisitor&, int32_t slot) {
    // Empty once the inventory has lost the item, and then nothing can be taken off. Unequip
    // before removing an item from the inventory, or its modifier stays on the units.
    const CNorvastID item = GetEquippedItem(slot);
    if (item.IsEmpty()) return false;
    const CNorItem* object = GetItem(map, item);
    const IItem* type = object ? FindItemType(object->GetItemType()) : nullptr;
    if (!IsEquippableItemType(type)) return false;
    // The mirror of EquipItem: modifiers come off while the slot still names the item, and the
    // slot is cleared last. If a unit refuses, the slot stays filled.
    if (!ApplySlotToAllUnits(map, slot, false)) return false;
    m_equipment[slot] = CNorvastID();
    return true;
}

bool CNorStack::SetLeader(INorvastObjectMap* map, const CNorvastID& unit) {
    // Clearing leaves m_leaderAlive at its last value and picks no successor.
    if (unit.IsEmpty()) {
        m_leader = CNorvastID();
        return true;
    }
    const CNorUnit* object = GetUnit(map, unit);
    if (!object) return false;
    m_leaderAlive = object->IsAlive();
    if (!QueryIUsStackLeader(object->GetType())) return false;
    m_leader = unit;
    return true;
}

// Call this once the unit is in the group and, if it is to lead, already is the leader:
// ApplySlotToUnit refuses strangers and passes the tome's modifier to m_leader alone.
bool CNorStack::OnUnitAdded(INorvastObjectMap* map, const CNorvastID& unit) {
    return ApplySlotToUnit(map, unit, kSlotBanner, true) && ApplySlotToUnit(map, unit, kSlotTome, true);
}

// Call this while the unit is still in the group and still the leader. Once m_leader is cleared,
// the tome step would return true without taking the modifier off.
bool CNorStack::OnUnitRemoved(INorvastObjectMap* map, const CNorvastID& unit) {
    return ApplySlotToUnit(map, unit, kSlotBanner, false) && ApplySlotToUnit(map, unit, kSlotTome, false);
}

CNorvastID CNorStack::GetEquippedItem(int32_t slot) const {
    if (slot < 0 || slot >= kSlotCount) return CNorvastID();
    const CNorvastID& item = m_equipment[slot];
    // FindItem gives a negative index for an absent item. The slot entry itself is left alone, so
    // GetSlot and this method can differ.
    if (item.IsEmpty() || m_inventory.FindItem(item) >= 0) return item;
    return CNorvastID();
}

// Compares raw entries without asking the inventory, so an item that has left it still counts
// while a slot names it. The empty id matches any empty slot.
bool CNorStack::IsItemEquipped(const CNorvastID& item) const {
    for (const CNorvastID& slot : m_equipment)
        if (slot == item) return true;
    return false;
}

bool CNorStack::IsLeaderIllusion(const INorvastObjectMap* map) const {
    const CNorUnit* leader = GetUnit(map, m_leader);
    return leader && CastToIUsIllusion(leader->GetType());
}

// Returns the type's movement as it stands, without the kMaxMove clamp that Initialize and
// ChangeMoveAllowance apply.
int32_t CNorStack::GetLeaderValue(const INorvastObjectMap* map) const {
    const CNorUnit* leader = GetUnit(map, m_leader);
    const IUsStackLeader* view = leader ? QueryIUsStackLeader(leader->GetOriginalType()) : nullptr;
    return view ? view->GetMovement() : 0;
}

bool CNorStack::HasLivingUnit(const INorvastObjectMap* map) const {
    for (const CNorvastID& unit : m_group.GetUnits()) {
        const CNorUnit* object = GetUnit(map, unit);
        if (object && object->IsAlive()) return true;
    }
    return false;
}

// One sequence serves reading and writing: each call passes the address of a value that is either
// filled or written out. Adding or moving a field here changes both directions together.
void CNorStack::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    StreamOpener opener(env, scenstream::kStack, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    m_group.Stream(env, m_id);
    m_inventory.Stream(env, m_id);
    INorvastStream& s = *opener;
    char text[CNorvastID::kTextSize];
    s.BegRecord();
    // A copy, so the id found in a record cannot replace the id under which the object already
    // exists.
    CNorvastID stackId = m_id;
    s.StreamId("STACK_ID", &stackId);
    if (s.HasField("SRCTMPL_ID")) s.StreamId("SRCTMPL_ID", &m_sourceTemplate);
    s.StreamId("LEADER_ID", &m_leader);
    s.StreamBool("LEADR_ALIV", &m_leaderAlive);
    CKyPoint position = GetPosition();
    StreamPoint(s, "POS_X", "POS_Y", &position);
    // The position travels through a local because it sits behind a getter and setter. When
    // writing, this stores the same cell again; the AI priority below works the same way.
    SetPosition(position);
    // The stack keeps no morale: 0 is written, and a value read is dropped.
    uint8_t morale = 0;
    s.StreamByte("MORALE", &morale);
    s.StreamByte("MOVE", &m_move);
    // Tested right after the field is streamed, in both directions. The value is unsigned, so the
    // upper bound is enough: 100 passes, 101 throws.
    if (m_move > kMaxMove)
        ThrowScenarioFormatted("NorStack: Invalid movement '%d' for '%s'", m_move, m_id.ToString(text));
    s.StreamByte("FACING", &m_facing);
    if (m_facing > kMaxFacing)
        ThrowScenarioFormatted("NorStack: Invalid facing '%d' for '%s'", m_facing, m_id.ToString(text));
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        s.StreamId(kStackSlotFields[slot], &m_equipment[slot]);
    s.StreamId("OWNER", &m_owner);
    s.StreamId("INSIDE", &m_inside);
    if (s.HasField("SUBRACE")) s.StreamId("SUBRACE", &m_subRace);
    s.StreamBool("INVISIBLE", &m_invisible);
    s.StreamBool("AI_IGNORE", &m_aiIgnore);
    s.StreamByte("UPGCOUNT", &m_upgradeCount);
    const CEnumConstantTable<LOrderCategory>* orders = LoadedEnumTable<LOrderCategory>();
    StreamLookup(s, "ORDER", m_order, orders);
    s.StreamId("ORDER_TARG", &m_orderTarget);
    if (s.HasField("AIORDER")) {
        StreamLookup(s, "AIORDER", m_aiOrder, orders);
        s.StreamId("AIORDERTAR", &m_aiOrderTarget);
    } else if (s.IsReading()) {
        // A record without the AI order fields gets the same defaults as ResetOrders, so no
        // earlier value survives the read.
        m_aiOrder = LOrderCategory::L_NORMAL;
        m_aiOrderTarget = CNorvastID();
    }
    int32_t priority = GetAiPriority();
    s.StreamInt("AIPRIORITY", &priority);
    SetAiPriority(priority);
    s.StreamInt("CREAT_LVL", &m_creationLevel);
    s.StreamInt("NBBATTLE", &m_battleCount);
    s.EndRecord();
    opener.Close();
}

void CNorStack::FillSchemaSample() {
    m_inventory.FillSchemaSample();
}

bool CNorStack::IsValid(INorvastObjectMap* map) {
    const CNorvastPlan* plan = GetNorvastPlan(map);
    if (!plan || !plan->IsObjectAt(GetPosition(), m_id)) return false;
    if (IsInside()) {
        const CFortification* fortification = GetFortification(map, m_inside);
        if (!fortification || fortification->GetVisitingStack() != m_id ||
            !(fortification->GetPosition() == GetPosition()))
            return false;
    }
    // One living unit is enough, and it need not be the leader. A stack without a leader also
    // passes, since the next test skips an empty id.
    if (!HasLivingUnit(map) || !m_group.IsValid(map)) return false;
    // A leader that is no unit of the stack is a reference to nothing the stack holds.
    if (!m_leader.IsEmpty() && !m_group.HasUnit(m_leader)) return false;
    if (m_owner.IsEmpty() || !GetPlayer(map, m_owner)) return false;
    // An empty sub-race is accepted. One that is set must resolve to a sub-race object whose
    // player is the stack's owner, which catches a ChangeOwner call given mismatched ids.
    if (!m_subRace.IsEmpty()) {
        const auto* subRace = ScenarioObjectCast<CNorSubRace>(map->FindObject(m_subRace));
        if (!subRace || subRace->GetPlayer() != m_owner) return false;
    }
    return m_inventory.IsValid(map);
}

CNorStack* GetStack(const INorvastObjectMap* map, const CNorvastID& id) {
    return map ? ScenarioObjectCast<CNorStack>(map->FindObject(id)) : nullptr;
}

CNorStack* GetStackForChange(INorvastObjectMap* map, const CNorvastID& id) {
    // Establishes the class before the object is requested for change. The static_cast below
    // depends on it, since the same id is looked up again.
    if (!GetStack(map, id)) return nullptr;
    return static_cast<CNorStack*>(map->FindObjectForChange(id));
}

CKyPoint GetStackPosition(const INorvastObjectMap* map, const CNorvastID& stack) {
    const CNorStack* object = GetStack(map, stack);
    if (!object) return CKyPoint(-1, -1);
    CKyPoint entrance;
    // If no entrance can be determined, the stack's own cell is the answer, not (-1, -1).
    if (object->IsInside() && GetFortificationEntrance(object->GetInside(), map, entrance)) return entrance;
    return object->GetPosition();
}

const TRaceType* GetOwnerRaceType(const INorvastObjectMap* map, const CNorStack* stack) {
    if (!map || !stack) return nullptr;
    const CNorPlayer* owner = GetPlayer(map, stack->GetOwner());
    return owner ? owner->FindRaceType() : nullptr;
}

LRaceCategory GetStackLeaderRace(const INorvastObjectMap* map, const CNorStack* stack) {
    const CNorUnit* leader = stack ? GetUnit(map, stack->GetLeader()) : nullptr;
    return leader ? RaceCategoryOfType(leader->GetOriginalType()) : LRaceCategory();
}

LSubRaceCategory GetStackLeaderSubRace(const INorvastObjectMap* map, const CNorStack* stack) {
    const CNorUnit* leader = stack ? GetUnit(map, stack->GetLeader()) : nullptr;
    const IUsSoldier* soldier = leader ? QueryIUsSoldier(leader->GetOriginalType()) : nullptr;
    return soldier ? soldier->GetSubRace() : LSubRaceCategory();
}

bool LeaderMovesOnAllGrounds(const INorvastObjectMap* map, const CNorvastID& stack) {
    const CNorStack* object = GetStack(map, stack);
    const CNorUnit* leader = object ? GetUnit(map, object->GetLeader()) : nullptr;
    const IUsStackLeader* view = leader ? QueryIUsStackLeader(leader->GetType()) : nullptr;
    return view && view->CanMoveOn(LGroundCategory::L_PLAIN) && view->CanMoveOn(LGroundCategory::L_FOREST) &&
           view->CanMoveOn(LGroundCategory::L_WATER);
}

bool CollectStacksInSquare(const INorvastObjectMap* map, const CKyPoint& centre, int32_t size,
                           bool includeInside, KyVector<CNorvastID>& out) {
    out.clear();
    if (!map) return true;
    // Integer division makes the square odd-sided: sizes 4 and 5 both give 2, five cells across,
    // and size 1 gives just the centre.
    const int64_t half = size / 2;
    for (iterator_omap it(map, kIdTypeStack); !it.IsEnd(); it.Next()) {
        const auto* stack = dynamic_cast<const CNorStack*>(it.GetObject());
        if (!stack || (stack->IsInside() && !includeInside)) continue;
        const CKyPoint& p = stack->GetPosition();
        // Widened to 64 bits before subtracting so that distant coordinates cannot overflow. The
        // stack's own cell is measured, not the fortification entrance that GetStackPosition would
        // give.
        if (std::llabs(int64_t{p.x} - centre.x) <= half && std::llabs(int64_t{p.y} - centre.y) <= half)
            out.push_back(*it.GetId());
    }
    return true;
}

void CollectPendingLeaderUpgrades(const INorvastObjectMap* map, const CNorvastID& player,
                                  KyVector<CNorvastID>& out) {
    out.clear();
    const CNorPlayer* owner = GetPlayer(map, player);
    if (!owner || IsNeutralPlayer(player, map)) return;
    const LRaceCategory race = owner->GetRaceCategory();
    for (iterator_omap it(map, kIdTypeStack); !it.IsEnd(); it.Next()) {
        const auto* stack = dynamic_cast<const CNorStack*>(it.GetObject());
        if (!stack || stack->GetOwner() != player) continue;
        const CNorUnit* leader = GetUnit(map, stack->GetLeader());
        if (!leader || CastToIUsNoble(leader->GetType())) continue;
        // Judges the leader's current type, unlike GetStackLeaderRace, so a leader transformed
        // into another race is passed over for as long as that lasts.
        if (!(RaceCategoryOfType(leader->GetType()) == race)) continue;
        // Repeats are intended: a stack with an upgrade count of 3 appears three times in a row,
        // one with 0 not at all.
        for (int32_t i = 0; i < stack->GetUpgradeCount(); ++i)
            out.push_back(*it.GetId());
    }
}

// Just the signs of the differences count, not the slope: from (5,5), both (6,20) and (20,6) give
// 7. Straight lines give 0 for larger y, 2 for smaller x, 4 for smaller y and 6 for larger x.
// Equal cells fall into the first test and give 4.
int32_t FacingTowards(const CKyPoint& from, const CKyPoint& to) {
    if (to.x == from.x) return to.y > from.y ? 0 : 4;
    if (to.x > from.x) return to.y > from.y ? 7 : (to.y == from.y ? 6 : 5);
    return to.y > from.y ? 1 : (to.y == from.y ? 2 : 3);
}

// The stack's group.

bool CNorUnitGroupStack::InitWithUnit(const CNorvastID& unit, int32_t place, INorvastObjectMap* map) {
    if (unit.IsEmpty()) return false;
    return CNorUnitGroup::InitWithUnit(unit, place, map);
}

int32_t CNorUnitGroupStack::GetCapacity(const INorvastObjectMap* map) const {
    // A forced capacity wins over the leader. Otherwise the leader's current type counts, and a
    // group not tied to a stack gets kPlaceCount.
    if (GetForcedCapacity() != kNotForced) return GetForcedCapacity();
    const CNorUnit* leader = m_stack ? GetUnit(map, m_stack->GetLeader()) : nullptr;
    const IUsStackLeader* view = leader ? QueryIUsStackLeader(leader->GetType()) : nullptr;
    return view ? view->GetLeadership() : kPlaceCount;
}

bool CNorUnitGroupStack::AddUnit(const CScenarioVisitor& visitor, const CNorvastID& unit, int32_t place,
                                 INorvastObjectMap* map) {
    // The base adds the unit first because OnUnitAdded needs it in the group. The leader is chosen
    // next, so that a unit which becomes leader also receives the tome's modifier.
    if (!CNorUnitGroup::AddUnit(visitor, unit, place, map)) return false;
    if (!m_stack) return true;
    // A unit of a leader's kind leads only a stack without a leader: a summoned form joining a led
    // stack in battle must not take the lead, or the stack would lose its leader when the form goes.
    const CNorUnit* object = GetUnit(map, unit);
    // The leader is looked up as an object, so an id that no longer resolves counts as no leader
    // and the newcomer may take over.
    if (object && QueryIUsStackLeader(object->GetType()) && !GetUnit(map, m_stack->GetLeader()) &&
        !m_stack->SetLeader(map, unit))
        return false;
    return m_stack->OnUnitAdded(map, unit);
}

bool CNorUnitGroupStack::RemoveUnit(const CScenarioVisitor& visitor, const CNorvastID& unit,
                                    INorvastObjectMap* map) {
    if (m_stack) {
        // The reverse of AddUnit: modifiers come off while the unit is still a member and perhaps
        // leader, then the leader is cleared, then the base lets the unit go.
        if (!m_stack->OnUnitRemoved(map, unit)) return false;
        if (m_stack->GetLeader() == unit && !m_stack->SetLeader(map, CNorvastID())) return false;
    }
    return CNorUnitGroup::RemoveUnit(visitor, unit, map);
}

bool CNorUnitGroupStack::CanRemoveUnit(const INorvastObjectMap* map, const CNorvastID& unit, bool flagA,
                                       bool) const {
    const CNorUnit* leader = m_stack ? GetUnit(map, m_stack->GetLeader()) : nullptr;
    if (!flagA) {
        if (!leader) return true;
        if (!leader->IsAlive()) return false;
    }
    // With a leader and two others, either of the others may go but the leader may not; once
    // alone, the leader may go too. This holds with `flagA` as well, which lifts just the
    // dead-leader refusal above.
    return !(leader && leader->GetId() == unit && GetUnitCount() > 1);
}

bool CNorUnitGroupStack::CanJoinStack(const INorvastObjectMap* map, const CNorvastID& unitType,
                                      bool flag) const {
    const CNorUnit* leader = m_stack ? GetUnit(map, m_stack->GetLeader()) : nullptr;
    // `flag` excuses a dead leader but not a second leader type. Without a leader both tests are
    // skipped, so a leader type may join and AddUnit then makes it the leader.
    if (leader && ((!flag && !leader->IsAlive()) || IsStackLeaderType(unitType))) return false;
    if (!IsFlagOOn(map) && IsGuardianType(unitType)) return false;
    return true;
}
