#pragma once
// The ground layers of the map display: one ground layer of the iso engine's ground per picture set
// of the ground image set (water, the five lands, the default "BL"), with their tiles and border
// pictures, and the choice of a cell's layer from its ground and terrain. Made when a game starts on
// the client, after the iso engine, and destroyed when the game phase ends. UI thread only.
#include "GlobalData/LEnumerations.h"

#include <array>
#include <cstdint>

class GroundImageSet;

// The ground engine's layer numbers, in the order water, land "NE", "HU", "HE", "DW", "UN", default.
struct CGroundLayerSet {
    enum Slot : int32_t { Water, LandNE, LandHU, LandHE, LandDW, LandUN, Default, kCount };
    std::array<int32_t, kCount> layers{};

    int32_t operator[](Slot slot) const { return layers[slot]; }
};

// Adds the seven layers to the iso engine's ground (replacing a set made before), makes "BL" the
// default layer and fills the layers from the image set: the water gets the shores (set 0), each land
// its masks (set 1) for every border code 1 to 31 but 16, and the tiles of its own set. False, with no
// set kept, when no engine exists or its ground refuses a layer; refused pictures are left out.
bool CreateGroundLayerSet(const GroundImageSet& images);
void DestroyGroundLayerSet();
// The set made last; null when none exists.
const CGroundLayerSet* GetGroundLayerSet();

// The layer of a cell: water for L_WATER ground, land "NE" for L_MOUNTAIN, else the land of the
// terrain (any other terrain "NE"). A ground, or a terrain that decides, naming no row of its table
// gives the default layer; -1 when no set exists.
int32_t GroundLayerFor(const LGroundCategory& ground, const LTerrainCategory& terrain);
