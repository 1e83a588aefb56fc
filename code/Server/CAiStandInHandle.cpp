/*
 * Turns a matching turn info or a takeover into one call of the end-turn callback, provided the
 * handle is on, and counts calls and acceptances.
 */
#include "Server/CAiStandInHandle.h"

#include "Protocol/CmdPlayerMsgs.h"

#include <utility>

CAiStandInHandle::CAiStandInHandle(const CNorvastID& player, EndTurnAction endTurn)
    : m_player(player), m_endTurn(std::move(endTurn)) {}

bool CAiStandInHandle::WantsCommand(int32_t) const {
    return true;
}

void CAiStandInHandle::OnCommand(const CCommandMsg& command) {
    const auto* info = dynamic_cast<const CCmdTurnInfoMsg*>(&command);
    if (info && m_on && info->turnPlayer == m_player) EndTurn();
}

void CAiStandInHandle::TakeOverTurn(int32_t) {
    if (m_on) EndTurn();
}

void CAiStandInHandle::EndTurn() {
    ++m_asked;
    // An empty callback counts as asked but not as accepted.
    if (m_endTurn && m_endTurn(m_player)) ++m_accepted;
}
