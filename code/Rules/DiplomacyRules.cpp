/*
 * Shifts the relation between players after gifts, attacks, alliances, broken rods and noble acts,
 * and carries out trades of gold, items and spells. Each event function picks a rule value and
 * hands it to ChangeRelations as a step or as an absolute value; SetRelation, the one writer of
 * relations here, then clamps and stores it. Relations are kept per pair of races, so both players
 * are looked up to find theirs. The Apply functions test their conditions before the first change.
 * Functions that change the scenario wrap their work in RunAsOneChange, even when they call one
 * another.
 */
#include "Rules/DiplomacyRules.h"

#include "GlobalData/CCurrency.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "KyBase/KySet.h"
#include "KyBase/KyVector.h"
#include "Rules/SpellQueries.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CPlayerKnownSpells.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/CChangeBatch.h"
#include "ScenLib/DiplomacyVisitors.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"

#include <algorithm>
#include <cstdint>

namespace {

// A rule variable of the loaded global data; 0 without it.
int32_t DiplomacyRulesVar(GlobalVariables::Var var) {
    const CGlobalData* globals = GlobalDataGet();
    const GlobalVariables* variables = globals ? globals->GetGlobalVariables() : nullptr;
    return variables ? variables->Get(var) : 0;
}

// The stored relation of the two players' races; 0 for a missing player or diplomacy.
int32_t DiplomacyRulesRelation(const INorvastObjectMap* map, const CNorvastID& player1,
                               const CNorvastID& player2) {
    const CNorPlayer* a = GetPlayer(map, player1);
    const CNorPlayer* b = GetPlayer(map, player2);
    const CNorDiplomacy* diplomacy = GetDiplomacy(map);
    if (!a || !b || !diplomacy) return 0;
    return diplomacy->GetRelation(a->GetRaceCategory(), b->GetRaceCategory());
}

// The gold of the player's bank; -1 for a missing player.
int32_t DiplomacyRulesGold(const INorvastObjectMap* map, const CNorvastID& player) {
    const CNorPlayer* p = GetPlayer(map, player);
    // Callers refuse negative amounts separately, so -1 lies below every amount left to compare: a
    // missing player cannot pay even 0.
    return p ? p->GetBank().Get(CCurrency::kGold) : -1;
}

bool DiplomacyRulesBothHuman(const INorvastObjectMap* map, const CNorvastID& player1,
                             const CNorvastID& player2) {
    const CNorPlayer* a = GetPlayer(map, player1);
    const CNorPlayer* b = GetPlayer(map, player2);
    return a && b && a->IsHuman() && b->IsHuman();
}

} // namespace

// An event between two players also moves the actor's standing with others. The relation to the
// target takes the whole amount, while each third player at war with the target shifts the other
// way by half. With a relative amount of -20 the target drops by 20 and such an enemy of his rises
// by 10, within the bounds.
bool ChangeRelations(INorvastObjectMap* map, const CNorvastID& actor, const CNorvastID& target,
                     int32_t amount, bool absolute) {
    return RunAsOneChange(map, [&] {
        if (!GetPlayer(map, actor) || !GetPlayer(map, target)) return false;
        // Acting on oneself counts as done, which lets callers pass an object's owner without
        // comparing it first.
        if (actor == target) return true;
        // The players first: the changes below must not run over a walk of the map.
        KyVector<CNorvastID> players;
        for (iterator_omap it(map, kIdTypePlayer); !it.IsEnd(); it.Next())
            players.push_back(*it.GetId());
        for (const CNorvastID& other : players) {
            if (other == target) continue;
            if (other == actor) {
                // The sum is formed in 64 bits, since a large amount could overflow int32.
                // Clamping to -1..101 makes the cast lossless, and SetRelation then applies the
                // real bounds, so -1 is stored as 0.
                const int64_t value =
                    absolute ? amount : int64_t{DiplomacyRulesRelation(map, actor, target)} + amount;
                SetRelation(map, actor, target, static_cast<int32_t>(std::clamp<int64_t>(value, -1, 101)));
            } else if (RelationWithinGlobalLimit(DiplomacyRulesRelation(map, other, target))) {
                // Integer division drops the remainder towards zero: from a relation of 40, an
                // amount of 15 leads to 33 and -15 to 47, while 1 changes nothing.
                const int64_t value = int64_t{DiplomacyRulesRelation(map, actor, other)} - amount / 2;
                SetRelation(map, actor, other, static_cast<int32_t>(std::clamp<int64_t>(value, -1, 101)));
            }
        }
        return true;
    });
}

