/*
 * Moves stacks and carries out what goes with a move. CEffectMove settles on a path, given or
 * found, then spends points, leaves a fortification if need be and moves, all inside one change
 * batch that is committed or rolled back before any message goes out. Entering, leaving, showing,
 * visiting, point changes and the inventory screen are separate effects keyed by a stack id; a
 * ruin visit is keyed by ruin and player. CEffectVisit works in two steps: Apply makes the visit,
 * and AfterApply tells the owner.
 */
#include "Server/CEffectMove.h"

#include "Protocol/CmdStackMsgs.h"
#include "Rules/CStackMovePath.h"
#include "Rules/FogReveal.h"
#include "Rules/SiteTradeRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/Common/CChangeBatch.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/RuinRodVisitors.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "Server/INorMsgSender.h"

#include <cstdlib>
#include <vector>

CEffectMove::CEffectMove(const CNorvastID& subject, const KyVector<CKyPoint>& path, int32_t moveSpent,
                         uint8_t messageFlag, bool leftFortification)
    : m_mode(kAlongPath), m_subject(subject), m_path(path), m_moveSpent(moveSpent),
      m_messageFlag(messageFlag), m_target(-1, -1), m_leftFortification(leftFortification), m_routeOption(0) {
}

CEffectMove::CEffectMove(const CNorvastID& subject, const CKyPoint& target, int32_t moveSpent,
                         uint8_t messageFlag, int32_t routeOption)
    : m_mode(kToPoint), m_subject(subject), m_moveSpent(moveSpent), m_messageFlag(messageFlag),
      m_target(target), m_leftFortification(false), m_routeOption(routeOption) {}

bool CEffectMove::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    std::vector<CNorvastID> stacks;
    // The last argument asks for the first stack only, so a subject that stands for several stacks
    // still moves one.
    CollectStacksOf(stacks, map, m_subject, true);
    if (stacks.empty()) return true;
    const CNorvastID id = stacks.front();
    const CNorStack* stack = GetStack(&map, id);
    if (!stack) return true;

    const bool inside = stack->IsInside();
    KyVector<CKyPoint> path;
    if (m_mode == kToPoint) {
        CStackMovePath route(&map, id, m_target, true, true, m_routeOption, false, false, false, false);
        // Without a route the effect ends here: no points are spent and no message is sent.
        if (!route.HasRoute()) return true;
        KyList<CKyPoint> cells;
        route.CopyPoints(cells, false);
        for (const CKyPoint& cell : cells)
            path.push_back(cell);
    } else {
        // A given path is for a stack standing on the map; one still inside a fortification stays
        // as it is.
        if (inside) return true;
        path = m_path;
    }
    // The move is all or nothing: refused, nothing is spent, left or revealed, and a refresh takes
    // the place of the move message so the client's pending request ends.
    const bool moves = path.size() >= 2;
    // Only a found route leads out of a fortification here, and since leaving needs at least two
    // cells, path[1] exists for the exit below.
    const bool leaves = m_mode == kToPoint && inside && moves;
    // Opened before the first change, so that a refused move can undo the spent points and the
    // exit together.
    CChangeBatch batch(&map);
    if (m_moveSpent > 0) VisitorChangeStackMoveAllowance(id, m_moveSpent, &map, kVisitorApply);
    if (leaves) VisitorExitFortification(id, path[1], &map, kVisitorApply);

    CCmdMoveStackMsg moved;
    // Either exit counts as a move from the city: the one made here, or in path mode one already
    // made and flagged through m_leftFortification.
    moved.moveKind = leaves || (m_mode == kAlongPath && m_leftFortification) ? CCmdMoveStackMsg::kMoveFromCity
                                                                             : CCmdMoveStackMsg::kMoveOnMap;
    moved.stack = id;
    moved.owner = stack->GetOwner();
    moved.path = path;
    moved.moveFlag = m_messageFlag;
    // A path of fewer than two cells moves nothing, yet the points spent are kept and the message
    // still goes out.
    if (!moves) {
        batch.Commit();
        sender.SendCommand(moved, true);
        return true;
    }
    if (!VisitorMoveStack(id, path.back(), &map, kVisitorApply)) {
        batch.RollBack();
        sender.SendRefresh();
        return false;
    }
    if (!IsNeutralPlayer(moved.owner, &map))
        for (const CKyPoint& cell : path)
            RevealAroundStackOf(&map, id, cell);
    // The last step alone sets the facing: a path (2,2), (3,2), (3,3) faces from (3,2) towards
    // (3,3).
    if (CNorStack* changing = GetStackForChange(&map, id))
        changing->SetFacing(FacingTowards(path[path.size() - 2], path.back()));
    batch.Commit();
    sender.SendCommand(moved, true);
    return true;
}

