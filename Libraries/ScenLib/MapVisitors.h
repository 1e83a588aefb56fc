#pragma once
// The visitors that change the map's cells, each with its wrapper: the ground of a set of cells
// (within the rules between ground and the map elements standing there) and their terrain (the land
// round a crystal stays whole). Both report every cell they changed to the caller's set. They find
// the map and the plan in the object map they run on, so the client runs them on its own copy.
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/KyVector.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/MapCellSet.h"

#include <cstdint>

// Sets the ground of the cells. Refused for a ground that is not loaded, for cells outside the map,
// for mountain on a cell any element covers, for water or forest on a cell a fortification, road,
// mountain, site, ruin, rod or crystal covers, for mountain or water on a cell whose upper-left
// neighbour a fortification, site or ruin covers, and for mountain or water beside a crystal. No
// cells pass.
class CVisitorMapGround : public CScenarioVisitor {
public:
    CVisitorMapGround(const LGroundCategory& ground, const KyVector<CKyPoint>& cells, MapPointSet* changed,
                      INorvastObjectMap* map);
    bool CanApply() const override;
    bool Apply() override;

private:
    LGroundCategory m_ground;
    MapPointSet m_cells;
    MapPointSet* m_changed;
};

// Sets the terrain of the cells and of the whole square round every crystal beside or under one of
// them. Refused for a terrain that is not loaded, for no cells and for cells outside the map.
class CVisitorMapTerrain : public CScenarioVisitor {
public:
    CVisitorMapTerrain(const LTerrainCategory& terrain, const KyVector<CKyPoint>& cells, MapPointSet* changed,
                       INorvastObjectMap* map);
    bool CanApply() const override;
    bool Apply() override;

private:
    LTerrainCategory m_terrain;
    MapPointSet m_cells;
    MapPointSet* m_changed;
};

bool VisitorMapGround(const LGroundCategory& ground, const KyVector<CKyPoint>& cells, MapPointSet* changed,
                      INorvastObjectMap* map, int mode);
bool VisitorMapTerrain(const LTerrainCategory& terrain, const KyVector<CKyPoint>& cells, MapPointSet* changed,
                       INorvastObjectMap* map, int mode);
