#pragma once
// The results of scenario event effects: for each effect record of a fired event, a short-lived
// object that appends the effects the record stands for to the evaluation's list. Results only read
// the map; the effects look their objects up again when applied. A record whose ids name nothing of
// the class it needs appends nothing.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"

#include <functional>
#include <memory>
#include <string>

class CNorEvEffect;
class EffectList;
class INorvastObjectMap;

// The spell-cast builder of the "SpellCast" action as events use it, a free cast: appends the effects
// of casting the spell at the point for the caster (empty for a cast that acts for no player).
using EventSpellCastBuilder =
    std::function<void(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& caster,
                       const CNorvastID& spell, const CKyPoint& point)>;

class IEffectResult {
public:
    virtual ~IEffectResult() = default;
    // Appends the record's effects. `player` is the candidate for whom the event fired; `triggerer`
    // and `playing` those of the evaluation. The text is empty, or says why nothing was appended.
    virtual std::string Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& player,
                              const CNorvastID& triggerer, const CNorvastID& playing) = 0;
    // True when no events may be evaluated after the chain holding the appended effects.
    virtual bool StopsEvents() const = 0;
};

// The result of the record's kind; null for a kind no result serves. `castSpell` may be empty: the
// spell results then append nothing.
std::unique_ptr<IEffectResult> CreateEffectResult(const CNorEvEffect& record,
                                                  const EventSpellCastBuilder& castSpell);
