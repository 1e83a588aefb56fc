#pragma once
// What a player sees: his fog of war recomputed from the sight of his fortifications and stacks,
// the area around a stack that moved or a fortification that changed hands revealed, and areas
// covered or uncovered for scenario events. A fog bit is 1 for a hidden cell; a neutral player's
// fog is never hidden.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "ScenLib/MapCellSet.h"

#include <cstdint>

class CNorvastMapFog;
class INorvastObjectMap;

// Adds the cells seen from `rect` (x2, y2 exclusive) with sight `radius` on a map of side `side`:
// the rectangle grown by the radius on every side without its four corner cells. Only a radius of
// at least side / 2 clamps the grown rectangle to the map first; a smaller one leaves cells outside
// the map in the set, which ApplyCellsToFog skips. A corner cell that is the map's own corner stays.
void AddRevealSquare(MapPointSet& cells, const CKyRect& rect, int32_t radius, int32_t side);

// Sets the fog bit of every cell of the set that lies inside the grid to `fogged`. With `changed`,
// only the cells whose bit differs are written, and each of them is added to `changed`.
void ApplyCellsToFog(bool fogged, CNorvastMapFog& fog, const MapPointSet& cells,
                     MapPointSet* changed = nullptr);

// Reveals the fortification's cells and its scouting range; nothing for an id that names none.
void RevealAroundFortification(const INorvastObjectMap* map, CNorvastMapFog& fog,
                               const CNorvastID& fortification);

// Reveals the stack's cells placed at `position` ((-1, -1) for its own position) and its leader's
// scouting range; nothing for an id that names no stack and for a stack inside a fortification.
void RevealAroundStack(const INorvastObjectMap* map, CNorvastMapFog& fog, const CNorvastID& stack,
                       const CKyPoint& position, MapPointSet* changed = nullptr);

// Rebuilds the player's fog: all open for a neutral player; else all hidden, then revealed around
// every fortification and stack the player owns. True.
bool RefreshPlayerFog(INorvastObjectMap* map, const CNorvastID& player);

// Nothing for a neutral player; else sets the cells seen from `rect` with `radius` to `fogged`, and
// after covering reveals again around every fortification and stack the player owns. True.
bool SetAreaFog(INorvastObjectMap* map, const CNorvastID& player, bool fogged, const CKyRect& rect,
                int32_t radius);

// RevealAroundStack through the fog of the stack's owner; nothing for a neutral owner. True.
bool RevealAroundStackOf(INorvastObjectMap* map, const CNorvastID& stack, const CKyPoint& position,
                         MapPointSet* changed = nullptr);

// RevealAroundFortification through the fog of the owner; nothing for a neutral owner. True.
bool RevealAroundFortificationOf(INorvastObjectMap* map, const CNorvastID& fortification);
