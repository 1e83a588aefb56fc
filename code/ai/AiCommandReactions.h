#pragma once
// What a computer player does with the command messages it receives: first its reaction as a whole
// (waiting for battles and answers, answering trade and alliance proposals, chat lines), then, when
// the message concerns its player, the current layer's reaction. Many of these commands go to every
// player: a proposal is answered, and a chat line said, only by the computer player the act is
// between.
#include "GlobalData/CNorvastID.h"

#include <cstdint>
#include <functional>
#include <vector>

class AiMessenger;
class AiPlayer;
class CCmdAcceptAllianceMsg;
class CCmdBattleEndMsg;
class CCmdProposeAllianceMsg;
class CCmdProposeTradeMsg;
class CCmdTradeAcceptMsg;
class CCommandMsg;
class IAiServerActions;
class INorvastObjectMap;

// The chance in percent that an offer is taken: a price below the value gives 51..100 (100 at a
// price of 0), one at or above it 50 or less; price and value both 0 give 50.
int32_t TradeAcceptChance(int32_t price, int32_t value);
// The percentage of the map's counted cells whose terrain is the race's; 0 when no cell is counted.
int32_t AiRaceLandPercent(const INorvastObjectMap* map, const CNorvastID& player);
// relation - 10 - land, at least 5.
int32_t AllianceAcceptChance(int32_t relation, int32_t land);

// The computer player's own part of each reaction.
class AiPlayerReactions {
public:
    AiPlayerReactions(INorvastObjectMap* map, IAiServerActions& actions, const CNorvastID& player,
                      AiPlayer& ai, AiMessenger& messenger, const std::vector<CNorvastID>* humans)
        : m_map(map), m_actions(actions), m_player(player), m_ai(ai), m_messenger(messenger),
          m_humans(humans) {}

    void BattleEnd(const CCmdBattleEndMsg& msg);
    void ProposeTrade(const CCmdProposeTradeMsg& msg, bool concerned);
    void TradeAccept(const CCmdTradeAcceptMsg& msg, bool concerned);
    void ProposeAlliance(const CCmdProposeAllianceMsg& msg, bool concerned);
    void AcceptAlliance(const CCmdAcceptAllianceMsg& msg, bool concerned);
    // The answers alone, for an offer addressed to this player.
    void AnswerTrade(const CCmdProposeTradeMsg& msg);
    void AnswerAlliance(const CCmdProposeAllianceMsg& msg);

private:
    bool IsHuman(const CNorvastID& player) const;

    INorvastObjectMap* m_map;
    IAiServerActions& m_actions;
    CNorvastID m_player;
    AiPlayer& m_ai;
    AiMessenger& m_messenger;
    const std::vector<CNorvastID>* m_humans;
};

class AiCommandReactions {
public:
    // The handle's turn start (its bonus, then the computer player's).
    using Prepare = std::function<void(int32_t turn, bool flagA, bool flagB)>;

    AiCommandReactions(Prepare prepare, AiPlayer& ai, AiMessenger& messenger, AiPlayerReactions reactions)
        : m_prepare(std::move(prepare)), m_ai(ai), m_messenger(messenger), m_reactions(reactions) {}

    // True for exactly the type ids of the messages a computer player reacts to.
    static bool WantsMessage(int32_t type);
    void OnCommand(const CCommandMsg& command);

private:
    Prepare m_prepare;
    AiPlayer& m_ai;
    AiMessenger& m_messenger;
    AiPlayerReactions m_reactions;
};
