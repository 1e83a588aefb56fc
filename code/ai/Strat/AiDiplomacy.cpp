/*
 * Handles an AI player's dealings with the other players. Generate makes one eval for each rival
 * still in play, and MakeActions turns it into acts: it first considers breaking or offering an
 * alliance, and if neither happens it may roll for a gift of an item, a spell or gold. The chosen
 * act carries its kind, object, holder and amount to Execute, which calls the server and, for some
 * kinds, also sends a message. All chances come from one shared random generator, so the order of
 * the draws, and the early returns that skip them, are part of the behaviour: an added or moved
 * draw changes the later results.
 */
#include "ai/Strat/AiDiplomacy.h"

#include "ai/AiCommandReactions.h"
#include "ai/IAiServerActions.h"
#include "ai/Strat/IAiStratInternal.h"
#include "BattleRecord/BattleRandom.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/TStrategicSpell.h"
#include "Rules/SpellQueries.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ItemQueries.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const GlobalVariables* AiDiploVariables() {
    const CGlobalData* globals = GlobalDataGet();
    return globals ? globals->GetGlobalVariables() : nullptr;
}

// Relations are kept between races, so both ids are first resolved to players and then to race
// categories. Missing diplomacy data or a missing player reads as 0.
int32_t AiDiploRelation(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& other) {
    const CNorDiplomacy* diplomacy = GetDiplomacy(map);
    const CNorPlayer* a = GetPlayer(map, player);
    const CNorPlayer* b = GetPlayer(map, other);
    return diplomacy && a && b ? diplomacy->GetRelation(a->GetRaceCategory(), b->GetRaceCategory()) : 0;
}

int32_t AiDiploFortifications(const INorvastObjectMap* map, const CNorvastID& player) {
    int32_t count = 0;
    for (iterator_omap it(map, CFortification::kType); !it.IsEnd(); it.Next())
        if (const CFortification* fortification = GetFortification(map, *it.GetId());
            fortification && fortification->GetOwner() == player)
            ++count;
    return count;
}

// For i from 1 to the last index, entry i swaps with entry RandomUniform(i).
template <class T>
void AiDiploShuffle(std::vector<T>& entries) {
    // A list of n entries takes n - 1 draws, and one with zero or one entry takes none, so the
    // length of the list decides how far the generator advances.
    for (size_t i = 1; i < entries.size(); ++i)
        std::swap(entries[i], entries[BattleRandomUniform(static_cast<uint32_t>(i))]);
}

const TStrategicSpell* AiDiploSpellOf(const CNorvastID& spell) {
    const CGlobalData* globals = GlobalDataGet();
    const CGlobalObjectTable* table = globals ? globals->GetSpells() : nullptr;
    return table ? dynamic_cast<const TStrategicSpell*>(table->Find(spell)) : nullptr;
}

} // namespace

// Lets an alliance rest for a waiting time, then rolls against a chance that rises by one point a
// turn up to a limit. Owning more fortifications than the ally halves the wait and can double the
// chance.
bool AiShouldBreakAlliance(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& other,
                           int32_t turn) {
    const GlobalVariables* variables = AiDiploVariables();
    const CNorDiplomacy* diplomacy = GetDiplomacy(map);
    const CNorPlayer* a = GetPlayer(map, player);
    const CNorPlayer* b = GetPlayer(map, other);
    // Leaves before the random draw, as does the age test below, so a young alliance does not
    // advance the generator.
    if (!variables || !diplomacy || !a || !b) return false;
    const bool bigger = AiDiploFortifications(map, player) > AiDiploFortifications(map, other);
    int32_t wait = variables->BreakAllianceTurns();
    if (bigger) wait /= 2;
    const int32_t age = turn - diplomacy->GetAllianceTurn(a->GetRaceCategory(), b->GetRaceCategory());
    if (age <= wait) return false;
    // With a wait of 10, a limit of 30 and an age of 14, the chance is 4 %. A player with more
    // fortifications waits 5, gets min(9, 30) = 9 and doubles it to 18 %. A value of 50 still
    // doubles to 100, while 51 stays 51.
    int32_t v = std::min(age - wait, variables->BreakAllianceChance().Get());
    // Doubled only while it stays a percentage.
    if (bigger && 2 * v <= 100) v *= 2;
    return static_cast<int32_t>(BattleRandomUniform(100)) < v;
}

