#pragma once
// The visitors that change unit groups, each with its wrapper.
#include "GlobalData/CNorvastID.h"
#include "ScenLib/CScenarioVisitor.h"

#include <cstdint>

class CNorUnitGroup;

// Removes a unit from the group of its holder (a stack, a fortification or a ruin) and erases it
// with its spell effects. The two flags go to the group's CanRemoveUnit unchanged.
class CVisitorRmvUnitFromGroup : public CScenarioVisitor {
public:
    CVisitorRmvUnitFromGroup(const CNorvastID& unit, const CNorvastID& holder, bool flagA, bool flagB,
                             INorvastObjectMap* map)
        : CScenarioVisitor(map), m_unit(unit), m_holder(holder), m_flagA(flagA), m_flagB(flagB) {}
    // The holder has a group that lists the unit, and the group lets it go.
    bool CanApply() const override;
    // The group's removal, the unit's release and erasure, then its spell effects; a refusal stops
    // there, the steps done staying done.
    bool Apply() override;

private:
    CNorvastID m_unit;
    CNorvastID m_holder;
    bool m_flagA;
    bool m_flagB;
};

// The six places of the holder's group become the given ids, as they stand.
class CVisitorReOrderGroup : public CScenarioVisitor {
public:
    static constexpr int32_t kPlaceCount = 6;
    CVisitorReOrderGroup(const CNorvastID& holder, const CNorvastID (&units)[kPlaceCount],
                         INorvastObjectMap* map);
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_holder;
    CNorvastID m_units[kPlaceCount];
};

// Creates a unit of the type at the turn and adds it to the holder's group at the place. The flag
// goes to the group's CanAddUnit unchanged.
class CVisitorAddUnitToGroup : public CScenarioVisitor {
public:
    CVisitorAddUnitToGroup(const CNorvastID& unitType, const CNorvastID& holder, int32_t place, int32_t turn,
                           bool flag, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_unitType(unitType), m_holder(holder), m_place(place), m_turn(turn),
          m_flag(flag) {}
    // A unit type of the global data, a valid turn, room in the group, the place free for the type
    // and the group's consent.
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_unitType;
    CNorvastID m_holder;
    int32_t m_place;
    int32_t m_turn;
    bool m_flag;
};

// The group lets the unit go without erasing it; the check refuses a unit the group does not list.
class CVisitorExtractUnitFromGroup : public CScenarioVisitor {
public:
    CVisitorExtractUnitFromGroup(const CNorvastID& holder, const CNorvastID& unit, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_holder(holder), m_unit(unit) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_holder;
    CNorvastID m_unit;
};

// The group takes a unit back at the place (a big unit on the partner place too), without the
// placement rules.
class CVisitorReinsertUnitIntoGroup : public CScenarioVisitor {
public:
    CVisitorReinsertUnitIntoGroup(const CNorvastID& holder, const CNorvastID& unit, int32_t place,
                                  INorvastObjectMap* map)
        : CScenarioVisitor(map), m_holder(holder), m_unit(unit), m_place(place) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_holder;
    CNorvastID m_unit;
    int32_t m_place;
};

// Exchanges the unit at place a of holder A with whatever stands at place b of holder B (the same
// holder or two). A big unit moves with its whole lane; the check settles the places and which side
// carries the big unit, and Apply works on what the check settled.
class CVisitorSwapUnitPosition : public CScenarioVisitor {
public:
    CVisitorSwapUnitPosition(int32_t placeA, const CNorvastID& holderA, int32_t placeB,
                             const CNorvastID& holderB, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_placeA(placeA), m_holderA(holderA), m_placeB(placeB), m_holderB(holderB) {}
    bool CanApply() const override;
    // Between two groups the steps made before a refusal stay made.
    bool Apply() override;

private:
    // The two ends as the swap moves them: whole lanes go with a big unit, which is the one that
    // leaves A; `pairing` when a small unit given against a big one goes with its partner.
    struct Ends {
        int32_t placeA;
        CNorvastID holderA;
        int32_t placeB;
        CNorvastID holderB;
        bool pairing;
    };
    // False when a place is outside a group or a holder has none.
    bool Normalise(Ends& e) const;

    int32_t m_placeA;
    CNorvastID m_holderA;
    int32_t m_placeB;
    CNorvastID m_holderB;
};

// A unit grows into the next type of its chain: new hit points at the new maximum, no experience;
// a stack leader's stack gains an upgrade point.
class CVisitorUpgradeUnit : public CScenarioVisitor {
public:
    CVisitorUpgradeUnit(const CNorvastID& unit, const CNorvastID& type, const CNorvastID& holder,
                        INorvastObjectMap* map)
        : CScenarioVisitor(map), m_unit(unit), m_type(type), m_holder(holder) {}
    bool CanApply() const override;
    // The steps made before a refusal stay made.
    bool Apply() override;

private:
    CNorvastID m_unit;
    CNorvastID m_type;
    CNorvastID m_holder;
};

// The group's capacity override: 1 to 6, or -1 for none.
class CVisitorForceUnitMax : public CScenarioVisitor {
public:
    CVisitorForceUnitMax(const CNorvastID& holder, int32_t count, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_holder(holder), m_count(count) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_holder;
    int32_t m_count;
};

bool VisitorRmvUnitFromGroup(const CNorvastID& unit, const CNorvastID& holder, bool flagA, bool flagB,
                             INorvastObjectMap* map, int mode);
bool VisitorReOrderGroup(const CNorvastID& holder,
                         const CNorvastID (&units)[CVisitorReOrderGroup::kPlaceCount], INorvastObjectMap* map,
                         int mode);
bool VisitorAddUnitToGroup(const CNorvastID& unitType, const CNorvastID& holder, int32_t place, int32_t turn,
                           bool flag, INorvastObjectMap* map, int mode);
bool VisitorExtractUnitFromGroup(const CNorvastID& holder, const CNorvastID& unit, INorvastObjectMap* map,
                                 int mode);
bool VisitorReinsertUnitIntoGroup(const CNorvastID& holder, const CNorvastID& unit, int32_t place,
                                  INorvastObjectMap* map, int mode);
bool VisitorSwapUnitPosition(int32_t placeA, const CNorvastID& holderA, int32_t placeB,
                             const CNorvastID& holderB, INorvastObjectMap* map, int mode);
bool VisitorUpgradeUnit(const CNorvastID& unit, const CNorvastID& type, const CNorvastID& holder,
                        INorvastObjectMap* map, int mode);
bool VisitorForceUnitMax(const CNorvastID& holder, int32_t count, INorvastObjectMap* map, int mode);

// Removes the first unit the holder's group lists through the remove-unit visitor (check and
// apply, both removal flags set: the group is being emptied) until none is left; false at the first
// refusal, the rest staying in the group.
bool ClearUnitGroup(const CNorvastID& holder, const CNorUnitGroup& group, INorvastObjectMap* map);
