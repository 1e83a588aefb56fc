/*
 * Works through the client's growing list of received messages and answers the ones that wait on
 * the human. The constructor finds out which player he is, and Play then runs one outer pass per
 * turn of his: wait, settle, check the copy, count, report, end the turn. Inside a wait, battles
 * and proposals are answered one at a time before the wait resumes. m_mark is an index into the
 * client's list where the last reported turn stopped, so the list must not be cleared while a game
 * is being played. Failures pass through Fail, which keeps the reason.
 */
#include "Server/CScriptedTurnGame.h"

#include "BattleRecord/BatActionCodes.h"
#include "Network2/CNetMsg.h"
#include "Protocol/CmdBattleMsgs.h"
#include "Protocol/CmdPlayerMsgs.h"
#include "Protocol/LobbyMsgs.h"
#include "Protocol/ProtocolMessages.h"
#include "Protocol/RequestMsgs.h"
#include "Server/CScriptedClient.h"

#include <memory>
#include <optional>

namespace {

// The end of a battle the player fought in.
bool ScriptedEndsOwnBattle(const CScriptedClient::Received& frame, const CNorvastID& player) {
    // The client keeps only bytes, so the message is decoded again here; a frame that does not
    // decode counts as no battle of his.
    CCmdBattleEndMsg end;
    CStreamBits stream(frame.frame.data(), int32_t(frame.frame.size()), false);
    if (!StreamNetMsg(end, stream)) return false;
    return end.battle.GetAttackerPlayerId() == player || end.battle.GetDefenderPlayerId() == player;
}

} // namespace

// Searches from the newest message back, so the latest scenario start decides, and stops there
// even if it does not decode; m_player then stays empty and Play refuses to run. With three
// messages the loop visits 2, 1, 0, and with none it does not run.
CScriptedTurnGame::CScriptedTurnGame(CScriptedClient& human) : m_human(human) {
    const auto& received = human.GetReceived();
    for (size_t i = received.size(); i-- > 0;) {
        if (received[i].className != CStartScenarioMsg::kWireName) continue;
        CStartScenarioMsg start;
        CStreamBits stream(received[i].frame.data(), int32_t(received[i].frame.size()), false);
        if (StreamNetMsg(start, stream)) m_player = start.player;
        break;
    }
}

// Answers false so that a caller can record the reason and leave in one statement.
bool CScriptedTurnGame::Fail(const std::string& error) {
    m_error = error;
    return false;
}

// Sends a version request as a marker: its answer comes behind the answers to what was sent
// earlier, so once it is here those have been taken too.
bool CScriptedTurnGame::Settle() {
    CMenusReqVersionMsg marker;
    // Counted before sending, so that an answer to an earlier marker cannot end this wait: with 40
    // messages held, only one at index 40 or later will do.
    const size_t before = m_human.GetReceived().size();
    return m_human.Send(marker) && m_human.PumpUntilClass("CGameVersionMsg", before, m_bound);
}

