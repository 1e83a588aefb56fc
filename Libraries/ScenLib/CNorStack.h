#pragma once
// A stack: up to six units led by a leader unit, standing on one map cell, moving, carrying an
// inventory and equipping items in seven slots. Its units live in its unit group, its items in its
// inventory; an equipped item stays in the inventory. A banner's modifier acts on every unit of the
// stack, every other equipped item's on the leader only.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/KyVector.h"
#include "ScenLib/CNorInventory.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/IAiPriority.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/IVisitingStack.h"
#include "ScenLib/ScenIdTypes.h"

#include <cstdint>

class CNorStack;
class CScenarioVisitor;
class TRaceType;

// The units of a stack. The stack follows its units: a joining stack-leader type becomes its leader,
// and the equipment's modifiers go on and off the units that join and leave.
class CNorUnitGroupStack : public CNorUnitGroup {
public:
    CNorUnitGroupStack() = default;
    explicit CNorUnitGroupStack(CNorStack* stack) : m_stack(stack) {}
    CNorStack* GetStack() const { return m_stack; }
    void SetStack(CNorStack* stack) { m_stack = stack; }

    // A stack never starts empty: refused without a unit.
    bool InitWithUnit(const CNorvastID& unit, int32_t place, INorvastObjectMap* map) override;
    // The forced capacity, else the leadership of the leader's type, else 6.
    int32_t GetCapacity(const INorvastObjectMap* map) const override;
    bool AddUnit(const CScenarioVisitor& visitor, const CNorvastID& unit, int32_t place,
                 INorvastObjectMap* map) override;
    bool RemoveUnit(const CScenarioVisitor& visitor, const CNorvastID& unit, INorvastObjectMap* map) override;
    // `flagA` lets a dead leader's stack give up units; the leader leaves last.
    bool CanRemoveUnit(const INorvastObjectMap* map, const CNorvastID& unit, bool flagA,
                       bool flagB) const override;
    // Refused for a second leader, for any unit while the leader is dead (unless `flag`), and for a
    // guardian while the scenario's flag O is off.
    virtual bool CanJoinStack(const INorvastObjectMap* map, const CNorvastID& unitType, bool flag) const;

private:
    CNorStack* m_stack = nullptr;
};

class CNorStack : public IMapElement, public INorScenarioObject, public IAiPriority, public IVisitingStack {
public:
    static constexpr int kType = kIdTypeStack;
    static constexpr int32_t kSlotCount = CNorInventoryStack::kEquipmentSlots;
    // The equipment slots.
    enum ESlot : int32_t {
        kSlotBanner = 0,
        kSlotTome = 1,
        kSlotBattle1 = 2,
        kSlotBattle2 = 3,
        kSlotArtifact1 = 4,
        kSlotArtifact2 = 5,
        kSlotBoots = 6,
    };
    static constexpr int32_t kMaxMove = 100;
    static constexpr int32_t kMaxFacing = 7;
    static constexpr int32_t kMinCreationLevel = 1;
    static constexpr int32_t kMaxCreationLevel = 99;

    explicit CNorStack(const CNorvastID& id);
    ~CNorStack() override;
    // The group and the inventory point back at their stack.
    CNorStack(const CNorStack&) = delete;
    CNorStack& operator=(const CNorStack&) = delete;

    // Sets up a new stack around its leader unit (placed at 3 when it is small and strikes from
    // afar, else at 2), placed on the map and owned; false at the first refusal.
    virtual bool Initialize(INorvastObjectMap* map, const CNorvastID& leader, const CNorvastID& owner,
                            const CNorvastID& subRace, const CKyPoint& position);
    // Empties the equipment slots, the owner and the sub-race: the last step of emptying the stack
    // (ClearStack), once its leader, units and items are gone.
    void ClearSlotsAndOwner();

    // Stream: the group, the inventory, then one record of "SStack.dbf".
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;
    void FillSchemaSample() override;
    // In the plan at its position; inside a fortification that names it and stands on its cell; a
    // living unit and a valid group; a player as owner; a sub-race of that player; a valid inventory.
    bool IsValid(INorvastObjectMap* map) override;
    const IMapElement* GetMapElement() const override { return this; }

