/*
 * Follows a unit type to the one that lends it pictures, one step a round: a generated type moves
 * to its base type, a racial soldier or leader to its base unit, and the first type with nowhere
 * further to go is the answer.
 */
#include "ImgLib/Images/UnitImageId.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitGenerator.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/IUsUnit.h"

#include <algorithm>
#include <vector>

CNorvastID GetUnitImageId(const CNorvastID& unitTypeId) {
    const CGlobalData* data = GlobalDataGet();
    const CUnitTypeTable* units = data ? data->GetUnits() : nullptr;
    const IUnitGenerator* generator = data ? data->GetUnitGenerator() : nullptr;
    CNorvastID id = unitTypeId;
    std::vector<CNorvastID> seen;
    for (;;) {
        if (id.GetType() == kGeneratedUnitType && generator) {
            const CNorvastID base = generator->GetBaseTypeId(id);
            if (base.IsEmpty() || base == id) return id;
            id = base;
        }
        IUsUnit* type = units ? units->Find(id) : nullptr;
        const IUsSoldier* soldier = QueryIUsSoldier(type);
        if (!soldier || (!CastToIUsRacialSoldier(type) && !CastToIUsLeader(type))) return id;
        const CNorvastID& base = soldier->GetBaseUnitId();
        if (base.IsEmpty()) return id;
        // Bad data may lead the chain in a circle; it ends where it closes.
        seen.push_back(id);
        // For A -> B -> C -> B, the walk reaches C, finds B already in the list and returns C.
        if (std::find(seen.begin(), seen.end(), base) != seen.end()) return id;
        id = base;
    }
}
