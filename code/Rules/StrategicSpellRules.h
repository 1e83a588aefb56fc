#pragma once
// The rules of the strategic spells a player casts on the map, of the wands and scrolls a leader
// uses, and of spell research: checks that answer a refusal code (0 allowed) and actions that run
// the checks again with the apply switch set, then charge the cost and record the cast through the
// visitors. What a spell does to its targets is not decided here.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"

#include <cstdint>

class CNorPlayer;
class IItemExSpell;
class INorvastObjectMap;
class TStrategicSpell;

enum StrategicSpellCode : int32_t {
    kSpellOk = 0,
    kSpellMissing = 1, // no such spell, player, stack, leader, item or object of the check
    kSpellBadTarget = 2,
    kSpellAllImmune = 3,
    kSpellAlreadyActive = 4,
    kSpellNoEffect = 5,
    kSpellNoTarget = 6,
    kSpellOutsideFog = 7,
    kSpellFogState = 8,
    kSpellCannotPay = 9,
    kSpellLordCannot = 10,
    kSpellKnown = 11,
    kSpellUnknown = 12,
    kSpellLeaderCannot = 14,
    kSpellAlliedTarget = 15,
    kSpellOwnInvisible = 16,
    kSpellCastOnce = 17,
    kSpellCastTwice = 18,
    kSpellAboveMaxLevel = 19,
    kSpellNoMagicBuilding = 20,
    kSpellResearchedThisTurn = 21,
};

// The spell record of the global data; null when it is not loaded or lacks the spell.
const TStrategicSpell* FindSpell(const CNorvastID& spell);
// Whether the player may aim the spell at the cell as the fog stands: an unfog spell, when only
// previewed, needs a hidden cell; a fog spell being applied any cell; every other spell a seen cell.
int32_t CheckSpellFog(const INorvastObjectMap* map, const CNorvastID& spell, const CNorvastID& player,
                      const CKyPoint& cell, bool apply);
// Whether the player may pay for and is allowed another cast of the spell this turn. A mage lord
// casts each spell up to twice a turn, any other lord once; `useSpellBank` lets SPELL_BANK add to
// BANK; a free cast skips everything after the existence tests.
int32_t CheckSpellCost(const INorvastObjectMap* map, const CNorvastID& spell, const CNorvastID& player,
                       bool useSpellBank, bool free);
// The code of one target stack of the spell.
int32_t CheckSpellOnStack(const INorvastObjectMap* map, const CNorvastID& spell, const CNorvastID& player,
                          const CNorvastID& stack);
// The hit points the group's living units lack; 0 when a unit of the group is missing.
int32_t SumMissingHitPoints(const INorvastObjectMap* map, const CNorvastID& stack);
// The armour of the group's living units added up.
int32_t SumArmor(const INorvastObjectMap* map, const CNorvastID& stack);
// Whether the spell has something to act on at the cell: 0 when at least one target accepts it.
int32_t CheckSpellTargets(const INorvastObjectMap* map, const CNorvastID& spell, const CNorvastID& player,
                          const CKyPoint& cell);
// 0 for a neutral player (also the empty id); kSpellMissing for an id that names no player; else
// the first refusal of the fog, the cost and the targets.
int32_t CheckCastSpell(const INorvastObjectMap* map, const CNorvastID& spell, const CNorvastID& player,
                       const CKyPoint& cell, bool useSpellBank, bool free, bool apply);
// The spell view of the item type; null for an item type that holds no spell.
const IItemExSpell* QueryItemSpell(const CNorvastID& itemType);
// The stack's owner; null for a missing stack, a missing owner or a neutral one.
const CNorPlayer* GetStackOwnerPlayer(const INorvastObjectMap* map, const CNorvastID& stack);
// Whether the stack's leader may use the wand or scroll now and its owner pay for it.
int32_t CheckWandScrollCaster(const INorvastObjectMap* map, const CNorvastID& item, const CNorvastID& stack);
// The fog, the caster and the targets of the item's spell, cast by the stack's owner.
int32_t CheckCastWandScroll(const INorvastObjectMap* map, const CNorvastID& item, const CNorvastID& stack,
                            const CKyPoint& cell, bool apply);
// kSpellKnown when the player knows the spell, kSpellUnknown when not.
int32_t GetKnownSpellCode(const INorvastObjectMap* map, const CNorvastID& spell, const CNorvastID& player);
// Whether the player may research spells of that level: level 5 is for mage lords only, and no
// level above the scenario's MAX_SPELL.
int32_t CheckSpellLevel(const INorvastObjectMap* map, const CNorvastID& player, int32_t level);
// A whole-map spell, a summon or an unfog spell: the spell acts for its caster rather than on a
// stack the caster picks.
bool IsMapTargetSpell(const CNorvastID& spell);
// Whether the player may research the spell this turn; the cost is tested only with `checkCost`.
int32_t CheckSpellResearch(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& spell,
                           bool checkCost);

// Runs CheckCastSpell with the apply switch set, then charges and records a cast that is neither
// free nor a neutral player's.
bool ApplyCastSpell(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& spell,
                    const CKyPoint& cell, bool useSpellBank, bool free);
// Charges the casting cost to BANK; with `useSpellBank`, what BANK lacks part by part comes from
// SPELL_BANK. False, changing nothing, when the two together cannot pay.
bool PaySpellCost(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& spell,
                  bool useSpellBank);
// Records the cast until the end of the current turn.
bool RecordSpellCast(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& spell);
// Uses the wand or scroll that `holder` lists: checks, pays the use cost, records the use and
// destroys a scroll. False, changing nothing, when the holder does not list the item.
bool ApplyCastWandScroll(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& stack,
                         const CNorvastID& holder, const CNorvastID& item, const CKyPoint& cell);
// Teaches the player the spell, paying its research cost unless `free`.
bool ApplySpellResearch(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& spell, bool free);
