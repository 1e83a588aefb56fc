/*
 * Finds a race by its category in the global data and joins its identifier text to a suffix.
 */
#include "ImgLib/RaceSoundName.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/TRaceType.h"

void RaceSoundName(b_s& result, const LRaceCategory& category, const char* suffix) {
    result.clear();
    const CGlobalData* data = GlobalDataGet();
    const CGlobalObjectTable* races = data ? data->GetRaces() : nullptr;
    const TRaceType* race = races ? races->FindRaceByCategory(category) : nullptr;
    if (!race) return;
    result = race->GetId().ToString();
    // A null suffix leaves the bare identifier.
    if (suffix) result += suffix;
}