bool AiShouldOfferAlliance(const INorvastObjectMap* map, const CNorvastID& other, int32_t relation,
                           int32_t turn) {
    if (!RelationAboveGlobalLimit(relation)) return false;
    // Apart from the sure offer on turn 1 at a relation of 90 or more, the chance falls as the
    // other side's land share grows, and 5 is the floor. Relation 80 against 30 % of the land
    // gives 40; relation 40 against 45 % gives -15, raised to 5.
    const int32_t chance =
        relation >= 90 && turn == 1 ? 100 : std::max(relation - AiRaceLandPercent(map, other) - 10, 5);
    return static_cast<int32_t>(BattleRandomUniform(100)) < chance;
}

void CAiDiplomacyList::Generate(AiStratEvals& evals, INorvastObjectMap* map, IAiStratInternal&) {
    const CNorPlayer* player = GetPlayer(map, m_player);
    if (!player || player->IsCaptured()) return;
    for (iterator_omap it(map, CNorPlayer::kType); !it.IsEnd(); it.Next()) {
        const CNorPlayer* other = GetPlayer(map, *it.GetId());
        // Captured players, the neutral player and the AI itself get no eval, so the later steps
        // need not test for them.
        if (!other || other->IsCaptured() || IsNeutralPlayer(*it.GetId(), map) || *it.GetId() == m_player)
            continue;
        evals.push_back(std::make_unique<CAiDiplomacyEval>(*it.GetId()));
    }
}

void CAiDiplomacyEval::MakeActions(AiScoredActions& actions, INorvastObjectMap* map,
                                   IAiStratInternal& services) {
    const CNorvastID& player = *services.GetPlayerId();
    const int32_t turn = services.GetTurn();
    const int32_t relation = AiDiploRelation(map, player, m_other);
    const bool allied = ArePlayersAllied(map, player, m_other);
    if (allied) {
        // An alliance that is kept does not return here; it goes on to the gift roll below.
        if (AiShouldBreakAlliance(map, player, m_other, turn)) {
            actions.push_back({std::make_unique<CAiDiploAct>(CAiDiploAct::kBreakAlliance, m_other), 1000.0});
            return;
        }
    } else {
        if (AiShouldOfferAlliance(map, m_other, relation, turn)) {
            actions.push_back({std::make_unique<CAiDiploAct>(CAiDiploAct::kOfferAlliance, m_other), 1000.0});
            return;
        }
        // There is no return after this message, so the gift roll still runs on turn 1.
        if (turn == 1)
            actions.push_back({std::make_unique<CAiDiploAct>(CAiDiploAct::kHatePlayer, m_other), 1000.0});
    }
    if (RelationAboveGlobalLimit(relation)) AddGift(actions, map, player, relation, allied);
}

