#pragma once
// Fills the whole iso map from a scenario's object map: the minimap cleared, every image removed,
// the ground and trees of every cell, the objects kind by kind through their show operations, the
// viewing player's fog and the clouds. The client runs it once when a game starts (after the map
// display set-up), the partial redraw after the animated-map option changed. UI thread only.
#include "GlobalData/CNorvastID.h"

class INorvastObjectMap;

// `playerId` is the viewing player; null (the editor) shows everything without fog.
void RedrawMap(const INorvastObjectMap* objectMap, const CNorvastID* playerId);
// Places again the kinds whose pictures depend on the animated-map switch (landmarks, sites, ruins,
// rods, crystals, fortifications) and the ground of every cell; roads, bags, tombs, mountains,
// locations, stacks and trees stay as they are.
void RedrawAnimatedObjects(const INorvastObjectMap* objectMap, const CNorvastID* playerId);

// The object passes, each over the objects of its kind in the map's order.
void RedrawRoads(const INorvastObjectMap* objectMap, const CNorvastID* playerId);
void RedrawLandmarks(const INorvastObjectMap* objectMap, const CNorvastID* playerId);
void RedrawSites(const INorvastObjectMap* objectMap, const CNorvastID* playerId);
void RedrawBags(const INorvastObjectMap* objectMap, const CNorvastID* playerId);
void RedrawRuins(const INorvastObjectMap* objectMap, const CNorvastID* playerId);
void RedrawTombs(const INorvastObjectMap* objectMap, const CNorvastID* playerId);
void RedrawMountains(const INorvastObjectMap* objectMap, const CNorvastID* playerId);
void RedrawRods(const INorvastObjectMap* objectMap, const CNorvastID* playerId);
void RedrawCrystals(const INorvastObjectMap* objectMap, const CNorvastID* playerId);
void RedrawLocations(const INorvastObjectMap* objectMap, const CNorvastID* playerId);
void RedrawFortifications(const INorvastObjectMap* objectMap, const CNorvastID* playerId);
void RedrawStacks(const INorvastObjectMap* objectMap, const CNorvastID* playerId);
