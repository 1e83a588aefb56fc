#pragma once
// The visitors that create stacks, move them, take them into and out of cities, change their leader
// and remove them, each with its wrapper.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "ScenLib/CScenarioVisitor.h"

#include <cstdint>

class CNorStack;

// Whether a stack's leader may stand on the cell: inside the map, no city, landmark, site, ruin,
// rod, crystal or bag on it, no stack but the given one (the empty id: no stack at all), no
// mountain ground, and for a water-only leader water all around.
bool StackMayStandOn(const INorvastObjectMap* map, const CKyPoint& cell, const CNorvastID& stack);

// A new neutral stack of the neutral sub-race on the cell, led by a new unit of the type.
class CVisitorCreateStack : public CScenarioVisitor {
public:
    CVisitorCreateStack(const CNorvastID& leaderType, const CKyPoint& cell, int32_t turn,
                        INorvastObjectMap* map)
        : CScenarioVisitor(map), m_leaderType(leaderType), m_cell(cell), m_turn(turn) {}
    // A stack-leader type of the global data, a valid turn, a neutral player to own the stack, and
    // a cell the leader may stand on.
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_leaderType;
    CKyPoint m_cell;
    int32_t m_turn;
};

// A new stack inside a fortification that no stack visits, owned as the fortification is.
class CVisitorCreateStackInside : public CScenarioVisitor {
public:
    CVisitorCreateStackInside(const CNorvastID& leaderType, const CNorvastID& fortification, int32_t turn,
                              INorvastObjectMap* map)
        : CScenarioVisitor(map), m_leaderType(leaderType), m_fortification(fortification), m_turn(turn) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_leaderType;
    CNorvastID m_fortification;
    int32_t m_turn;
};

// Moves a stack on the map to a cell its leader may stand on.
class CVisitorMoveStack : public CScenarioVisitor {
public:
    CVisitorMoveStack(const CNorvastID& stack, const CKyPoint& cell, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_stack(stack), m_cell(cell) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_stack;
    CKyPoint m_cell;
};

// A new unit of the type replaces the leader at its place (the even place of the pair for a big
// type). A refusal part-way keeps the steps made.
class CVisitorChangeStackLeader : public CScenarioVisitor {
public:
    CVisitorChangeStackLeader(const CNorvastID& stack, const CNorvastID& leaderType, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_stack(stack), m_leaderType(leaderType) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_stack;
    CNorvastID m_leaderType;
};

class CVisitorEnterFortification : public CScenarioVisitor {
public:
    CVisitorEnterFortification(const CNorvastID& stack, const CNorvastID& fortification,
                               INorvastObjectMap* map)
        : CScenarioVisitor(map), m_stack(stack), m_fortification(fortification) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_stack;
    CNorvastID m_fortification;
};

// Leaves the fortification the stack stood in when the visitor was built, onto the cell.
class CVisitorExitFortification : public CScenarioVisitor {
public:
    CVisitorExitFortification(const CNorvastID& stack, const CKyPoint& cell, INorvastObjectMap* map);
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_stack;
    CKyPoint m_cell;
    CNorvastID m_fortification;
};

// Removes the stack from the map and its city, erasing its units and destroying its items.
class CVisitorEraseStack : public CScenarioVisitor {
public:
    CVisitorEraseStack(const CNorvastID& stack, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_stack(stack) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_stack;
};

// Kills the stack: a tomb entry where it fell (when asked and the stack may leave one), its
// equipment taken off, its items handed to its city or to a new bag on its cell, its units' spell
// effects ended, then the stack erased. A refusal part-way keeps the steps made.
class CVisitorKillStack : public CScenarioVisitor {
public:
    CVisitorKillStack(const CNorvastID& stack, const CNorvastID& killerStack, const CNorvastID& killer,
                      int32_t turn, int32_t bagImage, int32_t leaveTomb, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_stack(stack), m_killerStack(killerStack), m_killer(killer), m_turn(turn),
          m_bagImage(bagImage), m_leaveTomb(leaveTomb) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    bool LeaveTomb(const CNorStack& stack);
    bool HandOnItems(const CNorStack& stack);

    CNorvastID m_stack;
    CNorvastID m_killerStack;
    CNorvastID m_killer;
    int32_t m_turn;
    int32_t m_bagImage;
    int32_t m_leaveTomb;
};

bool VisitorCreateStack(const CNorvastID& leaderType, const CKyPoint& cell, int32_t turn,
                        INorvastObjectMap* map, int mode);
bool VisitorCreateStackInside(const CNorvastID& leaderType, const CNorvastID& fortification, int32_t turn,
                              INorvastObjectMap* map, int mode);
bool VisitorMoveStack(const CNorvastID& stack, const CKyPoint& cell, INorvastObjectMap* map, int mode);
bool VisitorChangeStackLeader(const CNorvastID& stack, const CNorvastID& leaderType, INorvastObjectMap* map,
                              int mode);
bool VisitorEnterFortification(const CNorvastID& stack, const CNorvastID& fortification,
                               INorvastObjectMap* map, int mode);
bool VisitorExitFortification(const CNorvastID& stack, const CKyPoint& cell, INorvastObjectMap* map,
                              int mode);
bool VisitorEraseStack(const CNorvastID& stack, INorvastObjectMap* map, int mode);
bool VisitorKillStack(const CNorvastID& stack, const CNorvastID& killerStack, const CNorvastID& killer,
                      int32_t turn, int32_t bagImage, int32_t leaveTomb, INorvastObjectMap* map, int mode);

// The first cell, on the borders of the squares of half-size 0, 1 and 3 around the position, on
// which a stack led by a unit of the type could be created (the create-stack visitor's check) at the
// scenario's current turn; (-1, -1) when none could. A position with a coordinate of -1 comes back unchanged.
CKyPoint FindCellForNewStack(INorvastObjectMap* map, const CNorvastID& leaderType, const CKyPoint& position);

// Empties the stack: its leader first (so that its group lets every unit go), then its units (each
// erased, ClearUnitGroup), its items (each destroyed, DestroyAllItems), its equipment, owner and
// sub-race. False when a unit or an item refuses to go; the rest is emptied all the same.
bool ClearStack(CNorStack& stack, INorvastObjectMap* map);