    const CNorvastID& GetSourceTemplate() const { return m_sourceTemplate; }
    const CNorvastID& GetLeader() const { return m_leader; }
    bool IsLeaderAlive() const { return m_leaderAlive; }
    const CNorUnitGroupStack& GetGroup() const { return m_group; }
    CNorUnitGroupStack& GetGroup() { return m_group; }
    const CNorInventoryStack& GetInventory() const { return m_inventory; }
    CNorInventoryStack& GetInventory() { return m_inventory; }
    // The raw slot entry, even for an item that left the inventory; empty outside 0..6.
    CNorvastID GetSlot(int32_t slot) const;
    const CNorvastID& GetOwner() const override { return m_owner; }
    const CNorvastID& GetSubRace() const { return m_subRace; }
    const CNorvastID& GetInside() const { return m_inside; }
    bool IsInside() const { return !m_inside.IsEmpty(); }
    bool StandsInside(const CNorvastID& fortification, const CKyPoint& cell) const override;
    int32_t GetMove() const { return m_move; }
    int32_t GetFacing() const { return m_facing; }
    int32_t GetUpgradeCount() const { return m_upgradeCount; }
    bool IsInvisible() const { return m_invisible; }
    bool GetAiIgnore() const { return m_aiIgnore; }
    const LOrderCategory& GetOrder() const { return m_order; }
    const CNorvastID& GetOrderTarget() const { return m_orderTarget; }
    const LOrderCategory& GetAiOrder() const { return m_aiOrder; }
    const CNorvastID& GetAiOrderTarget() const { return m_aiOrderTarget; }
    int32_t GetCreationLevel() const { return m_creationLevel; }
    int32_t GetBattleCount() const { return m_battleCount; }

    // Fields the game writes directly.
    void SetSourceTemplate(const CNorvastID& source) { m_sourceTemplate = source; }
    void SetInvisible(bool invisible) { m_invisible = invisible; }
    void SetAiIgnore(bool ignore) { m_aiIgnore = ignore; }
    void SetBattleCount(int32_t count) { m_battleCount = count; }
    // Refused above 7.
    bool SetFacing(int32_t facing);

    // The changes. False refuses and changes nothing.
    // Inside a fortification only onto its cell while it names this stack; the map must exist and,
    // unless `skipMapCheck`, hold the cell.
    bool Move(INorvastObjectMap* map, const CScenarioVisitor& visitor, const CKyPoint& position,
              bool skipMapCheck);
    // The fortification must exist, have this stack's sub-race and name it as its visitor already.
    bool EnterFortification(INorvastObjectMap* map, const CScenarioVisitor& visitor,
                            const CNorvastID& fortification);
    // The fortification must exist and no longer name a visitor.
    bool ExitFortification(INorvastObjectMap* map, const CScenarioVisitor& visitor);
    // A new owner must be a player: the orders are reset for it. The sub-race is stored as given.
    bool ChangeOwner(INorvastObjectMap* map, const CScenarioVisitor& visitor, const CNorvastID& owner,
                     const CNorvastID& subRace);
    // Limited to 0 .. the leader's movement; a stack without a leader (or with a leader without a
    // leader view) is limited to 0.
    bool ChangeMoveAllowance(INorvastObjectMap* map, const CScenarioVisitor& visitor, int32_t delta);
    // Also resets the AI order to L_NORMAL without a target.
    bool ChangeOrder(INorvastObjectMap* map, const CScenarioVisitor& visitor, const LOrderCategory& order,
                     const CNorvastID& target);
    // Refused unless the order is L_NORMAL.
    bool ChangeAiOrder(INorvastObjectMap* map, const CScenarioVisitor& visitor, const LOrderCategory& order,
                       const CNorvastID& target);
    // Up: refused at the rule variable LDRMAXABIL. Down: refused at 0.
    bool ChangeUpgradeCount(INorvastObjectMap* map, const CScenarioVisitor& visitor, bool increase);
    // Refused outside 1..99.
    bool ChangeCreationLevel(const CScenarioVisitor& visitor, int32_t level);
    // "LEADR_ALIV": follows the leader when its hit points cross 0.
    bool SetLeaderAlive(const CScenarioVisitor& visitor, bool alive);

