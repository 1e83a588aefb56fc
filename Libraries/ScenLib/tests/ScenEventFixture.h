#pragma once
// What the tests of event conditions, effects and events share: conditions of every kind and
// effects of every kind with their fields away from their initial values, and the ids they name.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/CNorEvCondition.h"
#include "ScenLib/CNorEvEffect.h"

#include <functional>
#include <memory>
#include <vector>

namespace scentest {

using CondPtr = std::unique_ptr<CNorEvCondition>;

// A special item type of the sample Globals.
inline constexpr const char kSpecialItem[] = "G000IG0011";

// The ids the conditions name.
CNorvastID CondLoc();
CNorvastID CondCity();
CNorvastID CondStack();
CNorvastID CondTemplate();
CNorvastID CondPlayer(int counter);
CNorvastID CondRuin();
CNorvastID CondSite();

template <class C>
CondPtr CondOf(const std::function<void(C&)>& set) {
    auto condition = std::make_unique<C>();
    set(*condition);
    return condition;
}

// Every kind with fields that differ from its initial ones, and the ids it names.
struct CondKindCase {
    const char* what;
    std::function<CondPtr()> make;
    std::vector<CNorvastID> ids;
};
// The sixteen kinds in the order of their categories.
std::vector<CondKindCase> CondKindCases();

// Event `counter` of scenario 1.
CNorvastID EventOf(int counter);
// The effect categories in table order.
std::vector<LEventEffectCategory> AllEffectCategories();
// Ids the effects name; none of them is an initial value.
extern const CNorvastID kStackId;
extern const CNorvastID kTemplateId;
extern const CNorvastID kLocationId;
extern const CNorvastID kLandmarkId;
extern const CNorvastID kOtherEvent;
// Every field of the effect away from its initial value (an unfog effect of the dwarf and the human
// player, given in that order).
void FillEffect(CNorEvEffect& effect);

} // namespace scentest
