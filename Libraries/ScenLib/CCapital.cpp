/*
 * Supplies the capital's answers to the questions a fortification is asked. Category, tier and
 * scout range are constants, while regeneration and protection are looked up through the owner's
 * race on each call and so follow a change of owner.
 */
#include "ScenLib/CCapital.h"

#include "GlobalData/TRaceType.h"

CCapital::CCapital(const CNorvastID& id) : CFortification(id, kSide, kSide) {}

CCapital::~CCapital() = default;

LFortCategory CCapital::GetCategory() const {
    return LFortCategory::L_CAPITAL;
}

int32_t CCapital::GetRegeneration(const INorvastObjectMap* map) const {
    const TRaceType* race = GetOwnerRace(map);
    return race ? race->GetRegeneration().Get() : 0;
}

int32_t CCapital::GetScoutRange(const INorvastObjectMap*) const {
    return kScoutRange;
}

int32_t CCapital::GetTier(const INorvastObjectMap*) const {
    return kTier;
}

void CCapital::GetProtectionModifiers(const INorvastObjectMap* map, KyVector<CNorvastID>& out) const {
    // Entries from an earlier call are dropped even when there is no owner race.
    out.clear();
    if (const TRaceType* race = GetOwnerRace(map)) out.push_back(race->GetProtection());
}

void CCapital::StreamOwnFields(INorvastObjectMap*, INorvastStream&) {}
