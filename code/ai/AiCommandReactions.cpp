/*
 * Turns the server's commands into the behaviour of a computer player. OnCommand decides whether a
 * command concerns the player, lets AiPlayerReactions do the part that does not depend on the
 * layer, then hands the command to the reaction of the current layer. Trade and alliance offers
 * are answered by one random draw against a chance from the free functions here, and the answer
 * goes out through the actions interface. Both classes also keep the player's waits in balance: a
 * battle start or an own proposal counts one, and the battle's end, the answer or an unpause takes
 * it back.
 */
#include "ai/AiCommandReactions.h"

#include "ai/AiMessenger.h"
#include "ai/AiPlayer.h"
#include "ai/IAiReaction.h"
#include "ai/IAiServerActions.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/TStrategicSpell.h"
#include "KyBase/KyMap.h"
#include "KyBase/KyRandom.h"
#include "Protocol/CCmdFieldlessMsgs.h"
#include "Protocol/CmdBattleMsgs.h"
#include "Protocol/CmdMapMsgs.h"
#include "Protocol/CmdPlayerMsgs.h"
#include "Protocol/CmdStackMsgs.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CPlayerKnownSpells.h"
#include "ScenLib/ItemQueries.h"

#include <algorithm>
#include <array>
#include <cmath>

// The chance in percent falls as the price rises against the value. At half the value, 50 for 100,
// it is 50 - (25 - 50) = 75; at twice the value, 100 for 50, it is (25 - 50) + 50 = 25. A free
// offer of something with a positive value gives 100.
int32_t TradeAcceptChance(int32_t price, int32_t value) {
    const double a = price;
    const double b = value;
    // A smaller price also means a value above zero here, as long as prices are not negative, so
    // the division is sound.
    if (a < b) return 50 - static_cast<int32_t>(std::trunc(50.0 * a / b - 50.0));
    // 0 / 0 would be no number: a price equal to the value is an even chance.
    if (a == 0.0) return 50;
    return static_cast<int32_t>(std::trunc(50.0 * b / a - 50.0)) + 50;
}

// The share of the map's counted cells whose terrain belongs to the player's race, cut to a whole
// percent: 30 cells of 144 give 20. A missing map, player or grid, or a map with no cells counted,
// gives 0.
int32_t AiRaceLandPercent(const INorvastObjectMap* map, const CNorvastID& playerId) {
    const CNorPlayer* player = map ? GetPlayer(map, playerId) : nullptr;
    const CNorvastMap* grid = map ? GetNorvastMap(map) : nullptr;
    if (!player || !grid) return 0;
    KyMap<LTerrainCategory, int32_t> counts;
    int32_t total = 0;
    if (!grid->CollectFromBlocks(counts, total, map) || total <= 0) return 0;
    const auto found = counts.find(RaceToTerrainCategory(player->GetRaceCategory()));
    // A race with no cell of its terrain has no entry in the counts, which means 0 and not a
    // failure.
    const int32_t cells = found == counts.end() ? 0 : found->second;
    return static_cast<int32_t>(std::trunc(100.0 * cells / total));
}

// Good relations raise the chance and the proposer's land lowers it, so a player who already holds
// much is a less welcome ally. Relation 70 and land 25 give 35; relation 20 and land 30 would give
// -20 and are lifted to 5, so an offer is never quite hopeless.
int32_t AllianceAcceptChance(int32_t relation, int32_t land) {
    return std::max(relation - 10 - land, 5);
}

// ---- the computer player's own reactions ------------------------------------------------------

bool AiPlayerReactions::IsHuman(const CNorvastID& player) const {
    // Without a list of humans nobody counts as human, and battles then release their wait at
    // their end.
    return m_humans && std::find(m_humans->begin(), m_humans->end(), player) != m_humans->end();
}

void AiPlayerReactions::BattleEnd(const CCmdBattleEndMsg& msg) {
    // A battle with a human side ends for the computer player with the server's unpause.
    if (!IsHuman(msg.battle.GetAttackerPlayerId()) && !IsHuman(msg.battle.GetDefenderPlayerId()))
        m_ai.CountWait(false);
}