bool SetRelation(INorvastObjectMap* map, const CNorvastID& player1, const CNorvastID& player2,
                 int32_t value) {
    return RunAsOneChange(map, [&] {
        const int32_t clamped = std::clamp(value, 0, CNorDiplomacy::kMaxRelation);
        return VisitorDiploCurrent(player1, player2, CPercent(clamped), map, kVisitorApply);
    });
}

bool GiftRelation(INorvastObjectMap* map, const CNorvastID& giver, const CNorvastID& receiver, int32_t gold) {
    return RunAsOneChange(map, [&] {
        const int32_t perPoint = DiplomacyRulesVar(GlobalVariables::D_GOLD);
        // A divisor of 0 has no meaning: such a gift buys no goodwill.
        if (perPoint <= 0) return GetPlayer(map, giver) && GetPlayer(map, receiver);
        // Only whole points count: with 100 gold to a point, a gift of 250 buys 2 points and one
        // of 99 buys none.
        return ChangeRelations(map, giver, receiver, gold / perPoint, false);
    });
}

bool AllianceRelation(INorvastObjectMap* map, const CNorvastID& player1, const CNorvastID& player2) {
    return RunAsOneChange(map, [&] {
        int32_t value = DiplomacyRulesVar(GlobalVariables::D_MK_ALLY);
        // Two humans keep a relation that is already above the limit and are otherwise put one
        // point over the neutral value, at 51 if that variable holds 50. Any other pair takes the
        // fixed alliance value.
        if (DiplomacyRulesBothHuman(map, player1, player2)) {
            const int32_t present = DiplomacyRulesRelation(map, player1, player2);
            value = RelationAboveGlobalLimit(present) ? present
                                                      : DiplomacyRulesVar(GlobalVariables::D_NEUTRAL) + 1;
        }
        return ChangeRelations(map, player1, player2, value, true);
    });
}

bool AttackRelation(INorvastObjectMap* map, const CNorvastID& attacker, const CNorvastID& object) {
    return RunAsOneChange(map, [&] {
        if (!map || !GetPlayer(map, attacker) || !map->FindObject(object)) return false;
        const CNorvastID owner = GetOwnerIdOf(map, object);
        if (IsNeutralPlayer(owner, map)) return true;
        // An attack on a player above the global limit replaces the relation with a fixed value,
        // however high it stood. For the others it is a step whose size depends on what was
        // attacked.
        if (RelationAboveGlobalLimit(DiplomacyRulesRelation(map, attacker, owner)))
            return ChangeRelations(map, attacker, owner, DiplomacyRulesVar(GlobalVariables::D_ATTAK_PC),
                                   true);
        // The id type picks the step. An object that is neither a stack nor a fortification leaves
        // it at 0, so the relation keeps its value.
        int32_t amount = 0;
        if (object.GetType() == kIdTypeStack) amount = DiplomacyRulesVar(GlobalVariables::D_ATTAK_SC);
        if (object.GetType() == kIdTypeFortification) amount = DiplomacyRulesVar(GlobalVariables::D_ATTAK_FO);
        return ChangeRelations(map, attacker, owner, amount, false);
    });
}

bool RodBreakRelation(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& rod) {
    return RunAsOneChange(map, [&] {
        const CNorRod* r = GetRod(map, rod);
        if (!r) return false;
        // The rod's owner is the target. When a player breaks his own rod, ChangeRelations finds
        // actor and target equal and changes nothing.
        return ChangeRelations(map, player, r->GetOwner(), DiplomacyRulesVar(GlobalVariables::D_ROD), false);
    });
}

bool BreakAllianceRelation(INorvastObjectMap* map, const CNorvastID& player1, const CNorvastID& player2) {
    return RunAsOneChange(map, [&] {
        return ChangeRelations(map, player1, player2, DiplomacyRulesVar(GlobalVariables::D_BK_ALLY), true);
    });
}

bool RefuseAllianceRelation(INorvastObjectMap* map, const CNorvastID& player1, const CNorvastID& player2) {
    return RunAsOneChange(map, [&] {
        // Between two humans a refusal leaves the relation alone; it weighs only when at least one
        // side is not human.
        if (DiplomacyRulesBothHuman(map, player1, player2)) return true;
        return ChangeRelations(map, player1, player2, DiplomacyRulesVar(GlobalVariables::D_REF_ALLY), true);
    });
}

