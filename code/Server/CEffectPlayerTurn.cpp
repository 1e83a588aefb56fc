/*
 * Pays a player's income at turn start, then sends the turn info, the turn summary and the notice
 * of pending leader upgrades, in that order. The income is worked out once, before any bank
 * changes, and the same figure feeds the banks and the message. Apply may switch on the sender's
 * delayed end, and AfterApply switches it off again.
 */
#include "Server/CEffectPlayerTurn.h"

#include "GlobalData/CCurrency.h"
#include "KyBase/KyVector.h"
#include "Protocol/CCmdFieldlessMsgs.h"
#include "Protocol/CmdPlayerMsgs.h"
#include "Rules/CityRules.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/CTurnSummary.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/PlayerVisitors.h"
#include "Server/INorMsgSender.h"

bool CEffectPlayerTurn::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    const CNorPlayer* player = GetPlayer(&map, m_player);
    if (!player) return true;
    const bool captured = player->IsCaptured();
    CCurrency income;
    income.Clear();
    // A captured player earns nothing: the income stays cleared, yet the turn info still goes out
    // with it.
    if (!captured) income = GetPlayerIncome(&map, m_player);
    if (player->IsHuman()) {
        CCurrency bank = player->GetBank();
        bank += income;
        VisitorChangePlayerBank(m_player, bank, &map, kVisitorApply);
    } else {
        // A computer player sets the larger half of each mana aside for spells.
        CCurrency toBank = income;
        CCurrency toSpells;
        toSpells.Clear();
        for (int mana = CCurrency::kRed; mana <= CCurrency::kWhite; ++mana) {
            // Integer division rounds the bank's share down and the subtraction leaves the rest
            // for spells, so no mana is lost: 7 splits into 3 and 4. Whatever lies outside this
            // range stays whole in the bank's share, which began as a copy of the income.
            toBank.Set(mana, income.Get(mana) / 2);
            toSpells.Set(mana, income.Get(mana) - income.Get(mana) / 2);
        }
        CCurrency bank = player->GetBank();
        bank += toBank;
        VisitorChangePlayerBank(m_player, bank, &map, kVisitorApply);
        if ((player = GetPlayer(&map, m_player))) {
            CCurrency spellBank = player->GetSpellBank();
            spellBank += toSpells;
            VisitorChangePlayerSpellBank(m_player, spellBank, &map, kVisitorApply);
        }
    }
    // Read again after the bank changes, so that the treasury sent already includes this turn's
    // income.
    player = GetPlayer(&map, m_player);
    const CScenarioInfo* info = GetScenarioInfo(&map);
    CCmdTurnInfoMsg turnInfo;
    turnInfo.turn = info ? info->GetCurrentTurn().Get() : 0;
    turnInfo.shortNotice = false;
    turnInfo.showIncome = true;
    turnInfo.turnPlayer = m_player;
    turnInfo.income = income;
    if (player) turnInfo.treasury = player->GetBank();
    sender.SendTo(turnInfo, m_player, true);

    if (sender.IsTurnSummaryOn()) {
        if (const CTurnSummary* summary = GetTurnSummary(&map)) {
            CTurnSummary::Entries entries;
            summary->GetEntriesOfPlayer(m_player, entries);
            if (!entries.empty()) {
                // The entries go before the message, so that the refresh after it takes them out of
                // the clients' copies too; the player's client reads them from its copy when the
                // message comes, before that refresh.
                if (CTurnSummary* change = GetTurnSummaryForChange(&map))
                    change->RemoveEntriesOfPlayer(m_player);
                CCmdTurnSummaryMsg summaryMsg;
                sender.SendTo(summaryMsg, m_player, true);
            }
        }
    }
    if (!captured) {
        KyVector<CNorvastID> leaders;
        CollectPendingLeaderUpgrades(&map, m_player, leaders);
        if (!leaders.empty()) {
            // Set only when some leader has an upgrade pending, and before the message that opens
            // the choice.
            sender.SetDelayedEnd(true);
            CCmdUpgradeLeadersMsg upgrade;
            sender.SendTo(upgrade, m_player, true);
        }
    }
    return true;
}

// Clears the delay whether or not Apply set it and however the chain ended.
bool CEffectPlayerTurn::AfterApply(INorvastObjectMap&, INorMsgSender& sender, bool) {
    sender.SetDelayedEnd(false);
    return true;
}
