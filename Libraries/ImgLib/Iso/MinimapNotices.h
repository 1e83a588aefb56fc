#pragma once
// What the map display tells the minimap: the redraw clears it, the cell passes give each cell's
// ground and fog, the show operations each object they placed or removed. From the start they go to
// the minimap's operations (PalMapNotices.h); SetMinimapNotices puts another target in place, and
// with none the notices go nowhere. UI thread only.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"

class CNorLandmark;
class CNorRuin;
class CNorStack;
class INorScenarioObject;
class INorvastObjectMap;
struct CMountainPiece;

class IMinimapNotices {
public:
    virtual ~IMinimapNotices();
    virtual void Clear() = 0;
    virtual void SetCellGround(const CKyPoint& cell, const INorvastObjectMap* objectMap) = 0;
    virtual void SetCellFog(const CKyPoint& cell, bool fogged) = 0;
    // Fortifications and crystals.
    virtual void UpdateObject(const INorScenarioObject* object, const CNorvastID* playerId,
                              const INorvastObjectMap* objectMap, bool show) = 0;
    virtual void UpdateStack(const CNorStack* stack, const CNorvastID* playerId,
                             const INorvastObjectMap* objectMap, bool show) = 0;
    virtual void UpdateLandmark(const CNorLandmark* landmark, const CNorvastID* playerId,
                                const INorvastObjectMap* objectMap, bool show) = 0;
    virtual void UpdateRuin(const CNorRuin* ruin, const CNorvastID* playerId,
                            const INorvastObjectMap* objectMap, bool show) = 0;
    virtual void UpdateMountain(const CMountainPiece& mountain, bool show) = 0;
};

// Not owned; null disconnects.
void SetMinimapNotices(IMinimapNotices* notices);
IMinimapNotices* GetMinimapNotices();
