#pragma once
// The outcome of a strategic spell cast on the map or through a wand or scroll: the cell of the cast,
// the effects on the whole map (fog), and the effects on the stacks it hits. One class per spell
// category; the spell builders make one for the spell and let it append its effects around the cast.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "GlobalData/CCurrency.h"
#include "KyBase/KyGeometry.h"

#include <memory>

class EffectList;
class INorvastObjectMap;
class TStrategicSpell;

class ISpellResult {
public:
    virtual ~ISpellResult() = default;
    virtual bool ApplyToTargets(const INorvastObjectMap& map, EffectList& effects) = 0;
    virtual bool ApplyToMap(const INorvastObjectMap& map, EffectList& effects) = 0;
    // The cell the spell is cast on: the given cell, or for a summon the free cell found for its unit.
    virtual CKyPoint GetCastPoint(const CKyPoint& cell) const = 0;
};

// The order a summon spell gives its stack.
struct SpellSummonOrder {
    bool given = false;
    LOrderCategory order;
    CNorvastID target;
};

// The outcome of the spell's category; null for a category without one. `netService` is passed on to
// the removals an attack builds.
std::unique_ptr<ISpellResult> CreateSpellResult(const INorvastObjectMap& map, const TStrategicSpell& spell,
                                                const CNorvastID& caster, const CKyPoint& cell,
                                                const SpellSummonOrder& summonOrder, bool netService);

// The percentage of an area spell's strength at a Chebyshev distance from its centre: SPLPWR_0 to
// SPLPWR_4, the last one for every distance beyond 4.
CPercent SpellPowerAt(int32_t distance);
