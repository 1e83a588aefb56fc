/*
 * Keeps two separate lists, one of trades and one of alliances, each with at most one entry for a
 * pair of players. Keep fills them from the proposal commands it is given. CloseAnswered looks up
 * the entry an answer refers to and removes it, so the same answer finds nothing a second time.
 */
#include "Server/ServerProposals.h"

#include "Protocol/CmdPlayerMsgs.h"
#include "Server/ServerActionSeams.h"

#include <algorithm>

namespace {

// Ignores direction: a proposal from A to B and one from B to A count as the same pair.
template <class Proposal>
bool ProposalBetween(const Proposal& p, const CNorvastID& a, const CNorvastID& b) {
    return (p.proposer == a && p.receiver == b) || (p.proposer == b && p.receiver == a);
}

// Erases before it appends, which keeps one entry per pair. If A has an open offer to B and B then
// proposes to A, only B's offer remains and A's can no longer be accepted.
template <class Proposal>
void ProposalReplace(std::vector<Proposal>& list, const Proposal& proposal) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Proposal& p) {
                                  return ProposalBetween(p, proposal.proposer, proposal.receiver);
                              }),
               list.end());
    list.push_back(proposal);
}

} // namespace

void ServerProposals::Keep(const CCommandMsg& command) {
    if (const auto* trade = dynamic_cast<const CCmdProposeTradeMsg*>(&command))
        ProposalReplace(m_trades, Trade{trade->from, trade->to, trade->traded, trade->holder, trade->price});
    else if (const auto* alliance = dynamic_cast<const CCmdProposeAllianceMsg*>(&command))
        ProposalReplace(m_alliances, Alliance{alliance->from, alliance->to});
}

bool ServerProposals::CloseTrade(const CNorvastID& receiver, const CNorvastID& proposer,
                                 const CNorvastID& offered, const CNorvastID& holder, int32_t gold) {
    // Every field takes part in the match, so an answer naming gold 50 does not close an offer
    // made at 100; the offer stays open.
    const auto open = std::find_if(m_trades.begin(), m_trades.end(), [&](const Trade& t) {
        return t.receiver == receiver && t.proposer == proposer && t.offered == offered &&
               t.holder == holder && t.gold == gold;
    });
    if (open == m_trades.end()) return false;
    m_trades.erase(open);
    return true;
}

bool ServerProposals::CloseAlliance(const CNorvastID& receiver, const CNorvastID& proposer) {
    const auto open = std::find_if(m_alliances.begin(), m_alliances.end(), [&](const Alliance& a) {
        return a.receiver == receiver && a.proposer == proposer;
    });
    if (open == m_alliances.end()) return false;
    m_alliances.erase(open);
    return true;
}

// Not a pure query: a true result for an answer has already erased the proposal, so call it once
// per answer. The accept flag is not read here, so a refusal closes the proposal too.
bool ServerProposals::CloseAnswered(ServerActionId action, const ServerActionArgs& args) {
    // The answering player acts; the proposer is the other player the answer names.
    if (action == ServerActionId::AcceptTrade)
        return CloseTrade(args.player, args.target, args.object, args.holder, args.value);
    if (action == ServerActionId::AcceptAlliance) return CloseAlliance(args.player, args.target);
    return true;
}

void ServerProposals::Clear() {
    m_trades.clear();
    m_alliances.clear();
}
