#pragma once
// The effect list of a stack's move: places kept for showing the stacks, the exit from a town, the
// effects of scenario events met on the way that may ride along, the move, and what the stack does
// where it stops (attack, capture, enter its own town, fight a ruin's guards, visit a site, take a
// bag, break a rod). Before the real move the stack is walked along its route in the map and the
// events are evaluated at each cell, so a move ends at the first cell where an event fires. The
// builders that other actions and outcomes share live here too: a capture, a looted ruin, a thief's
// arrival, a stack's removal and a planted rod.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/KyVector.h"
#include "ScenLib/CRoutePoint.h"
#include "Server/EventMgr/IEventEvaluator.h"

class EffectList;
class INorvastObjectMap;

// What the move builders read beyond the map: the scenario's events and their evaluation, the player
// whose turn it is, and whether the game is played over a network service. The walk along the route
// really moves the stack in the map and puts it back, so the map is changeable.
struct MoveBuildContext {
    INorvastObjectMap& map;
    const ServerEventList& events;
    IEventEvaluator& evaluator;
    CNorvastID currentPlayer;
    bool netService = false;
};

struct MovePathOutcome {
    // The stack gets to the end of its path this turn with nothing met on the way.
    bool reached = false;
    // The cell through which the route's target is reached.
    CKyPoint targetCell;
};

struct MoveSimulation {
    bool stopped = false;
    CKyPoint cell;
};

// The whole move; true.
bool BuildStackMoveEffects(MoveBuildContext& context, EffectList& effects, const CNorvastID& stack,
                           const KyVector<CRoutePoint>& path, const CKyPoint& start, const CKyPoint& end);
MovePathOutcome BuildMovePathEffects(MoveBuildContext& context, EffectList& effects, const CNorvastID& stack,
                                     const KyVector<CRoutePoint>& path, const CKyPoint& start,
                                     const CKyPoint& end);
// Walks the stack along its route, evaluating the events at each cell; the effects that ride along
// go to `out`. The stack stands where it stood when it answers.
MoveSimulation SimulateMoveEvents(MoveBuildContext& context, EffectList& out, const CNorvastID& stack,
                                  const KyVector<CRoutePoint>& path, const CKyPoint& start,
                                  const CKyPoint& end);
void BuildMoveTargetEffects(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& stack,
                            const CNorvastID& target, bool targetInvisible, bool netService);
void BuildMoveArrivalEffects(const INorvastObjectMap& map, EffectList& effects, bool hadMovement,
                             const CNorvastID& stack, const CKyPoint& cell);
bool BuildNobleChooseEffects(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& thief,
                             const CNorvastID& target);
// Taking a fortification: a town is captured and entered; a capital is captured, or won with when
// its player is a human in a single-player game, or the last opponent and no event of the taker's
// race can win the scenario.
bool BuildCaptureEffects(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& fortification,
                         const CNorvastID& stack, const CNorvastID& newOwner, const CNorvastID& newSubRace,
                         bool forced, bool netService);
bool BuildLootRuinEffects(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& ruin,
                          const CNorvastID& stack);
// The victim's removal, and the capture of the town it emptied by the killing stack.
bool BuildStackRemovalEffects(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& killer,
                              const CNorvastID& killerOwner, const CNorvastID& victim, bool netService);
bool BuildStackRemovalEffectsVerified(const INorvastObjectMap& map, EffectList& effects,
                                      const CNorvastID& killer, const CNorvastID& killerOwner,
                                      const CNorvastID& victim, bool netService);
// False, appending nothing, when the stack may not plant its rod there or cannot walk beside it.
bool BuildDropRodEffects(MoveBuildContext& context, EffectList& effects, const CNorvastID& stack,
                         const CKyPoint& cell);