void AiPlayerReactions::ProposeTrade(const CCmdProposeTradeMsg& msg, bool concerned) {
    if (concerned && msg.to == m_player) AnswerTrade(msg);
    // The proposer waits for the reply even when the command was not addressed to him; TradeAccept
    // takes the wait back.
    if (msg.from == m_player) m_ai.CountWait(true);
}

void AiPlayerReactions::AnswerTrade(const CCmdProposeTradeMsg& msg) {
    const CNorPlayer* self = GetPlayer(m_map, m_player);
    const CGlobalData* globals = GlobalDataGet();
    const CGlobalObjectTable* spells = globals ? globals->GetSpells() : nullptr;
    const auto* spell = spells ? dynamic_cast<const TStrategicSpell*>(spells->Find(msg.traded)) : nullptr;
    // A spell is worth its gold cost times its level plus one, so 200 gold at level 2 makes 600.
    // What the spell table does not hold is valued as an item. Only gold is compared, since the
    // price is in gold.
    const int32_t value = spell ? spell->GetBuyCost().Get(CCurrency::kGold) * (spell->GetLevel() + 1)
                                : ComputeItemValue(m_map, msg.traded).Get(CCurrency::kGold);
    bool accept = false;
    // Refused without a draw when the bank does not cover the price or the spell is already known.
    // Items skip the second test, and so does a spell when the list of known spells cannot be
    // found.
    if (self && self->GetBank().Get(CCurrency::kGold) >= msg.price) {
        const CPlayerKnownSpells* known = spell ? GetKnownSpells(self, m_map) : nullptr;
        const bool wanted = !spell || !known || !known->IsKnown(msg.traded);
        if (wanted) accept = static_cast<int32_t>(RandomUniform(100)) < TradeAcceptChance(msg.price, value);
    }
    // Sent for a refusal too: the proposer has counted a wait that only the reply ends.
    m_actions.AcceptTrade(m_player, msg.from, msg.traded, msg.holder, msg.price, accept);
}

void AiPlayerReactions::TradeAccept(const CCmdTradeAcceptMsg& msg, bool concerned) {
    // Released on acceptance and refusal alike, because either one is the reply that was awaited.
    if (msg.from == m_player) m_ai.CountWait(false);
    if (concerned)
        m_messenger.Say(msg.to,
                        msg.accepted ? LAiMsgCategory::L_TRADE_ACCEPTED : LAiMsgCategory::L_TRADE_REFUSED);
}

void AiPlayerReactions::ProposeAlliance(const CCmdProposeAllianceMsg& msg, bool concerned) {
    if (concerned && msg.to == m_player) AnswerAlliance(msg);
    if (msg.from == m_player) m_ai.CountWait(true);
}

void AiPlayerReactions::AnswerAlliance(const CCmdProposeAllianceMsg& msg) {
    const CNorPlayer* proposer = GetPlayer(m_map, msg.from);
    const CNorPlayer* invited = GetPlayer(m_map, msg.to);
    const CNorDiplomacy* diplomacy = GetDiplomacy(m_map);
    // The relation is the one between the two races. If a player or the diplomacy record is
    // missing it is 0, which leaves only the lowest chance of 5.
    const int32_t relation =
        proposer && invited && diplomacy
            ? diplomacy->GetRelation(proposer->GetRaceCategory(), invited->GetRaceCategory())
            : 0;
    // The land is the proposer's, not the invited player's own.
    const int32_t chance = AllianceAcceptChance(relation, AiRaceLandPercent(m_map, msg.from));
    const bool accept = static_cast<int32_t>(RandomUniform(100)) < chance;
    m_actions.AcceptAlliance(m_player, msg.from, accept);
}