bool CScriptedTurnGame::Play(int32_t lastTurn, const std::function<bool()>& copyMatches,
                             const std::function<void(const Turn&)>& onTurn) {
    if (m_player.IsEmpty()) return Fail("the human has not entered the game");
    for (;;) {
        // His turn starts with the turn info addressed to him, about him.
        Turn turn;
        // Kept outside the wait's condition, which runs many times: each run goes on from where
        // the last stopped, and no message is answered twice.
        size_t seen = m_mark;
        bool stopped = false;
        bool battleEnded = false;
        // A battle waits for him to choose a unit's action: he lets the computer fight it for him.
        std::optional<CStackBattleActionMsg> automatic;
        // A computer player's trade or alliance proposal waits for his answer: he refuses it.
        std::unique_ptr<CNetMsg> refusal;
        bool came = false;
        // One event per pass. Each pass waits with the full m_bound again, so the bound limits the
        // silence between events and not the whole turn.
        for (;;) {
            came = m_human.Pump(
                [&] {
                    // What the server sent before it stopped still counts: a turn that came is played.
                    const bool stopping = m_stop && m_stop();
                    if (stopping) m_human.PumpOnce();
                    const auto& received = m_human.GetReceived();
                    for (; seen < received.size(); ++seen) {
                        if (received[seen].className == CCmdBattleEndMsg::kWireName &&
                            ScriptedEndsOwnBattle(received[seen], m_player)) {
                            // The return skips the loop's own increment; without this step the
                            // next wait would find the same battle end again.
                            ++seen;
                            return battleEnded = true;
                        }
                        if (received[seen].className == CCmdBattleChooseActionMsg::kWireName) {
                            CCmdBattleChooseActionMsg ask;
                            CStreamBits stream(received[seen].frame.data(),
                                               int32_t(received[seen].frame.size()), false);
                            // Requests meant for other players are passed over, and the scan goes
                            // on.
                            if (StreamNetMsg(ask, stream) && ask.GetPlayer() == m_player) {
                                ++seen;
                                automatic.emplace();
                                automatic->battle = ask.battle;
                                automatic->kind = kBatActionAutoBattle;
                                automatic->target = ask.unit;
                                automatic->attackOwner = ask.unit;
                                return true;
                            }
                            continue;
                        }
                        if (received[seen].className == CCmdProposeAllianceMsg::kWireName) {
                            CCmdProposeAllianceMsg proposal;
                            CStreamBits stream(received[seen].frame.data(),
                                               int32_t(received[seen].frame.size()), false);
                            if (StreamNetMsg(proposal, stream) && proposal.to == m_player) {
                                ++seen;
                                auto answer = std::make_unique<CAcceptAllianceMsg>();
                                // The answer names the proposer, not the human who refuses.
                                answer->player = proposal.from;
                                answer->accept = false;
                                refusal = std::move(answer);
                                return true;
                            }
                            continue;
                        }
                        if (received[seen].className == CCmdProposeTradeMsg::kWireName) {
                            CCmdProposeTradeMsg proposal;
                            CStreamBits stream(received[seen].frame.data(),
                                               int32_t(received[seen].frame.size()), false);
                            if (StreamNetMsg(proposal, stream) && proposal.to == m_player) {
                                ++seen;
                                auto answer = std::make_unique<CAcceptTradeMsg>();
                                answer->player = proposal.from;
                                // The terms are sent back as they were proposed, so that the
                                // answer names the same trade.
                                answer->object = proposal.traded;
                                answer->holder = proposal.holder;
                                answer->price = proposal.price;
                                answer->accept = false;
                                refusal = std::move(answer);
                                return true;
                            }
                            continue;
                        }
                        if (received[seen].className != CCmdTurnInfoMsg::kWireName) continue;
                        CCmdTurnInfoMsg info;
                        CStreamBits stream(received[seen].frame.data(), int32_t(received[seen].frame.size()),
                                           false);
                        if (!StreamNetMsg(info, stream) || info.turnPlayer != m_player ||
                            info.GetPlayer() != m_player)
                            continue;
                        turn.gameTurn = info.turn;
                        turn.treasury = info.treasury;
                        return true;
                    }
                    // Reached only when no message left calls for action, so a turn or a battle
                    // already received wins over the stop. The wait also ends with true here, and
                    // `stopped` is what tells the two apart.
                    return stopped = stopping;
                },
                m_bound);
            if (came && automatic) {
                const bool sent = m_human.Send(*automatic);
                // Emptied before the next wait, or the old reply would be sent again at the next
                // event.
                automatic.reset();
                if (!sent) return Fail("the battle's answer was not sent");
                ++m_requests;
                continue;
            }
            if (came && refusal) {
                const bool sent = m_human.Send(*refusal);
                refusal.reset();
                if (!sent) return Fail("the answer to a proposal was not sent");
                ++m_requests;
                continue;
            }
            // He has watched a battle of his against a computer player: that player goes on.
            if (!came || !battleEnded) break;
            // Cleared before waiting again, or the start of his turn would pass for another battle
            // end.
            battleEnded = false;
            CUnpauseAIMsg unpause;
            if (!m_human.Send(unpause)) return Fail("the unpause was not sent");
            ++m_requests;
        }
        if (came && stopped) return Fail(m_stopReason);
        if (!came) return Fail("the human's turn did not come");
        // The turn info may be followed by more messages of the same turn start; the copy is
        // compared only after these are in.
        if (!Settle()) return Fail("the server did not answer");
        if (copyMatches && !copyMatches())
            return Fail("the client's copy differs from the model at game turn " +
                        std::to_string(turn.gameTurn));
        const auto& received = m_human.GetReceived();
        // Counts from the last mark: with m_mark 120 and 150 messages, indexes 120 to 149 are
        // looked at, and those whose class is unknown or no command are left out.
        for (size_t i = m_mark; i < received.size(); ++i) {
            const ProtocolMsgClass* row = FindProtocolMsgClass(received[i].className.c_str());
            if (row && row->kind == EProtocolMsgKind::Command) ++turn.commands;
        }
        // Moved before onTurn runs, so whatever its requests bring in is scanned and counted with
        // the next turn.
        m_mark = received.size();
        turn.player = m_player;
        turn.requests = m_requests;
        if (onTurn) onTurn(turn);
        // The last turn is reported but left open: with lastTurn 5, turn 5 is heard of and no end
        // of turn is sent.
        if (turn.gameTurn >= lastTurn) return true;
        CReqEndTurnMsg end;
        if (!m_human.Send(end)) return Fail("the end of turn was not sent");
        // The end of turn just sent opens the next count: with two battle replies and one unpause
        // after it, the next turn reports 4. Requests sent by onTurn itself are not in it.
        m_requests = 1;
    }
}
