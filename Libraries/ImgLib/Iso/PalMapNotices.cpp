/*
 * Adapts the notices interface to the minimap's free functions: each override forwards its
 * arguments to one of them, and the adapter holds no state of its own. Ground notices also carry
 * the scenario's grid, which is fetched from the object map on the way. One shared instance serves
 * every caller.
 */
#include "ImgLib/Iso/PalMapNotices.h"

#include "PalMapLib/PalMap.h"
#include "ScenLib/CNorvastMap.h"

namespace {

class CPalMapNotices final : public IMinimapNotices {
public:
    void Clear() override { PalMapClear(); }
    void SetCellGround(const CKyPoint& cell, const INorvastObjectMap* objectMap) override {
        // Without an object map the grid is passed as null too, and GetNorvastMap is not called.
        PalMapSetCellGround(cell, objectMap ? GetNorvastMap(objectMap) : nullptr, objectMap);
    }
    void SetCellFog(const CKyPoint& cell, bool fogged) override { PalMapSetCellFog(cell, fogged); }
    void UpdateObject(const INorScenarioObject* object, const CNorvastID* playerId,
                      const INorvastObjectMap* objectMap, bool show) override {
        PalMapUpdateObject(object, playerId, objectMap, show);
    }
    void UpdateStack(const CNorStack* stack, const CNorvastID* playerId, const INorvastObjectMap* objectMap,
                     bool show) override {
        PalMapUpdateStack(stack, playerId, objectMap, show);
    }
    void UpdateLandmark(const CNorLandmark* landmark, const CNorvastID* playerId,
                        const INorvastObjectMap* objectMap, bool show) override {
        PalMapUpdateLandmark(landmark, playerId, objectMap, show);
    }
    void UpdateRuin(const CNorRuin* ruin, const CNorvastID* playerId, const INorvastObjectMap* objectMap,
                    bool show) override {
        PalMapUpdateRuin(ruin, playerId, objectMap, show);
    }
    void UpdateMountain(const CMountainPiece& mountain, bool show) override {
        PalMapUpdateMountain(mountain, show);
    }
};

} // namespace

IMinimapNotices* PalMapNotices() {
    // Built on the first call and kept until the program ends, so callers must not delete the
    // returned pointer.
    static CPalMapNotices notices;
    return &notices;
}
