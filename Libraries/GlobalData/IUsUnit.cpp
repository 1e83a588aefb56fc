/*
 * Answers requests for a particular view of a unit type, and gives the view interfaces their
 * destructors. Each public query passes its view type and the matching EUsView value to ViewOf,
 * which calls the unit's virtual Cast and converts the returned base pointer to the view. No state
 * is kept, and the result points into the unit itself, so it must not outlive that unit.
 */
#include "GlobalData/IUsUnit.h"

IUsUnitExtension::~IUsUnitExtension() = default;
IUsUnit::~IUsUnit() = default;
IUsSoldier::~IUsSoldier() = default;
IUsStackLeader::~IUsStackLeader() = default;
IUsLeader::~IUsLeader() = default;
IUsRacialSoldier::~IUsRacialSoldier() = default;
IUsSummon::~IUsSummon() = default;
IUsGlobal::~IUsGlobal() = default;
IUsNoble::~IUsNoble() = default;
IUsIllusion::~IUsIllusion() = default;
IUsGuardian::~IUsGuardian() = default;

namespace {

// Cast answers the view's IUsUnitExtension part, which is a base of exactly that view.
template <class View>
View* ViewOf(IUsUnit* unit, EUsView view) {
    // The null test comes first because Cast is a virtual call and needs an object.
    if (!unit) return nullptr;
    // The static_cast is unchecked: View and the enumerator must name the same interface, or the
    // pointer is wrong without any error. A null from Cast stays null.
    return static_cast<View*>(unit->Cast(view));
}

// Asking for a view changes nothing, so a const type may be asked too.
template <class View>
const View* ViewOf(const IUsUnit* unit, EUsView view) {
    // Cast is declared non-const, so constness is dropped for the call and restored by the const
    // return type.
    return ViewOf<View>(const_cast<IUsUnit*>(unit), view);
}

} // namespace

IUsSoldier* QueryIUsSoldier(IUsUnit* unit) {
    return ViewOf<IUsSoldier>(unit, EUsView::kSoldier);
}
IUsStackLeader* QueryIUsStackLeader(IUsUnit* unit) {
    return ViewOf<IUsStackLeader>(unit, EUsView::kStackLeader);
}
IUsLeader* CastToIUsLeader(IUsUnit* unit) {
    return ViewOf<IUsLeader>(unit, EUsView::kLeader);
}
IUsNoble* CastToIUsNoble(IUsUnit* unit) {
    return ViewOf<IUsNoble>(unit, EUsView::kNoble);
}
IUsSummon* CastToIUsSummon(IUsUnit* unit) {
    return ViewOf<IUsSummon>(unit, EUsView::kSummon);
}
IUsIllusion* CastToIUsIllusion(IUsUnit* unit) {
    return ViewOf<IUsIllusion>(unit, EUsView::kIllusion);
}
IUsGuardian* CastToIUsGuardian(IUsUnit* unit) {
    return ViewOf<IUsGuardian>(unit, EUsView::kGuardian);
}
IUsRacialSoldier* CastToIUsRacialSoldier(IUsUnit* unit) {
    return ViewOf<IUsRacialSoldier>(unit, EUsView::kRacialSoldier);
}
// The one query without a const overload: Link, the view's only operation, is non-const.
IUsGlobal* QueryIUsGlobal(IUsUnit* unit) {
    return ViewOf<IUsGlobal>(unit, EUsView::kGlobal);
}

const IUsSoldier* QueryIUsSoldier(const IUsUnit* unit) {
    return ViewOf<IUsSoldier>(unit, EUsView::kSoldier);
}
const IUsStackLeader* QueryIUsStackLeader(const IUsUnit* unit) {
    return ViewOf<IUsStackLeader>(unit, EUsView::kStackLeader);
}
const IUsLeader* CastToIUsLeader(const IUsUnit* unit) {
    return ViewOf<IUsLeader>(unit, EUsView::kLeader);
}
const IUsNoble* CastToIUsNoble(const IUsUnit* unit) {
    return ViewOf<IUsNoble>(unit, EUsView::kNoble);
}
const IUsSummon* CastToIUsSummon(const IUsUnit* unit) {
    return ViewOf<IUsSummon>(unit, EUsView::kSummon);
}
const IUsIllusion* CastToIUsIllusion(const IUsUnit* unit) {
    return ViewOf<IUsIllusion>(unit, EUsView::kIllusion);
}
const IUsGuardian* CastToIUsGuardian(const IUsUnit* unit) {
    return ViewOf<IUsGuardian>(unit, EUsView::kGuardian);
}
const IUsRacialSoldier* CastToIUsRacialSoldier(const IUsUnit* unit) {
    return ViewOf<IUsRacialSoldier>(unit, EUsView::kRacialSoldier);
}
