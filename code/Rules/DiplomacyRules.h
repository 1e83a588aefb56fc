#pragma once
// Relations between players and the trades they make with each other. Relations are kept per pair of
// races (0..100) by the scenario's diplomacy; the rule variables D_WAR and D_NEUTRAL split them into
// war, neutrality and peace, and the D_* variables give the size of each change. A change towards a
// player also moves the actor's relation with that player's enemies by half the amount, the other
// way round.
//
// Every function takes the object map first and keeps no state between calls; every change goes
// through the visitor wrappers in apply mode. Players are named by id: an id naming no player (or an
// object of another class) answers false, or a refusal code, and changes nothing. Whether the acting
// player owns what it names is checked by the caller, not here.
#include "GlobalData/CNorvastID.h"

#include <cstdint>

class INorvastObjectMap;

// --- Relation changes ---------------------------------------------------------------------------

// Sets the actor's relation with the target to `amount` (absolute) or moves it by `amount`, and moves
// the actor's relation with every player at war with the target by -amount / 2 (the amount itself,
// also when absolute). Nothing changes when actor and target are the same player. False when either
// is no player of the map.
bool ChangeRelations(INorvastObjectMap* map, const CNorvastID& actor, const CNorvastID& target,
                     int32_t amount, bool absolute);
// The relation of the two players' races, clamped to 0..100; the diplomacy's answer.
bool SetRelation(INorvastObjectMap* map, const CNorvastID& player1, const CNorvastID& player2, int32_t value);
// A gift's relation change: amount / D_GOLD points, truncated towards zero. With D_GOLD 0 (or less)
// a gift changes no relation.
bool GiftRelation(INorvastObjectMap* map, const CNorvastID& giver, const CNorvastID& receiver, int32_t gold);
// The relation an alliance sets: D_MK_ALLY, or between two human players the present relation when
// it is at peace, else D_NEUTRAL + 1.
bool AllianceRelation(INorvastObjectMap* map, const CNorvastID& player1, const CNorvastID& player2);
// An attack on a stack or fortification: nothing against a neutral owner; D_ATTAK_PC (absolute)
// against an owner at peace with the attacker; otherwise D_ATTAK_SC for a stack, D_ATTAK_FO for a
// fortification, 0 for anything else. False for a missing object.
bool AttackRelation(INorvastObjectMap* map, const CNorvastID& attacker, const CNorvastID& object);
// Breaking another player's rod: D_ROD towards the rod's owner. False for a missing rod.
bool RodBreakRelation(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& rod);
// D_BK_ALLY, absolute.
bool BreakAllianceRelation(INorvastObjectMap* map, const CNorvastID& player1, const CNorvastID& player2);
// D_REF_ALLY, absolute; nothing between two human players.
bool RefuseAllianceRelation(INorvastObjectMap* map, const CNorvastID& player1, const CNorvastID& player2);
// D_NOBLE towards the target's owner; nothing when the owner is neutral. False for a missing target.
bool NobleActionRelation(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& target);

// --- Tests --------------------------------------------------------------------------------------

// The relation of the two players' races is above D_WAR.
bool AreNotAtWar(const INorvastObjectMap* map, const CNorvastID& player1, const CNorvastID& player2);
// The spell is among the player's known spells.
bool PlayerKnowsSpell(const INorvastObjectMap* map, const CNorvastID& spell, const CNorvastID& player);
// The two players are not at war, the amount is not negative and the gold of B's bank pays it. The
// item is not read.
bool CanTradeGold(const INorvastObjectMap* map, const CNorvastID& playerA, const CNorvastID& playerB,
                  const CNorvastID& item, int32_t amount);
// The relation is at peace (above D_NEUTRAL), or both players are human.
bool CanMakeAlliance(const INorvastObjectMap* map, const CNorvastID& player1, const CNorvastID& player2);
// The alliance flag of the two players' races.
bool AreAllied(const INorvastObjectMap* map, const CNorvastID& player1, const CNorvastID& player2);
// 0 the seller may trade the spell to the buyer; 4 the two are at war; 2 the seller does not know the
// spell; 1 the spell is not among the seller's tradable spells.
int CheckTradeSpell(const INorvastObjectMap* map, const CNorvastID& seller, const CNorvastID& buyer,
                    const CNorvastID& spell);

// --- Gold and trade actions ---------------------------------------------------------------------

// The gold of the player's bank plus `delta`, clamped to 0..9999.
bool AddGold(INorvastObjectMap* map, const CNorvastID& player, int32_t delta);
// AddGold(A, +amount), then AddGold(B, -amount). Each side is clamped on its own, so gold is made or
// lost when a side reaches a limit: the actions below refuse such amounts before they call it.
bool TransferGold(INorvastObjectMap* map, const CNorvastID& playerA, const CNorvastID& playerB,
                  int32_t amount);
// The receiver gains the gold from the giver and the giver's relation with him rises by the gift.
// False, changing nothing, for a negative amount or one above the giver's gold.
bool ApplyGiveGold(INorvastObjectMap* map, const CNorvastID& giver, const CNorvastID& receiver,
                   int32_t amount);
// The item goes from its holder into the buyer's capital and the gold from the buyer to the seller.
// False, changing nothing, when CanTradeGold refuses (war, a negative price, one the buyer cannot pay)
// or the item cannot go into the buyer's capital (no capital, no such item with the holder).
bool ApplyTradeItemForGold(INorvastObjectMap* map, const CNorvastID& seller, const CNorvastID& buyer,
                           const CNorvastID& item, const CNorvastID& holder, int32_t gold);
// The buyer learns the spell (at his research turn) and pays the seller. False, changing nothing,
// when CheckTradeSpell refuses, the price is negative or the buyer cannot pay it.
bool ApplyTradeSpellForGold(INorvastObjectMap* map, const CNorvastID& seller, const CNorvastID& buyer,
                            const CNorvastID& spell, int32_t gold);
// B accepts A's offer: the alliance is made (the id passed to the diplomacy as the alliance's turn),
// the relation set by AllianceRelation, and each player gets a spy on the other. False when
// CanMakeAlliance refuses or the diplomacy refuses the alliance.
bool ApplyAcceptAlliance(INorvastObjectMap* map, const CNorvastID& playerA, const CNorvastID& playerB,
                         int32_t id);
// A breaks the alliance: the alliance ends, the relation falls to D_BK_ALLY, A's count of broken
// alliances rises by one and both spies go. False when the two are not allied.
bool ApplyBreakAlliance(INorvastObjectMap* map, const CNorvastID& playerA, const CNorvastID& playerB,
                        int32_t id);
// Gives A a spy on B unless A has one; true either way.
bool AddSpyIfMissing(INorvastObjectMap* map, const CNorvastID& playerA, const CNorvastID& playerB);
