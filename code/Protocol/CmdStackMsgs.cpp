/*
 * Streams the stack commands and tells which of them a viewer may skip because of the fog. Stream
 * works as in the other commands: common part first, then the fields in a fixed order, stopping at
 * the first failure. The CanIgnore overrides reduce a command to one cell and hand it to
 * CommandCellFogged. That cell is either carried in the message or looked up on the map from the
 * stack's id.
 */
#include "Protocol/CmdStackMsgs.h"

#include "Protocol/CmdMapMsgs.h"
#include "Protocol/ProtocolFields.h"

bool CCmdMoveStackMsg::Stream(CKyStream& s) {
    // The move kind travels as a plain int32, so kMoveEnterCity goes out as 1. The path comes
    // last, after the fields of fixed kind.
    return CCommandMsg::Stream(s) && NetStreamI32(s, moveKind) && NetStreamId(s, stack) &&
           NetStreamId(s, owner) && NetStreamId(s, cityEntered) && NetStreamU8(s, moveFlag) &&
           NetStreamPointList(s, path);
}

bool CCmdStackVisitMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamId(s, stack) && NetStreamId(s, site);
}

bool CCmdStackDestroyedMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamId(s, stack) && NetStreamPoint(s, cell) &&
           NetStreamBool(s, victorNotNeutral) && NetStreamBool(s, destroyed);
}

bool CCmdStackDestroyedMsg::CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>&,
                                      const CNorvastID* viewer) const {
    // Uses the carried cell rather than looking the stack up, so the answer does not depend on the
    // destroyed stack still being on the map.
    return CommandCellFogged(map, viewer, cell);
}

bool CCmdStackAppearMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamId(s, stack);
}

bool CCmdStackAppearMsg::CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>&,
                                   const CNorvastID* viewer) const {
    // A stack that is missing gives the cell (-1, -1), which lies outside the map and so counts as
    // not fogged. The command is then kept, not ignored.
    return CommandCellFogged(map, viewer, CommandObjectCell(map, stack));
}

bool CCmdStackIllusionMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamId(s, stack) && NetStreamId(s, victor);
}

bool CCmdStackIllusionMsg::CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>&,
                                     const CNorvastID* viewer) const {
    // Only the destroyed stack places the event; the victor's cell plays no part.
    return CommandCellFogged(map, viewer, CommandObjectCell(map, stack));
}

bool CCmdStackActionMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamId(s, stack) && NetStreamI32(s, action);
}

bool CCmdCreateStackMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamId(s, leaderType) && NetStreamI32(s, facing) &&
           NetStreamPoint(s, cell) && NetStreamBool(s, noAnimation) && NetStreamEnum(s, ownerRace) &&
           NetStreamId(s, stack) && NetStreamId(s, owner);
}

bool CCmdCreateStackMsg::CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>&,
                                   const CNorvastID* viewer) const {
    // The cell comes with the message, so the test works whether or not the new stack is already
    // on the map.
    return CommandCellFogged(map, viewer, cell);
}

bool CCmdChangeOwnerMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamId(s, stack) && NetStreamId(s, newOwner) &&
           NetStreamId(s, oldOwner) && NetStreamId(s, newSubRace) && NetStreamId(s, oldSubRace) &&
           NetStreamBool(s, playAnim);
}

bool CCmdChangeOwnerMsg::CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>&,
                                   const CNorvastID* viewer) const {
    return CommandCellFogged(map, viewer, CommandObjectCell(map, stack));
}

bool CCmdChangeOrderMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamId(s, stack) && NetStreamId(s, orderTarget) &&
           NetStreamEnum(s, order);
}

bool CCmdChangeOrderMsg::CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>&,
                                   const CNorvastID* viewer) const {
    // The fog is tested where the stack stands, not at the order's target, so an order aimed at a
    // visible place can still be ignored.
    return CommandCellFogged(map, viewer, CommandObjectCell(map, stack));
}

bool CCmdNobleActionMsg::Stream(CKyStream& s) {
    // The list of choices goes last, as enum values, whereas CCmdNobleResultMsg carries the one
    // chosen as a plain int32.
    return CCommandMsg::Stream(s) && NetStreamId(s, stack) && NetStreamId(s, owner) &&
           NetStreamId(s, target) && NetStreamEnumList(s, actions);
}

bool CCmdNobleActionCancelMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamId(s, stack);
}

bool CCmdNobleResultMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamId(s, stack) && NetStreamId(s, owner) &&
           NetStreamId(s, target) && NetStreamId(s, outcome) && NetStreamI32(s, action) &&
           NetStreamBool(s, success) && NetStreamI32(s, amount);
}