void AiPlayerReactions::AcceptAlliance(const CCmdAcceptAllianceMsg& msg, bool concerned) {
    // An alliance made by an event answers no proposal, so no wait was counted for it and none may
    // be released. The message below is still sent in that case.
    if (msg.from == m_player && !msg.byEvent) m_ai.CountWait(false);
    if (concerned && msg.from == m_player)
        m_messenger.Say(msg.to, msg.accepted ? LAiMsgCategory::L_PLAYER_ACCEPTS_ALL
                                             : LAiMsgCategory::L_PLAYER_REFUSED_ALL);
}

// ---- the dispatcher ---------------------------------------------------------------------------

namespace {
constexpr std::array<int32_t, 23> kAiWantedTypes = {2,  3,  4,  8,  9,  10, 11, 12, 15, 16, 17, 18,
                                                    19, 20, 22, 24, 25, 26, 33, 40, 41, 42, 55};
} // namespace

// Tells by type number whether a command is wanted. A case added to OnCommand also needs its
// number in the list above, and the array's size must grow with it.
bool AiCommandReactions::WantsMessage(int32_t type) {
    return std::find(kAiWantedTypes.begin(), kAiWantedTypes.end(), type) != kAiWantedTypes.end();
}

void AiCommandReactions::OnCommand(const CCommandMsg& command) {
    const CNorvastID& player = m_ai.GetPlayerId();
    // A command with an empty player id is meant for everybody, so it concerns this player as
    // well. The layers hear only of commands that concern him; the bookkeeping of waits, stacks
    // and owners below does not ask.
    const bool concerned = command.GetPlayer().IsEmpty() || command.GetPlayer() == player;
    // The layer current before anything below runs: a turn info's Prepare moves it to the first.
    IAiReaction& layer = m_ai.GetCurrentLayer().GetReaction();
    switch (command.GetType()) {
    case CCmdTurnInfoMsg::kType: {
        const auto& msg = static_cast<const CCmdTurnInfoMsg&>(command);
        // The preparation is optional and comes first, so the layer's TurnInfo already finds the
        // player prepared for the turn. It still goes to the layer taken above, even if the
        // preparation has moved to another.
        if (concerned && m_prepare) m_prepare(msg.turn, msg.shortNotice, msg.showIncome);
        if (concerned) layer.TurnInfo(msg.turn, msg.shortNotice, msg.showIncome);
        break;
    }
    case CCmdBattleStartMsg::kType:
        // Counted before the layer hears of the battle, and for battles between other players too;
        // BattleEnd or the unpause is the counterpart.
        m_ai.CountWait(true);
        if (concerned) layer.BattleStart(static_cast<const CCmdBattleStartMsg&>(command));
        break;
    case CCmdBattleResultMsg::kType:
        if (concerned) layer.BattleResult(static_cast<const CCmdBattleResultMsg&>(command));
        break;
    case CCmdBattleChooseActionMsg::kType:
        if (concerned) layer.BattleChooseAction(static_cast<const CCmdBattleChooseActionMsg&>(command));
        break;
    case CCmdBattleEndMsg::kType: {
        const auto& msg = static_cast<const CCmdBattleEndMsg&>(command);
        // Runs whether or not the battle concerns this player, as its start counted a wait in
        // either case.
        m_reactions.BattleEnd(msg);
        if (concerned) layer.BattleEnd(msg);
        break;
    }
    case CCmdProposeTradeMsg::kType: {
        const auto& msg = static_cast<const CCmdProposeTradeMsg&>(command);
        m_reactions.ProposeTrade(msg, concerned);
        if (concerned) layer.ProposeTrade(msg);
        break;
    }
    case CCmdTradeAcceptMsg::kType: {
        const auto& msg = static_cast<const CCmdTradeAcceptMsg&>(command);
        m_reactions.TradeAccept(msg, concerned);
        if (concerned) layer.TradeAccept(msg);
        break;
    }
    case CCmdProposeAllianceMsg::kType: {
        const auto& msg = static_cast<const CCmdProposeAllianceMsg&>(command);
        m_reactions.ProposeAlliance(msg, concerned);
        if (concerned) layer.ProposeAlliance(msg);
        break;
    }
    case CCmdAcceptAllianceMsg::kType: {
        const auto& msg = static_cast<const CCmdAcceptAllianceMsg&>(command);
        m_reactions.AcceptAlliance(msg, concerned);
        if (concerned) layer.AcceptAlliance(msg);
        break;
    }
    case CCmdBreakAllianceMsg::kType: {
        const auto& msg = static_cast<const CCmdBreakAllianceMsg&>(command);
        // Only the player whose ally broke away replies; a broadcast between two others still
        // reaches the layer but draws no message.
        if (concerned && msg.to == player) m_messenger.Say(msg.from, LAiMsgCategory::L_PLAYER_BREAK_ALL);
        if (concerned) layer.BreakAlliance(msg);
        break;
    }
    case CCmdGiveGoldMsg::kType: {
        const auto& msg = static_cast<const CCmdGiveGoldMsg&>(command);
        if (concerned && msg.to == player) m_messenger.Say(msg.from, LAiMsgCategory::L_PLAYER_GIVE_GOLD);
        if (concerned) layer.GiveGold(msg);
        break;
    }
    case CCmdStackDestroyedMsg::kType: {
        const auto& msg = static_cast<const CCmdStackDestroyedMsg&>(command);
        // Told before the layer and for stacks of other players too, so the layer reacts with the
        // loss already noted.
        m_ai.OnStackDestroyed(msg.stack);
        if (concerned) layer.StackDestroyed(msg);
        break;
    }
    case CCmdChangeOwnerMsg::kType: {
        const auto& msg = static_cast<const CCmdChangeOwnerMsg&>(command);
        // As with destroyed stacks, the player's own record comes first and does not depend on
        // whom the command addresses.
        m_ai.OnOwnerChanged(msg.stack, msg.newOwner);
        if (concerned) layer.ChangeOwner(msg);
        break;
    }
    case CCmdChangeOrderMsg::kType:
        if (concerned) layer.ChangeOrder(static_cast<const CCmdChangeOrderMsg&>(command));
        break;
    case CCmdCreateStackMsg::kType:
        if (concerned) layer.CreateStack(static_cast<const CCmdCreateStackMsg&>(command));
        break;
    case CCmdMoveStackMsg::kType: {
        const auto& msg = static_cast<const CCmdMoveStackMsg&>(command);
        if (!concerned) break;
        // One command type splits into three reactions by the kind of move. A kind other than
        // these three is dropped without a call.
        if (msg.moveKind == CCmdMoveStackMsg::kMoveOnMap)
            layer.MoveStack(msg);
        else if (msg.moveKind == CCmdMoveStackMsg::kMoveEnterCity)
            layer.MoveStackIntoCity(msg);
        else if (msg.moveKind == CCmdMoveStackMsg::kMoveFromCity)
            layer.MoveStackOutOfCity(msg);
        break;
    }
    case CCmdStackVisitMsg::kType:
        if (concerned) layer.StackVisit(static_cast<const CCmdStackVisitMsg&>(command));
        break;
    case CCmdPickupBagMsg::kType:
        if (concerned) layer.PickupBag(static_cast<const CCmdPickupBagMsg&>(command));
        break;
    case CCmdNobleActionMsg::kType:
        if (concerned) layer.NobleAction(static_cast<const CCmdNobleActionMsg&>(command));
        break;
    case CCmdCastSpellMsg::kType:
        if (concerned) layer.CastSpell(static_cast<const CCmdCastSpellMsg&>(command));
        break;
    case CCmdBreakRodMsg::kType:
        if (concerned) layer.BreakRod(static_cast<const CCmdBreakRodMsg&>(command));
        break;
    case CCmdDropRodMsg::kType:
        if (concerned) layer.DropRod(static_cast<const CCmdDropRodMsg&>(command));
        break;
    case CCmdUnpauseAIMsg::kType:
        // Ends the wait of a battle with a human side, which BattleEnd left standing. The layer is
        // not told.
        m_ai.CountWait(false);
        break;
    default:
        break;
    }
}