// Works like AttackRelation up to the owner lookup, but the change is the same step for each kind
// of object and however the two players stand.
bool NobleActionRelation(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& target) {
    return RunAsOneChange(map, [&] {
        if (!map || !GetPlayer(map, player) || !map->FindObject(target)) return false;
        const CNorvastID owner = GetOwnerIdOf(map, target);
        if (IsNeutralPlayer(owner, map)) return true;
        return ChangeRelations(map, player, owner, DiplomacyRulesVar(GlobalVariables::D_NOBLE), false);
    });
}

bool AreNotAtWar(const INorvastObjectMap* map, const CNorvastID& player1, const CNorvastID& player2) {
    if (!GetPlayer(map, player1) || !GetPlayer(map, player2)) return false;
    return !RelationWithinGlobalLimit(DiplomacyRulesRelation(map, player1, player2));
}

bool PlayerKnowsSpell(const INorvastObjectMap* map, const CNorvastID& spell, const CNorvastID& player) {
    const CPlayerKnownSpells* known = GetKnownSpells(GetPlayer(map, player), map);
    return known && known->IsKnown(spell);
}

bool CanTradeGold(const INorvastObjectMap* map, const CNorvastID& playerA, const CNorvastID& playerB,
                  const CNorvastID&, int32_t amount) {
    // The second player is the payer, so only his gold is looked at. A negative amount is refused
    // because it would turn the payment round.
    return amount >= 0 && AreNotAtWar(map, playerA, playerB) && DiplomacyRulesGold(map, playerB) >= amount;
}

bool CanMakeAlliance(const INorvastObjectMap* map, const CNorvastID& player1, const CNorvastID& player2) {
    if (!GetPlayer(map, player1) || !GetPlayer(map, player2)) return false;
    return RelationAboveGlobalLimit(DiplomacyRulesRelation(map, player1, player2)) ||
           DiplomacyRulesBothHuman(map, player1, player2);
}

// The alliance is recorded separately from the relation value, so a high relation alone does not
// make two players allies.
bool AreAllied(const INorvastObjectMap* map, const CNorvastID& player1, const CNorvastID& player2) {
    const CNorPlayer* a = GetPlayer(map, player1);
    const CNorPlayer* b = GetPlayer(map, player2);
    const CNorDiplomacy* diplomacy = GetDiplomacy(map);
    return a && b && diplomacy && diplomacy->GetAlliance(a->GetRaceCategory(), b->GetRaceCategory());
}

// The first failing test gives the code: 4 for war or a missing player, 2 for a spell the seller
// does not know, 1 for a known spell outside his tradable set, and 0 when the trade may go on.
int CheckTradeSpell(const INorvastObjectMap* map, const CNorvastID& seller, const CNorvastID& buyer,
                    const CNorvastID& spell) {
    if (!AreNotAtWar(map, seller, buyer)) return 4;
    if (!PlayerKnowsSpell(map, spell, seller)) return 2;
    KySet<CNorvastID> tradable;
    CollectTradableSpells(map, seller, CNorvastID(), tradable);
    if (!tradable.contains(spell)) return 1;
    return 0;
}

// The sum saturates instead of failing: 30 gold with a delta of -50 ends at 0 without a refusal.
// Whether a player can pay must therefore be tested beforehand, as the Apply functions that move
// gold do.
bool AddGold(INorvastObjectMap* map, const CNorvastID& player, int32_t delta) {
    return RunAsOneChange(map, [&] {
        const CNorPlayer* p = GetPlayer(map, player);
        if (!p) return false;
        CCurrency bank = p->GetBank();
        const int64_t gold = int64_t{bank.Get(CCurrency::kGold)} + delta;
        bank.Set(CCurrency::kGold, static_cast<int>(std::clamp<int64_t>(gold, 0, CCurrency::kMax)));
        return VisitorChangePlayerBank(player, bank, map, kVisitorApply);
    });
}

bool TransferGold(INorvastObjectMap* map, const CNorvastID& playerA, const CNorvastID& playerB,
                  int32_t amount) {
    return RunAsOneChange(map, [&] {
        // The negation of the smallest int32 would overflow; no bank holds that much anyway.
        const int32_t bounded = std::clamp(amount, -CCurrency::kMax - 1, CCurrency::kMax + 1);
        // The first player gains and the second pays, so callers pass the receiver or seller first
        // and the giver or buyer second.
        const bool gained = AddGold(map, playerA, bounded);
        const bool paid = AddGold(map, playerB, -bounded);
        return gained && paid;
    });
}

