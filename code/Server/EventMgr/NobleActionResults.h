#pragma once
// The outcome of a thief's chosen action: the number and id its owner is shown, and the effects the
// action has when it succeeds. One class per action category; the thief builder makes one for the
// action, records it in the result step and lets it append its effects.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"

#include <cstdint>
#include <memory>

class EffectList;
class INorvastObjectMap;

class INobleActionResult {
public:
    virtual ~INobleActionResult() = default;
    // The number shown with the result: a poison's strength, the gold stolen, else 0.
    virtual int32_t GetValue() const = 0;
    // The id shown with the result.
    virtual CNorvastID GetResultId() const = 0;
    // Appends the action's effects; false when the action cannot take place after all (appending
    // nothing more).
    virtual bool Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& thief,
                       const CNorvastID& target) = 0;
};

// The outcome of the category against the target, with `extra` the item, spell or item type taken;
// null for a category without an outcome. The gold of a theft is drawn here. `netService` is passed
// on to the removals and captures an outcome builds.
std::unique_ptr<INobleActionResult> CreateNobleActionResult(const INorvastObjectMap& map,
                                                            const LNobleActionCat& category,
                                                            const CNorvastID& target, const CNorvastID& extra,
                                                            bool netService);