bool CEffectEnterCity::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    const CNorStack* stack = GetStack(&map, m_stack);
    if (!stack) return true;
    const CFortification* fortification = GetFortification(&map, m_fortification);
    // A missing fortification or a different subrace counts as done with nothing changed, while
    // the two checks below answer false.
    if (!fortification || fortification->GetSubRace() != stack->GetSubRace()) return true;
    if (stack->IsInside()) return false;
    CKyPoint entrance;
    GetFortificationEntrance(m_fortification, &map, entrance);
    const CKyPoint from = stack->GetPosition();
    // Diagonal neighbours and the entrance cell itself pass: from (5,5) an entrance at (6,4) is
    // accepted, while one at (7,5) is refused, since the x distance is 2.
    if (std::abs(from.x - entrance.x) > 1 || std::abs(from.y - entrance.y) > 1) return false;
    if (CNorStack* changing = GetStackForChange(&map, m_stack))
        changing->SetFacing(FacingTowards(from, entrance));

    CCmdMoveStackMsg moved;
    moved.moveKind = CCmdMoveStackMsg::kMoveEnterCity;
    moved.stack = m_stack;
    moved.owner = stack->GetOwner();
    moved.cityEntered = m_fortification;
    moved.path.push_back(from);
    moved.path.push_back(entrance);
    VisitorEnterFortification(m_stack, m_fortification, &map, kVisitorApply);
    sender.SendCommand(moved, true);
    // The surroundings are revealed after the move message has gone out, and the refresh follows
    // that change.
    RevealAroundFortificationOf(&map, m_fortification);
    sender.SendRefresh();
    return true;
}

bool CEffectExitCity::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    const CNorStack* stack = GetStack(&map, m_stack);
    if (!stack || !stack->IsInside()) return true;
    CKyPoint entrance;
    // Looked up while the stack is still inside and can name its fortification; the facing and the
    // message need this cell afterwards.
    GetFortificationEntrance(stack->GetInside(), &map, entrance);
    VisitorExitFortification(m_stack, m_target, &map, kVisitorApply);
    if (CNorStack* changing = GetStackForChange(&map, m_stack))
        changing->SetFacing(FacingTowards(entrance, m_target));
    if (m_sendMessage) {
        CCmdMoveStackMsg moved;
        moved.moveKind = CCmdMoveStackMsg::kMoveFromCity;
        moved.stack = m_stack;
        moved.owner = stack->GetOwner();
        moved.path.push_back(entrance);
        moved.path.push_back(m_target);
        sender.SendCommand(moved, true);
    }
    return true;
}

bool CEffectShow::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    const CNorStack* stack = GetStack(&map, m_stack);
    // When m_visible equals IsInvisible, the wish and the present state differ and there is work
    // to do. Showing (true) an invisible stack (true) goes on; showing a visible one (true against
    // false) ends here without a message.
    if (!stack || m_visible != stack->IsInvisible()) return true;
    VisitorInvisibleStack(m_stack, !m_visible, &map, kVisitorApply);
    if (m_visible) {
        CCmdStackAppearMsg appeared;
        appeared.stack = m_stack;
        sender.SendCommand(appeared, true);
    } else {
        sender.SendRefresh();
    }
    return true;
}

bool CEffectVisit::Apply(INorvastObjectMap& map, INorMsgSender&, EffectTriggerList&) {
    if (GetStack(&map, m_stack)) ApplySiteVisit(&map, m_site, m_stack);
    return true;
}

bool CEffectVisit::AfterApply(INorvastObjectMap& map, INorMsgSender& sender, bool stopped) {
    // The stack is looked up again, since it may have gone after Apply ran.
    const CNorStack* stack = GetStack(&map, m_stack);
    if (stopped || !stack) return true;
    CCmdStackVisitMsg visit;
    visit.stack = m_stack;
    visit.site = m_site;
    sender.SendTo(visit, stack->GetOwner(), true);
    return true;
}

bool CEffectVisitRuin::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    VisitorRuinAddVisiter(m_ruin, m_player, &map, kVisitorApply);
    sender.SendRefresh();
    return true;
}

bool CEffectChangeAP::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    if (GetStack(&map, m_stack)) VisitorChangeStackMoveAllowance(m_stack, m_points, &map, kVisitorApply);
    sender.SendRefresh();
    return true;
}

bool CEffectPaperdoll::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    // Nothing on the map changes; the stack is needed for its owner, to whom the message is
    // addressed.
    const CNorStack* stack = GetStack(&map, m_stack);
    if (!stack) return true;
    CCmdStackActionMsg action;
    action.stack = m_stack;
    action.action = CCmdStackActionMsg::kActionPaperdoll;
    sender.SendTo(action, stack->GetOwner(), true);
    return true;
}
