#include "ImgLib/Images/ObjectImg/UnitCardImage.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitGenerator.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/IUsUnit.h"

namespace {

// A chain of generated types ends within this many steps unless the data are broken.
constexpr int kUnitCardMaxSteps = 16;

CNorvastID UnitCardId(CNorvastID id) {
    const CGlobalData* data = GlobalDataGet();
    const IUnitGenerator* generator = data ? data->GetUnitGenerator() : nullptr;
    for (int step = 0; step < kUnitCardMaxSteps && generator && id.GetType() == kGeneratedUnitType; ++step) {
        const CNorvastID base = generator->GetBaseTypeId(id);
        if (base.IsEmpty()) break;
        id = base;
    }
    const CUnitTypeTable* units = data ? data->GetUnits() : nullptr;
    const IUsSoldier* soldier = QueryIUsSoldier(units ? units->Find(id) : nullptr);
    if (soldier && !soldier->GetBaseUnitId().IsEmpty()) return soldier->GetBaseUnitId();
    return id;
}

} // namespace

IKyImage2* GetUnitCardImage(const CNorvastID& unitType, ImageNames* chosen) {
    CFFImgFactory* events = ImageLibraryPack(kImageSlotEvents);
    const b_s name = UnitCardId(unitType).ToString();
    ImageNames found;
    MatchImageNames(found, events, name, 0);
    return PickOneImage(events, found.empty() ? b_s("G000000000") : name, 0, false, chosen);
}
