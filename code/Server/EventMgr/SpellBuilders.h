#pragma once
// The builders of a spell cast on the map, of a wand or scroll used by a stack, and of spell research.
// A cast builds the spell's outcome, asks it for the cell of the cast, appends its map-wide effects,
// the cast itself and its effects on the stacks hit. A cast or use that is not free is checked by the
// spell rules first, on the cell of the cast: refused, nothing is appended.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "Server/EventMgr/SpellResults.h"

class EffectList;
class INorvastObjectMap;

// Whether the spell may be cast on the cell: a summon, fog or unfog spell always; any other when it
// has a target there.
bool CanCastSpellAt(const INorvastObjectMap& map, const TStrategicSpell& spell, const CNorvastID& caster,
                    const CKyPoint& cell);

// False for a spell without an outcome (or unknown), for a cast that is not free and that the rules
// refuse, and when the outcome's map-wide step refuses; true with nothing appended when the spell has
// no target at the cell.
bool BuildSpellCastEffects(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& caster,
                           const CNorvastID& spell, const CKyPoint& cell, bool useSpellBank,
                           const SpellSummonOrder& summonOrder, bool free, bool netService);

// `user` is the stack using the item, `holder` the stack or fortification carrying it. False with
// nothing appended for an item without a spell, one the holder does not carry, or a use the rules
// refuse.
bool BuildCastWandScrollEffects(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& player,
                                const CNorvastID& user, const CNorvastID& holder, const CNorvastID& item,
                                const CKyPoint& cell, bool netService);

// The research step; true.
bool BuildSpellResearchEffects(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& player,
                               const CNorvastID& spell, bool free);