bool ApplyGiveGold(INorvastObjectMap* map, const CNorvastID& giver, const CNorvastID& receiver,
                   int32_t amount) {
    return RunAsOneChange(map, [&] {
        // A negative gift would take the receiver's gold, one above the giver's gold would make gold.
        if (amount < 0 || !GetPlayer(map, receiver) || DiplomacyRulesGold(map, giver) < amount) return false;
        TransferGold(map, receiver, giver, amount);
        GiftRelation(map, giver, receiver, amount);
        return true;
    });
}

bool ApplyTradeItemForGold(INorvastObjectMap* map, const CNorvastID& seller, const CNorvastID& buyer,
                           const CNorvastID& item, const CNorvastID& holder, int32_t gold) {
    return RunAsOneChange(map, [&] {
        if (!GetPlayer(map, seller) || !CanTradeGold(map, seller, buyer, item, gold)) return false;
        const CFortification* capital = GetPlayerCapital(buyer, map);
        // The item is delivered to the buyer's capital, so a buyer without one cannot trade.
        if (!capital) return false;
        // The gold moves only once the item has.
        if (!VisitorExchangeItem(holder, capital->GetId(), item, map, kVisitorApply)) return false;
        TransferGold(map, seller, buyer, gold);
        return true;
    });
}

bool ApplyTradeSpellForGold(INorvastObjectMap* map, const CNorvastID& seller, const CNorvastID& buyer,
                            const CNorvastID& spell, int32_t gold) {
    return RunAsOneChange(map, [&] {
        if (CheckTradeSpell(map, seller, buyer, spell) != 0) return false;
        // The buyer pays what he has, never more.
        if (gold < 0 || DiplomacyRulesGold(map, buyer) < gold) return false;
        // CheckTradeSpell has already refused a missing buyer through AreNotAtWar, so this pointer
        // is not null.
        const CNorPlayer* b = GetPlayer(map, buyer);
        if (!VisitorPlayerAddKnownSpell(buyer, spell, b->GetResearchTurn().Get(), map, kVisitorApply))
            return false;
        TransferGold(map, seller, buyer, gold);
        return true;
    });
}

bool ApplyAcceptAlliance(INorvastObjectMap* map, const CNorvastID& playerA, const CNorvastID& playerB,
                         int32_t id) {
    return RunAsOneChange(map, [&] {
        // The permission must be read before AllianceRelation below rewrites the relation it rests
        // on.
        if (!CanMakeAlliance(map, playerA, playerB)) return false;
        if (!VisitorDiploAlliance(playerB, playerA, true, id, false, map, kVisitorApply)) return false;
        AllianceRelation(map, playerB, playerA);
        AddSpyIfMissing(map, playerB, playerA);
        AddSpyIfMissing(map, playerA, playerB);
        return true;
    });
}

bool ApplyBreakAlliance(INorvastObjectMap* map, const CNorvastID& playerA, const CNorvastID& playerB,
                        int32_t id) {
    return RunAsOneChange(map, [&] {
        if (!AreAllied(map, playerA, playerB)) return false;
        if (!VisitorDiploAlliance(playerA, playerB, false, id, false, map, kVisitorApply)) return false;
        BreakAllianceRelation(map, playerA, playerB);
        // Only the player who ends the alliance has his count of breaks raised, whereas the spies
        // are removed on both sides, mirroring what accepting the alliance set up.
        if (const CNorPlayer* a = GetPlayer(map, playerA))
            VisitorPlayerBrAlliance(playerA, a->GetBreaks() + 1, map, kVisitorApply);
        VisitorPlayerDelSpy(playerA, playerB, map, kVisitorApply);
        VisitorPlayerDelSpy(playerB, playerA, map, kVisitorApply);
        return true;
    });
}

// An existing spy or a missing first player is no failure, so the call can be repeated without
// asking for a second spy.
bool AddSpyIfMissing(INorvastObjectMap* map, const CNorvastID& playerA, const CNorvastID& playerB) {
    return RunAsOneChange(map, [&] {
        const CNorPlayer* a = GetPlayer(map, playerA);
        if (a && !a->HasSpy(playerB)) VisitorPlayerAddSpy(playerA, playerB, map, kVisitorApply);
        return true;
    });
}
