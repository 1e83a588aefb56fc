#pragma once
// The tactical action that walks a stack towards a target cell and stops on it or next to it. Most
// tactical goals build their actions on it and add only what happens at the end of the walk. The
// route is searched once, when the tactical layer first refines the candidate's score; the walk is
// one "StackMove"; the status tells the layer how it went, as the command messages arrive.
#include "ai/Tactic/AiTacticTypes.h"
#include "KyBase/KyList.h"

class CStackMovePath;

class CAiMoveStackAction : public CAiTacticActionSimple {
public:
    // `routeMode` is CStackMovePath's search mode; `stopShort` 0 walks onto the route's end, n >= 1
    // stops n - 1 route points before it.
    CAiMoveStackAction(int kind, const CNorvastID& stack, const CNorvastID& target, const CKyPoint& cell,
                       int32_t routeMode, int32_t stopShort);
    // Walks the ready route (mode 0): its target point is the end and the route is never searched
    // again.
    CAiMoveStackAction(int kind, const CNorvastID& target, const CStackMovePath& route);

    int Kind() const override { return m_kind; }
    // The score unchanged when the stack may stand on the target cell and a route leads there,
    // kAiNoScore otherwise; later calls repeat the first answer.
    double AdjustScore(const INorvastObjectMap* map, double score, IAiTacticInternal& tactic) override;
    void Execute(INorvastObjectMap* map, IAiServerActions& actions, IAiTacticInternal& tactic) override;
    int32_t GetStatus(const INorvastObjectMap* map) override;

    void BattleStart(const CCmdBattleStartMsg& msg) override;
    // 4 when every unit of the stack's side retreated or is retreating, else 1.
    void BattleEnd(const CCmdBattleEndMsg& msg) override;
    // The offer is answered with the chosen noble action, or declined (status 2).
    void NobleAction(const CCmdNobleActionMsg& msg) override;
    void CastSpell(const CCmdCastSpellMsg& msg) override;

    // The action is finished (status 1) and its route counts as found.
    void MarkDone();
    bool IsDone() const { return m_done; }
    int32_t GetRouteMode() const { return m_routeMode; }
    int32_t GetStopShort() const { return m_stopShort; }
    const KyList<CKyPoint>& GetRoute() const { return m_route; }
    const CKyPoint& GetEndPoint() const { return m_end; }

protected:
    // The move's own status, without what derived actions put in place of 5.
    int32_t MoveStatus() const { return m_status; }
    void SetMoveStatus(int32_t status) { m_status = status; }
    // The route search ends beside a cell no stack stands on (a fortification's or a site's entrance,
    // another stack): when it ended right beside the target cell, the walk is asked to stop on the
    // target, which the server takes as entering, visiting or attacking it.
    void StopOnTargetWhenBeside();
    // Before any search: a stack right beside the target cell takes the one step onto it as its
    // ready route (a search would end on the stack's own cell).
    void StepOntoTargetWhenBeside(const INorvastObjectMap* map);

    int m_kind;
    int32_t m_routeMode;
    int32_t m_stopShort;
    INorvastObjectMap* m_map = nullptr;
    IAiServerActions* m_actions = nullptr;
    IAiTacticInternal* m_tactic = nullptr;
    CKyPoint m_end{-1, -1};
    KyList<CKyPoint> m_route;
    int32_t m_status = kAiStatusRunning;
    bool m_done = false;
    bool m_routeTried = false;
    bool m_routeFound = false;
};
