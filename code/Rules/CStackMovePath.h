#pragma once
// The route of one stack towards a target cell, with where the stack's movement points take it this
// turn and what it runs into there. Built by a search over the stack's cost view with the cells of
// the stacks it should keep away from blocked, or along a list of cells a client sends, which is
// checked cell by cell first. Computed whole in the constructor and only read afterwards; the server
// thread and the client's UI thread build routes at the same time, so nothing is shared between
// routes but the path search's node pool, which takes its own lock, and the cost store a caller
// hands to its own searches (CMovePathCosts, on the caller's thread).
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/KyList.h"
#include "ScenLib/CRoutePoint.h"

#include <cstdint>

class CMovePathCosts;
class INorvastObjectMap;

class CStackMovePath {
public:
    using Route = KyList<CRoutePoint>;
    using const_iterator = Route::const_iterator;

    // The search's modes: 0 a plain move; 1 keep a cell away from the stacks the mover may attack;
    // 2 also never end on an enemy, a fortification or a ruin.
    static constexpr int kModePlain = 0;
    static constexpr int kModeKeepAway = 1;
    static constexpr int kModeNoAttack = 2;

    // Searches the route of the stack towards the target. An invisible stack keeps away (mode 1)
    // when mode 0 is asked. With `costs`, the cells' costs come from there and stay there for the
    // next search of the same stack on the unchanged map; the route is the same either way.
    CStackMovePath(const INorvastObjectMap* map, const CNorvastID& stack, const CKyPoint& target,
                   bool unfitGroundImpassable, bool seeInvisible, int mode, bool skipTargetCell,
                   bool bagsPassable, bool forbidDirectStep, bool attackablePassable,
                   CMovePathCosts* costs = nullptr);
    // The route along the given cells when ValidateGivenRoute accepts them, with their costs worked
    // out again; an empty route otherwise.
    CStackMovePath(const INorvastObjectMap* map, const KyList<CKyPoint>& cells, const CNorvastID& stack,
                   const CKyPoint& target, bool unfitGroundImpassable, bool seeInvisible);
    ~CStackMovePath();
    CStackMovePath(const CStackMovePath&) = delete;
    CStackMovePath& operator=(const CStackMovePath&) = delete;

    bool HasRoute() const { return !m_route.empty(); }
    // Appends the route's cells to `cells`; unless `all`, up to and including the first one equal to
    // the stop.
    void CopyPoints(KyList<CKyPoint>& cells, bool all) const;
    // The same with whole route points; true when it stopped at the stop.
    bool CopyRoutePoints(KyList<CRoutePoint>& points, bool all) const;
    // The running cost of the last point: the cost of the whole route; 0 without a route.
    int32_t GetLastNodeValue() const;
    // The stack gets to the end of its route this turn.
    bool ReachesEnd() const { return m_stopPoint == m_lastPoint; }

    const CNorvastID& GetStackId() const { return m_stack; }
    const CKyPoint& GetTarget() const { return m_target; }
    const CKyPoint& GetFirstPoint() const { return m_firstPoint; }
    const CKyPoint& GetLastPoint() const { return m_lastPoint; }
    const CKyPoint& GetStopPoint() const { return m_stopPoint; }
    const Route& GetRoute() const { return m_route; }
    const_iterator begin() const { return m_route.begin(); }
    const_iterator end() const { return m_route.end(); }

    // Cell bitmaps of the cost view's layout: 144 rows of 18 bytes, cell (x, y) the bit x mod 8 of
    // byte y * 18 + x / 8. Cells outside 0..143 are left out.
    static void SetCellBit(uint8_t* bitmap, const CKyPoint& cell);
    // Sets the cell and its 8 neighbours, leaving out, when `spare` is set, the neighbours adjacent
    // to `other`.
    static void MarkCellAndNeighbours(uint8_t* bitmap, const CKyPoint& cell, const CKyPoint& other,
                                      bool spare);

    // The object the stack runs into where it stops: an enemy stack, a fortification or the stack
    // inside it, a bag; empty when none.
    CNorvastID metObjectId;
    // The stack had movement points left when the stop was worked out.
    bool canMove = false;

private:
    void Build(bool unfitGroundImpassable, bool seeInvisible, int mode, bool skipTargetCell,
               bool bagsPassable, bool forbidDirectStep, bool attackablePassable, CMovePathCosts* costs);
    void FindStop(bool seeInvisible);

    const INorvastObjectMap* m_map = nullptr;
    CNorvastID m_stack;
    CKyPoint m_target;
    CKyPoint m_firstPoint;
    CKyPoint m_lastPoint;
    CKyPoint m_stopPoint;
    Route m_route;
};

// The neighbours of a cell in the order the route's tests walk them.
extern const CKyPoint kStackPathNeighbours[8];

// The cell a route towards `cell` aims at: the cell itself when the stack may enter it, else by what
// covers it a fortification's entrance, a stack's position, a ruin's or a site's last cell, or the
// cell itself.
CKyPoint AdjustTarget(const INorvastObjectMap* map, const CNorvastID& stack, const CKyPoint& cell,
                      bool strict);
// The stack's leader could enter the cell, alive and without ground bonuses, with ground it is unfit
// for impassable when `strict`; false off the map and for an id that names no stack with a leader.
bool IsCellEnterable(const CKyPoint& cell, const CNorvastID& stack, const INorvastObjectMap* map,
                     bool strict);
// What the stack meets on the cell: an enemy stack it may attack, else (unless `stacksOnly`) an
// enemy fortification of another sub-race (or the neutral one), or the stack inside one when the
// mover may attack it. `atLastPoint` lets stacks of the same people be attacked (the route's end).
CNorvastID FindInteractionAt(const INorvastObjectMap* map, const CNorvastID& stack, const CKyPoint& cell,
                             bool stacksOnly, bool seeInvisible, bool atLastPoint);
// Whether a stack passing the cell must stop there: the first enemy stack it would fight on one of
// the cell's 8 neighbours (in kStackPathNeighbours' order), then on the cell itself; empty when none.
// `last` is the route's last cell, where stacks of the same people count as enemies.
CNorvastID FindAdjacentInteraction(const INorvastObjectMap* map, const CNorvastID& stack,
                                   const CKyPoint& cell, const CKyPoint& last, bool seeInvisible);
// Whether the client's cells make a route of the stack: they start at the stack's position, stay on
// the map, step to 8-adjacent cells, and pass only cells the stack may enter (the cell where the
// walk ends at another stack or a bag, and a last cell under a fortification, ruin or site,
// excepted); no rod on the way; a walk that ends at another stack is accepted only when the stack
// may attack it.
bool ValidateGivenRoute(const INorvastObjectMap* map, const CNorvastID& stack, const KyList<CKyPoint>& cells,
                        bool seeInvisible, bool strict);
// Works the running costs of the route out again from a fresh cost view, as the search gives them:
// a stack on the map pays its own cell with the first point, a stack in a fortification starts from
// the entrance at 0. False, leaving the costs as far as they got, when a cell the stack walks
// through costs 0 (it cannot be entered): only the start, the end of the walk at another stack or a
// bag and what follows it, and the last cell may.
bool RecomputeRouteCosts(const INorvastObjectMap* map, const CNorvastID& stack, bool strict,
                         KyList<CRoutePoint>& route);
