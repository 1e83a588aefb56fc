#pragma once
// The units of a stack, of a fortification's garrison or of a ruin's guard, and their places in the
// battle formation. Places 0..5: even places the front line, odd places the back line, places 2k
// and 2k + 1 one lane; a big unit stands on the even place of a lane and is written on its partner
// too. A group is a member of its holder and streams inside the holder's Stream, in "SUGroup.dbf".
// The three holder kinds override the capacity and the add and remove rules; the stack's and the
// garrison's kinds ask their holder, so they stand beside it (CNorStack.h, CFortification.h).
#include "GlobalData/CNorvastID.h"
#include "KyBase/KySet.h"
#include "KyBase/KyVector.h"

#include <cstdint>
#include <utility>

class CNorRuin;
class CScenarioVisitor;
class INorvastObjectMap;
class INorvastStreamEnv;

class CNorUnitGroup {
public:
    static constexpr int32_t kPlaceCount = 6;
    static constexpr int32_t kNotForced = -1;

    CNorUnitGroup();
    virtual ~CNorUnitGroup();
    CNorUnitGroup(const CNorUnitGroup&) = default;
    CNorUnitGroup& operator=(const CNorUnitGroup&) = default;

    // Refused unless the group is empty; without a unit true, else the unit is placed.
    virtual bool InitWithUnit(const CNorvastID& unit, int32_t place, INorvastObjectMap* map);
    // One record of "SUGroup.dbf" under the holder's identifier.
    virtual void Stream(INorvastStreamEnv* env, const CNorvastID& groupId);
    // Every listed id is a unit, listed once, and stands on a place.
    virtual bool IsValid(INorvastObjectMap* map) const;
    // 6; the holder kinds override it.
    virtual int32_t GetCapacity(const INorvastObjectMap* map) const;
    virtual bool AddUnit(const CScenarioVisitor& visitor, const CNorvastID& unit, int32_t place,
                         INorvastObjectMap* map);
    virtual bool RemoveUnit(const CScenarioVisitor& visitor, const CNorvastID& unit, INorvastObjectMap* map);
    // Whether a new unit of the type may join; true here.
    virtual bool CanAddUnit(const INorvastObjectMap* map, const CNorvastID& unitType, bool flag) const;
    // Whether the unit may leave; true here.
    virtual bool CanRemoveUnit(const INorvastObjectMap* map, const CNorvastID& unit, bool flagA,
                               bool flagB) const;

    // The place in the same lane: an odd place gives place - 1, an even one place + 1.
    static int32_t PartnerPosition(int32_t place) { return (place & 1) ? place - 1 : place + 1; }

    int32_t GetUnitCount() const { return static_cast<int32_t>(m_units.size()); }
    const KyVector<CNorvastID>& GetUnits() const { return m_units; }
    // The empty id outside 0 .. count - 1.
    CNorvastID GetUnitIdByIndex(int32_t index) const;
    // The empty id outside 0..5.
    CNorvastID GetUnitIdByPosition(int32_t place) const;
    // The first place holding the unit (a big unit's even place); -1 when absent or for the empty id.
    int32_t GetUnitPosition(const CNorvastID& unit) const;
    bool HasUnit(const CNorvastID& unit) const;
    // Non-empty places; a big unit counts twice.
    int32_t CountOccupiedPositions() const;
    // GetCapacity less the occupied places, at least 0.
    int32_t FreeCapacity(const INorvastObjectMap* map) const;
    void CollectUnitIds(KySet<CNorvastID>& ids) const;
    void AppendUnitIds(KyVector<CNorvastID>& ids) const;
    // For each place (unit id, its type id), or two empty ids.
    void SnapshotPositions(std::pair<CNorvastID, CNorvastID> (&out)[kPlaceCount],
                           const INorvastObjectMap* map) const;
    // Whether the room of the two leaving units' types and the free capacity cover the room of the
    // two incoming types (0 for none, 1 small, 2 big; a leaving unit given as the empty id counts 0).
    bool HasRoomForExchange(const INorvastObjectMap* map, const CNorvastID& incomingTypeA,
                            const CNorvastID& incomingTypeB, const CNorvastID& leavingUnitC,
                            const CNorvastID& leavingUnitD) const;
    int32_t GetForcedCapacity() const { return m_forcedCapacity; }

    // Lets a unit go without telling the holder; refused when it is not listed or stands on no
    // place.
    bool ExtractUnit(const CScenarioVisitor& visitor, const CNorvastID& unit, INorvastObjectMap* map);
    // Takes a unit back at the place (a big unit on the partner place too), without the placement
    // rules; refused only for a place outside 0..5 or a unit listed already.
    bool ReinsertUnit(const CScenarioVisitor& visitor, const CNorvastID& unit, int32_t place,
                      INorvastObjectMap* map);
    // The six place entries as given; no check.
    bool SetPositions(const CScenarioVisitor& visitor, const CNorvastID (&places)[kPlaceCount]);
    bool ForceUnitMax(const CScenarioVisitor& visitor, int32_t value);

protected:
    // The placement rules: a place 0..5, a unit with a soldier view not listed yet, an empty place,
    // and for a big unit an even place whose partner is empty.
    bool PlaceUnit(const CNorvastID& unit, int32_t place, INorvastObjectMap* map);
    // Refused unless the unit is listed and stands on a place; every place holding it is emptied.
    bool RemoveUnitFromGroup(const CNorvastID& unit);
    void Reset();

private:
    KyVector<CNorvastID> m_units;
    CNorvastID m_places[kPlaceCount];
    int32_t m_forcedCapacity = kNotForced;
};

// The guard of a ruin: neither leaders nor guardians.
class CNorUnitGroupRuin : public CNorUnitGroup {
public:
    CNorUnitGroupRuin() = default;
    explicit CNorUnitGroupRuin(CNorRuin* ruin) : m_ruin(ruin) {}
    CNorRuin* GetRuin() const { return m_ruin; }
    void SetRuin(CNorRuin* ruin) { m_ruin = ruin; }

    // The forced capacity, else 6.
    int32_t GetCapacity(const INorvastObjectMap* map) const override;
    bool CanAddUnit(const INorvastObjectMap* map, const CNorvastID& unitType, bool flag) const override;
    // False when `flag` is set; else whether the group holds no unit.
    virtual bool IsEmptyGroup(bool flag, INorvastObjectMap* map);

private:
    CNorRuin* m_ruin = nullptr;
};

// Whether the type is big: its soldier view says it is not small. Only identifiers of the unit types
// UU and UG are looked up; any other id gives false.
bool IsBigUnitType(const CNorvastID& unitType);
// The type of a listed unit (empty when the id names no unit or it has no type).
CNorvastID GetUnitTypeIdOf(const INorvastObjectMap* map, const CNorvastID& unit);
// The global unit type has a stack-leader view / is a guardian; false for a type it lacks.
bool IsStackLeaderType(const CNorvastID& type);
bool IsGuardianType(const CNorvastID& type);
// The scenario's flag O: guardians join stacks and a garrison may hold more than one. Off without
// the scenario information.
bool IsFlagOOn(const INorvastObjectMap* map);