    // Whether the item may go into the slot: a slot 0..6 accepting its category, an equippable type,
    // the modifier applying to the leader's type when asked, and the leader's use ability. False for
    // a leaderless stack.
    bool CanEquipItem(const INorvastObjectMap* map, const CNorvastID& item, int32_t slot,
                      bool checkModifier) const;
    // False for a travel item, jewel or banner whose modifier gives the leader only what it already
    // has, and for a leaderless stack; true otherwise.
    bool ItemAddsToLeader(const INorvastObjectMap* map, const CNorvastID& itemType) const;
    bool EquipItem(INorvastObjectMap* map, const CScenarioVisitor& visitor, const CNorvastID& item,
                   int32_t slot);
    bool UnequipItem(INorvastObjectMap* map, const CScenarioVisitor& visitor, int32_t slot);
    // The empty id clears the leader. Otherwise the unit must exist; "LEADR_ALIV" takes its state
    // before its type is checked for a leader view.
    bool SetLeader(INorvastObjectMap* map, const CNorvastID& unit);
    // The banner and tome modifiers go on / come off a joining / leaving unit.
    bool OnUnitAdded(INorvastObjectMap* map, const CNorvastID& unit);
    bool OnUnitRemoved(INorvastObjectMap* map, const CNorvastID& unit);

    // The slot's item while the inventory still holds it; the empty id for an empty slot, an item
    // that left, or a slot outside 0..6.
    CNorvastID GetEquippedItem(int32_t slot) const;
    bool IsItemEquipped(const CNorvastID& item) const;
    bool IsLeaderIllusion(const INorvastObjectMap* map) const;
    // The leader's movement before any transformation; 0 without a leader.
    int32_t GetLeaderValue(const INorvastObjectMap* map) const;
    bool HasLivingUnit(const INorvastObjectMap* map) const;

    // The slot accepts items of the category; false outside 0..6.
    static bool SlotAcceptsCategory(int32_t slot, const LItemCategory& category);

private:
    bool ApplySlotToUnit(INorvastObjectMap* map, const CNorvastID& unit, int32_t slot, bool apply);
    bool ApplySlotToAllUnits(INorvastObjectMap* map, int32_t slot, bool apply);
    void ResetOrders(INorvastObjectMap* map);

    CNorvastID m_sourceTemplate;
    CNorvastID m_leader;
    bool m_leaderAlive = true;
    CNorUnitGroupStack m_group;
    CNorInventoryStack m_inventory;
    CNorvastID m_equipment[kSlotCount];
    CNorvastID m_owner;
    CNorvastID m_subRace;
    CNorvastID m_inside;
    uint8_t m_move = 0;
    uint8_t m_facing = 0;
    uint8_t m_upgradeCount = 0;
    bool m_invisible = false;
    bool m_aiIgnore = false;
    LOrderCategory m_order;
    CNorvastID m_orderTarget;
    LOrderCategory m_aiOrder;
    CNorvastID m_aiOrderTarget;
    int32_t m_creationLevel = 0;
    int32_t m_battleCount = 0;
};

// The stack under `id`, for reading or for change; null when absent or of another class.
CNorStack* GetStack(const INorvastObjectMap* map, const CNorvastID& id);
CNorStack* GetStackForChange(INorvastObjectMap* map, const CNorvastID& id);

// The stack's cell, or the entrance of the fortification it stands in; (-1, -1) for an id that
// names no stack.
CKyPoint GetStackPosition(const INorvastObjectMap* map, const CNorvastID& stack);
// The race type of the stack's owner; null for a null stack or map.
const TRaceType* GetOwnerRaceType(const INorvastObjectMap* map, const CNorStack* stack);
// The race category of the leader's type before any transformation; unresolved when there is none.
LRaceCategory GetStackLeaderRace(const INorvastObjectMap* map, const CNorStack* stack);
// The sub-race category of the leader's type before any transformation; unresolved when none.
LSubRaceCategory GetStackLeaderSubRace(const INorvastObjectMap* map, const CNorStack* stack);
// Whether the leader can move on plain, forest and water; false when the id names no stack.
bool LeaderMovesOnAllGrounds(const INorvastObjectMap* map, const CNorvastID& stack);
// Clears `out`, then adds every stack within size / 2 of the centre on both axes, in map order;
// stacks inside a fortification only when asked. True.
bool CollectStacksInSquare(const INorvastObjectMap* map, const CKyPoint& centre, int32_t size,
                           bool includeInside, KyVector<CNorvastID>& out);
// Clears `out`; for a player that is not neutral adds each of its stacks whose leader is no noble
// and of the player's race, once per pending upgrade.
void CollectPendingLeaderUpgrades(const INorvastObjectMap* map, const CNorvastID& player,
                                  KyVector<CNorvastID>& out);
// The direction 0..7 from one cell towards another.
int32_t FacingTowards(const CKyPoint& from, const CKyPoint& to);
