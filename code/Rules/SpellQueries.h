#pragma once
// Read-only questions about a player's spells that the server, the computer players and the spell
// dialogs ask: what a player may trade, buy at a mage tower or research, at what price, and whether
// it has a magic building. They read the object map and the global data and change nothing.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/KySet.h"
#include "KyBase/KyVector.h"

class INorvastObjectMap;
class TStrategicSpell;

// The spell record of the loaded global data; null when it is not loaded or lacks the spell.
const TStrategicSpell* FindStrategicSpell(const CNorvastID& spell);

// Empties `spells`, then adds every spell the player knows whose category is not L_SUMMON and, when
// `other` is not empty, that the other player does not know. False (nothing added) when the player,
// its known spells, or a given other player or its known spells are missing; otherwise whether any
// spell was added.
bool CollectTradableSpells(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& other,
                           KySet<CNorvastID>& spells);
// The spell exists and its category is not L_SUMMON.
bool IsTradableSpell(const CNorvastID& spell);
// Empties `spells`, then adds every spell on sale at the mage tower that the player does not know.
// False (nothing added) when the site is no mage tower or the player or its known spells are missing.
bool CollectUnknownMageSpells(const INorvastObjectMap* map, const CNorvastID& site, const CNorvastID& player,
                              KySet<CNorvastID>& spells);
// Empties `spells`, then appends, in the order of the research list of the player's lord, every
// listed spell the player does not know whose LEVEL is at most the scenario's MAX_SPELL. False
// without the scenario information, the player, its known spells or its lord, and at a listed spell
// the global data lacks (keeping what was appended before it); true when the whole list was walked.
bool CollectResearchableSpells(KyVector<CNorvastID>& spells, const INorvastObjectMap* map,
                               const CNorvastID& player);
// The player's buildings include one of category L_MAGIC; false for a missing player or buildings.
bool HasMagicBuilding(const INorvastObjectMap* map, const CNorvastID& player);
// The research cost of the spell for the player's lord, every part halved (truncating) for a lord of
// category L_MAGE. The cost is cleared first; false for a missing player, lord or research entry.
bool GetSpellResearchCost(CCurrency& cost, const INorvastObjectMap* map, const CNorvastID& player,
                          const CNorvastID& spell);
