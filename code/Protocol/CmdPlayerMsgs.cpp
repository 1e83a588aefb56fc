/*
 * Reads or writes the player and game commands field by field, and decides when a diplomatic act
 * needs no attention locally. Each Stream starts with the common part in CCommandMsg::Stream, then
 * passes its own fields to the NetStream helpers in one chain of &&. The chain's order is the
 * layout on the stream, so both ends must agree on it. The first helper that fails ends the chain,
 * and the fields after it stay untouched.
 */
#include "Protocol/CmdPlayerMsgs.h"

#include "Protocol/ProtocolFields.h"

// Compares each local player with both parties, so one match on either side keeps the command.
// With parties A and B, local players {C, B} give false at B, while {C} or an empty list falls
// through to true.
bool DiplomacyCommandCanIgnore(const CNorvastID& first, const CNorvastID& second,
                               const KyVector<CNorvastID>& localPlayers) {
    for (const CNorvastID& local : localPlayers)
        if (local == first || local == second) return false;
    return true;
}

bool CCmdProposeTradeMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamId(s, from) && NetStreamId(s, to) && NetStreamId(s, traded) &&
           NetStreamId(s, holder) && NetStreamI32(s, price);
}

bool CCmdTradeAcceptMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamId(s, from) && NetStreamId(s, to) && NetStreamId(s, traded) &&
           NetStreamBool(s, accepted);
}

bool CCmdProposeAllianceMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamId(s, from) && NetStreamId(s, to);
}

bool CCmdAcceptAllianceMsg::Stream(CKyStream& s) {
    // The two flags sit side by side with the same type, so exchanging them would still compile
    // but would swap their meanings for the other end.
    return CCommandMsg::Stream(s) && NetStreamId(s, from) && NetStreamId(s, to) &&
           NetStreamBool(s, accepted) && NetStreamBool(s, byEvent);
}

bool CCmdBreakAllianceMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamId(s, from) && NetStreamId(s, to);
}

bool CCmdGiveGoldMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamId(s, from) && NetStreamId(s, to) && NetStreamI32(s, gold);
}

bool CCmdDiscoverSpyMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamId(s, spyOwner) && NetStreamId(s, spiedOn);
}

bool CCmdBeginTurnMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamId(s, turnPlayer);
}

bool CCmdTurnInfoMsg::Stream(CKyStream& s) {
    // The fields do not travel grouped by type: the number and both flags come before the player
    // id, and the two currencies close the command.
    return CCommandMsg::Stream(s) && NetStreamI32(s, turn) && NetStreamBool(s, shortNotice) &&
           NetStreamBool(s, showIncome) && NetStreamId(s, turnPlayer) && NetStreamCurrency(s, income) &&
           NetStreamCurrency(s, treasury);
}

bool CCmdEndTurnMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamBool(s, passesOn) && NetStreamId(s, turnPlayer);
}

bool CCmdGameSavedMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamBool(s, succeeded) && NetStreamString(s, path, kNetStringMax) &&
           NetStreamU8(s, requestFlag);
}

bool CCmdScenarioEndMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamId(s, scenario) && NetStreamId(s, campaign) &&
           NetStreamId(s, winner) && NetStreamBool(s, gameEnds);
}

// Cuts the text while building the message, one below the limit Stream passes for the same field,
// so a 300 character line is already down to 255 before it is streamed.
CCmdChatMsg::CCmdChatMsg(const CNorvastID& player, int32_t senderRace, const char* chatText)
    : CCommandMsgTempl(player), race(senderRace), text(NetCutText(chatText, kNetStringMax - 1)) {}

bool CCmdChatMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamI32(s, race) && NetStreamString(s, text, kNetStringMax);
}

bool CCmdPopupMsg::Stream(CKyStream& s) {
    // Five strings in a row share one type and one limit, so only their position tells the image
    // from the music or the sound.
    return CCommandMsg::Stream(s) && NetStreamString(s, text, kNetStringMax) &&
           NetStreamString(s, image, kNetStringMax) && NetStreamString(s, image2, kNetStringMax) &&
           NetStreamString(s, music, kNetStringMax) && NetStreamString(s, sound, kNetStringMax) &&
           NetStreamBool(s, leftSide);
}

bool CCmdChangeObjectiveMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamString(s, objective, kNetStringMax);
}

bool CCmdExportLeaderMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamId(s, winner);
}