void CAiDiplomacyEval::AddGift(AiScoredActions& actions, INorvastObjectMap* map, const CNorvastID& player,
                               int32_t relation, bool allied) {
    // The gift chance is a fifth of the relation, rounded down: relation 75 gives 15 %, and a
    // relation below 5 gives none.
    if (static_cast<int32_t>(BattleRandomUniform(100)) >= relation * 20 / 100) return;
    // One draw settles the kind of gift. If that kind has nothing suitable the method ends,
    // without trying another kind.
    switch (BattleRandomUniform(3)) {
    case 0: {
        // Each item is paired with the fortification that stores it, because the trade call needs
        // the holder's id as well as the item's.
        std::vector<std::pair<CNorvastID, CNorvastID>> items; // (item, fortification)
        for (iterator_omap it(map, CFortification::kType); !it.IsEnd(); it.Next()) {
            const CFortification* fortification = GetFortification(map, *it.GetId());
            if (!fortification || fortification->GetOwner() != player || IsVillageInRiot(fortification))
                continue;
            for (const CNorvastID& item : fortification->GetInventory().GetItems())
                items.emplace_back(item, *it.GetId());
        }
        AiDiploShuffle(items);
        for (const auto& [item, fortification] : items) {
            const int32_t gold = ComputeItemValue(map, item).Get(CCurrency::kGold);
            // Takes the first shuffled item worth less than 1000 gold, and the relation is added
            // to its value: an item worth 300 at relation 80 gives an amount of 380.
            if (gold < 1000) {
                actions.push_back({std::make_unique<CAiDiploAct>(CAiDiploAct::kItem, m_other, item,
                                                                 fortification, gold + relation),
                                   1000.0});
                return;
            }
        }
        return;
    }
    case 1: {
        KySet<CNorvastID> tradable;
        CollectTradableSpells(map, player, m_other, tradable);
        // Copied from the set into a vector because the shuffle swaps entries by index.
        std::vector<CNorvastID> spells(tradable.begin(), tradable.end());
        AiDiploShuffle(spells);
        for (const CNorvastID& spell : spells) {
            const TStrategicSpell* record = AiDiploSpellOf(spell);
            // Spells of level 3 and above are passed over, as are ids without a strategic spell
            // record.
            if (record && record->GetLevel() < 3) {
                const CFortification* capital = GetPlayerCapital(player, map);
                const CNorvastID holder = capital ? capital->GetId() : CNorvastID();
                actions.push_back(
                    {std::make_unique<CAiDiploAct>(CAiDiploAct::kSpell, m_other, spell, holder,
                                                   record->GetBuyCost().Get(CCurrency::kGold) + relation),
                     1000.0});
                return;
            }
        }
        return;
    }
    default: {
        const CNorPlayer* owner = GetPlayer(map, player);
        const int32_t amount = 2 * relation;
        // Gold goes just to players who are not allies, and the bank must cover it in full: at
        // relation 80 the gift is 160, and a bank of exactly 160 is enough.
        if (allied || !owner || owner->GetBank().Get(CCurrency::kGold) < amount) return;
        actions.push_back(
            {std::make_unique<CAiDiploAct>(CAiDiploAct::kGold, m_other, CNorvastID(), CNorvastID(), amount),
             1000.0});
        return;
    }
    }
}

const char* CAiDiploAct::Describe() const {
    switch (m_act) {
    case kBreakAlliance:
        return "break alliance";
    case kOfferAlliance:
        return "offer alliance";
    case kHatePlayer:
        return "hate message";
    case kItem:
        return "offer item";
    case kSpell:
        return "offer spell";
    default:
        return "give gold";
    }
}

// The kind decides which stored fields matter: alliance acts and the hate message use the target
// alone, gold adds the amount, and trades use all of them. The order of server call and message
// differs between breaking and offering an alliance, so keep it when editing.
bool CAiDiploAct::Execute(INorvastObjectMap*, IAiStratInternal& services) {
    const CNorvastID& player = *services.GetPlayerId();
    IAiServerActions& actions = services.GetServerActions();
    switch (m_act) {
    case kBreakAlliance:
        actions.BreakAlliance(player, m_target);
        services.Say(m_target, LAiMsgCategory::L_AI_BREAK_ALLIANCE);
        break;
    case kOfferAlliance:
        services.Say(m_target, LAiMsgCategory::L_AI_OFFERS_ALLIANCE);
        actions.ProposeAlliance(player, m_target);
        break;
    case kHatePlayer:
        services.Say(m_target, LAiMsgCategory::L_HATE_MESSAGE);
        break;
    case kItem:
    // Items and spells share one call, since both fill object, holder and amount the same way; no
    // message goes with it.
    case kSpell:
        actions.ProposeTrade(player, m_target, m_object, m_holder, m_amount);
        break;
    case kGold:
        actions.GiveResource(player, m_target, m_amount);
        services.Say(m_target, LAiMsgCategory::L_AI_GIVE_GOLD);
        break;
    }
    return true;
}
