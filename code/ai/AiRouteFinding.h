#pragma once
// The route search of the computer players' move actions: the route of a stack towards a cell, cut
// short before its end when asked, and, when there is none, the foreign stack that blocked it kept in
// the player's blocking-stack record and the objects on the target cell kept out of the stack's
// target lists.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/KyList.h"

#include <cstdint>

class AiTargetFinder;
class CAiBlockingStacks;
class CMovePathCosts;
class INorvastObjectMap;

// False when the stack's leader moves on water only and the cell is not water; true otherwise (also
// for an id that names no stack).
bool CanStandOn(const INorvastObjectMap* map, const CNorvastID& stack, const CKyPoint& cell);

struct AiRouteResult {
    // The route's cells from the stack's own on, shortened by the stop-short count.
    KyList<CKyPoint> path;
    // Where the route leads.
    CKyPoint end{-1, -1};
    // The route (the shortened one, when it was cut) ends within one cell of its target point.
    bool near = false;
    // No route: the foreign stack recorded as its blocker, the empty id when none was found.
    CNorvastID blocker;
};

// What a search that found no route records: the blocker, when it is a stack, in `blockers`, and the
// objects on the target cell excluded from `finder`.
void RecordRouteFailure(const INorvastObjectMap* map, CAiBlockingStacks& blockers, AiTargetFinder& finder,
                        const CNorvastID& stack, const CKyPoint& target, const CNorvastID& blocker);

// The route of the stack towards the cell in the route mode (CStackMovePath's modes); with
// `stopShort` above 1, stopShort - 1 points are taken from its end. No route: the foreign stack that
// blocked it is recorded in `blockers` and the objects on the target cell are excluded from `finder`.
// The blocker is a foreign stack on the target point; else, in the keep-away modes, the first stack
// beside it that the stack keeps away from (one it may attack, of no ally); else, in mode 0, the
// first foreign stack on the route found again with bags and the stacks it may attack passable.
// `costs`, when given, keeps the cells' costs for the next search of the same stack (the routes are
// the same either way).
bool FindRoute(const INorvastObjectMap* map, CAiBlockingStacks& blockers, AiTargetFinder& finder,
               const CNorvastID& stack, const CKyPoint& target, int32_t mode, int32_t stopShort,
               AiRouteResult& result, CMovePathCosts* costs = nullptr);
