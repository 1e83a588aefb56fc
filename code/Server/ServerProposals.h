#pragma once
// The trade and alliance proposals the server has sent and no one has answered yet. An answer is
// carried out only for the receiver of a matching open proposal, which it closes: no player can
// accept an offer never made to him, or force an alliance nobody proposed. A newer proposal between
// the same two players replaces the older one of its kind; a load or the scenario's end drops them
// all.
#include "GlobalData/CNorvastID.h"
#include "Server/ServerActionRows.h"

#include <cstdint>
#include <vector>

class CCommandMsg;
struct ServerActionArgs;

class ServerProposals {
public:
    struct Trade {
        CNorvastID proposer, receiver, offered, holder;
        int32_t gold = 0;
    };
    struct Alliance {
        CNorvastID proposer, receiver;
    };

    // Keeps the proposal a trade or alliance proposal command carries; other commands are ignored.
    void Keep(const CCommandMsg& command);
    // True, closing it, when the receiver has the proposer's open trade proposal of exactly these
    // goods, holder and gold.
    bool CloseTrade(const CNorvastID& receiver, const CNorvastID& proposer, const CNorvastID& offered,
                    const CNorvastID& holder, int32_t gold);
    // True, closing it, when the receiver has the proposer's open alliance proposal.
    bool CloseAlliance(const CNorvastID& receiver, const CNorvastID& proposer);
    // Whether the action may be built: an answer to a trade ("AcceptTrade") or an alliance
    // ("AcceptAlliance"), accepting or refusing, only when it closes the answering player's matching
    // open proposal; every other action always.
    bool CloseAnswered(ServerActionId action, const ServerActionArgs& args);
    void Clear();

    const std::vector<Trade>& GetTrades() const { return m_trades; }
    const std::vector<Alliance>& GetAlliances() const { return m_alliances; }

private:
    std::vector<Trade> m_trades;
    std::vector<Alliance> m_alliances;
};
