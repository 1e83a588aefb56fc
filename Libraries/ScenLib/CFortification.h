#pragma once
// A walled place on the map: the base of the capital of a race and of the town. It holds a garrison
// (a unit group), an inventory, an owner and at most one visiting stack standing inside it on its
// position cell. Both kinds share one table, "SFort.dbf"; a kind streams its own fields after the
// common ones.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/KyVector.h"
#include "ScenLib/CNorInventory.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/IAiPriority.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/ScenarioText.h"

#include <cstdint>

class CCurrency;
class CFortification;
class CScenarioVisitor;
class INorvastStream;
class TRaceType;

// The garrison of a fortification: no leader, and while the scenario's flag O is off at most one
// guardian, which stays unless `flagB` lets it go.
class CNorUnitGroupFortification : public CNorUnitGroup {
public:
    CNorUnitGroupFortification() = default;
    explicit CNorUnitGroupFortification(CFortification* fortification) : m_fortification(fortification) {}
    CFortification* GetFortification() const { return m_fortification; }
    void SetFortification(CFortification* fortification) { m_fortification = fortification; }

    // The forced capacity, else the fortification's tier.
    int32_t GetCapacity(const INorvastObjectMap* map) const override;
    bool CanAddUnit(const INorvastObjectMap* map, const CNorvastID& unitType, bool flag) const override;
    bool CanRemoveUnit(const INorvastObjectMap* map, const CNorvastID& unit, bool flagA,
                       bool flagB) const override;
    // False when `flag` is set; else whether the group holds no unit.
    virtual bool IsEmptyGroup(bool flag, INorvastObjectMap* map);

    // The first listed unit whose type is a guardian; empty when none.
    CNorvastID FindGuardian(const INorvastObjectMap* map) const;

private:
    CFortification* m_fortification = nullptr;
};

class CFortification : public INorScenarioObject, public IMapElement, public IAiPriority {
public:
    static constexpr int kType = kIdTypeFortification;

    CFortification(const CNorvastID& id, int32_t width, int32_t height);
    ~CFortification() override;
    // The garrison points back at its fortification.
    CFortification(const CFortification&) = delete;
    CFortification& operator=(const CFortification&) = delete;

    // One record of "SFort.dbf" with the garrison and the inventory; the kind's fields last.
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;
    void FillSchemaSample() override;
    // Every cell in the plan; a visiting stack inside it on its cell; a valid garrison; a player as
    // owner; a sub-race of that player; a valid inventory.
    bool IsValid(INorvastObjectMap* map) override;
    const IMapElement* GetMapElement() const override { return this; }
    virtual LFortCategory GetCategory() const = 0;
    virtual const ScenarioText& GetName() const;
    virtual const ScenarioText& GetDescription() const;
    // The regeneration percentage of the units inside.
    virtual int32_t GetRegeneration(const INorvastObjectMap* map) const = 0;
    virtual int32_t GetScoutRange(const INorvastObjectMap* map) const = 0;
    // The garrison's capacity unless it is forced.
    virtual int32_t GetTier(const INorvastObjectMap* map) const = 0;
    // Clears `out`, then adds the protection modifiers given to the units inside.
    virtual void GetProtectionModifiers(const INorvastObjectMap* map, KyVector<CNorvastID>& out) const = 0;
    // Refused for null.
    virtual bool SetName(const char* text);
    virtual bool SetDescription(const char* text);
    virtual void StreamOwnFields(INorvastObjectMap* map, INorvastStream& stream) = 0;
    // Stores both without checks; true.
    virtual bool SetOwner(const CNorvastID& owner, const CNorvastID& subRace);

    const CNorvastID& GetOwner() const { return m_owner; }
    const CNorvastID& GetSubRace() const { return m_subRace; }
    const CNorvastID& GetVisitingStack() const { return m_stack; }
    const CNorUnitGroupFortification& GetGroup() const { return m_group; }
    CNorUnitGroupFortification& GetGroup() { return m_group; }
    const CNorInventory& GetInventory() const { return m_inventory; }
    CNorInventory& GetInventory() { return m_inventory; }

    // Refused while a stack visits; the stack must exist and have this owner.
    bool SetVisitingStack(INorvastObjectMap* map, const CScenarioVisitor& visitor, const CNorvastID& stack);
    // Refused when no stack visits.
    bool ClearVisitingStack();
    // Keeps the owner and replaces the sub-race; true.
    bool SetSubRace(const CScenarioVisitor& visitor, const CNorvastID& subRace);
    // The race record of the owner; null when the owner is no player or has no race.
    const TRaceType* GetOwnerRace(const INorvastObjectMap* map) const;
    // A copy of the owner race's INCOME; all zero without an owner race.
    CCurrency GetOwnerRaceIncome(const INorvastObjectMap* map) const;

private:
    ScenarioText m_name;
    ScenarioText m_description;
    CNorUnitGroupFortification m_group;
    CNorInventory m_inventory;
    CNorvastID m_owner;
    CNorvastID m_subRace;
    CNorvastID m_stack;
};

// The fortification under `id`, for reading or for change; null when absent or of another class.
CFortification* GetFortification(const INorvastObjectMap* map, const CNorvastID& id);
CFortification* GetFortificationForChange(INorvastObjectMap* map, const CNorvastID& id);

// The race type of the owner; null for a null fortification.
const TRaceType* GetFortificationOwnerRaceType(const CFortification* fortification,
                                               const INorvastObjectMap* map);
// The first capital, in map order, whose owner's race has the category; null when none.
CFortification* FindCapitalOfRace(const LRaceCategory& race, const INorvastObjectMap* map);
// The capital of the player's race category; null when the id names no player.
CFortification* GetPlayerCapital(const CNorvastID& player, const INorvastObjectMap* map);
// The last cell of a rectangle: (x + w - 1, y + h - 1).
CKyPoint LastCellOf(const CKyPoint& position, const CKyPoint& size);
// The fortification's entrance, its last cell; (0, 0) and false when the id names no fortification.
bool GetFortificationEntrance(const CNorvastID& fortification, const INorvastObjectMap* map, CKyPoint& cell);
// Whether the cell is one of the four cells whose square ends at the entrance.
bool IsEntranceAreaCell(const CNorvastID& fortification, const CKyPoint& cell, const INorvastObjectMap* map);
// Appends (x + 1, y + 1), (x, y + 1), (x + 1, y), (x - 1, y + 1), (x + 1, y - 1).
void CollectEntranceNeighbours(KyVector<CKyPoint>& out, const CKyPoint& entrance);
