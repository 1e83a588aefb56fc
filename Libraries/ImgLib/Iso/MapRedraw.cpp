/*
 * Draws a scenario's objects onto the iso map, one kind per pass. Most passes run through one
 * template, which walks the object map by identifier type and hands each object to a show
 * operation; mountains take their own path because their pieces sit inside one object. The full
 * redraw first empties the minimap and the iso map, then lays down ground, objects, fog and
 * clouds, while the partial redraw places chosen kinds again over what is already there. Nothing
 * is kept here between calls: the state lives in the minimap and the iso map.
 */
#include "ImgLib/Iso/MapRedraw.h"

#include "ImgLib/Iso/IsoMapOps.h"
#include "ImgLib/Iso/MapDisplay.h"
#include "ImgLib/Iso/MapElDisplay.h"
#include "ImgLib/Iso/MapGroundCells.h"
#include "ImgLib/Iso/MinimapNotices.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorLandmark.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorMountains.h"
#include "ScenLib/CNorRoad.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorTomb.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"

namespace {

// Every object of the identifier type, cast to its class (a failed cast passes null, which the show
// operations ignore), to the kind's show operation.
template <class T>
void RedrawPass(const INorvastObjectMap* objectMap, const CNorvastID* playerId, int type,
                void (*show)(const T*, const INorvastObjectMap*, const CNorvastID*, bool)) {
    // A null map ends the pass before the iterator is built, so the passes made from this template
    // may be called without a map.
    if (!objectMap) return;
    for (iterator_omap it(objectMap, type); !it.IsEnd(); it.Next())
        show(dynamic_cast<const T*>(it.GetObject()), objectMap, playerId, true);
}

} // namespace

// The class, the identifier type and the show operation must name the same kind. The compiler
// checks the class against the show operation's signature, but a wrong identifier type still
// compiles: the casts then yield null and nothing is drawn.
void RedrawRoads(const INorvastObjectMap* objectMap, const CNorvastID* playerId) {
    RedrawPass<CNorRoad>(objectMap, playerId, kIdTypeRoad, &ShowRoadOnMap);
}
void RedrawLandmarks(const INorvastObjectMap* objectMap, const CNorvastID* playerId) {
    RedrawPass<CNorLandmark>(objectMap, playerId, kIdTypeLandmark, &ShowLandmarkOnMap);
}
void RedrawSites(const INorvastObjectMap* objectMap, const CNorvastID* playerId) {
    RedrawPass<CNorSite>(objectMap, playerId, kIdTypeSite, &ShowSiteOnMap);
}
void RedrawBags(const INorvastObjectMap* objectMap, const CNorvastID* playerId) {
    RedrawPass<CNorBag>(objectMap, playerId, kIdTypeBag, &ShowBagOnMap);
}
void RedrawRuins(const INorvastObjectMap* objectMap, const CNorvastID* playerId) {
    RedrawPass<CNorRuin>(objectMap, playerId, kIdTypeRuin, &ShowRuinOnMap);
}
void RedrawTombs(const INorvastObjectMap* objectMap, const CNorvastID* playerId) {
    RedrawPass<CNorTomb>(objectMap, playerId, kIdTypeTomb, &ShowTombOnMap);
}
void RedrawRods(const INorvastObjectMap* objectMap, const CNorvastID* playerId) {
    RedrawPass<CNorRod>(objectMap, playerId, kIdTypeRod, &ShowRodOnMap);
}
void RedrawCrystals(const INorvastObjectMap* objectMap, const CNorvastID* playerId) {
    RedrawPass<CNorCrystal>(objectMap, playerId, kIdTypeCrystal, &ShowCrystalOnMap);
}
void RedrawLocations(const INorvastObjectMap* objectMap, const CNorvastID* playerId) {
    RedrawPass<CNorLocation>(objectMap, playerId, kIdTypeLocation, &ShowLocationOnMap);
}
void RedrawFortifications(const INorvastObjectMap* objectMap, const CNorvastID* playerId) {
    RedrawPass<CFortification>(objectMap, playerId, kIdTypeFortification, &ShowFortificationOnMap);
}
void RedrawStacks(const INorvastObjectMap* objectMap, const CNorvastID* playerId) {
    RedrawPass<CNorStack>(objectMap, playerId, kIdTypeStack, &ShowStackOnMap);
}

// The pieces are key and value entries held by the mountains object, so this pass hands over the
// address of each stored value and needs no cast. Without a mountains object nothing is drawn.
void RedrawMountains(const INorvastObjectMap* objectMap, const CNorvastID* playerId) {
    const CNorMountains* mountains = objectMap ? GetMountains(objectMap) : nullptr;
    if (!mountains) return;
    for (const auto& entry : mountains->GetPieces())
        ShowMountainOnMap(&entry.second, objectMap, playerId, true);
}

void RedrawMap(const INorvastObjectMap* objectMap, const CNorvastID* playerId) {
    // Clearing comes before the null check, so a call with a null map still empties the views.
    // With no notices target connected, the minimap step is skipped.
    if (IMinimapNotices* minimap = GetMinimapNotices()) minimap->Clear();
    MapIsoRemoveAll();
    if (!objectMap) return;
    // False draws the trees along with the ground; the partial redraw passes true, which leaves
    // the trees alone.
    DrawGroundCells(GetNorvastMap(objectMap), objectMap, playerId, false);
    RedrawRoads(objectMap, playerId);
    RedrawLandmarks(objectMap, playerId);
    RedrawSites(objectMap, playerId);
    RedrawBags(objectMap, playerId);
    RedrawRuins(objectMap, playerId);
    RedrawTombs(objectMap, playerId);
    RedrawMountains(objectMap, playerId);
    RedrawRods(objectMap, playerId);
    RedrawCrystals(objectMap, playerId);
    RedrawLocations(objectMap, playerId);
    RedrawFortifications(objectMap, playerId);
    RedrawStacks(objectMap, playerId);
    DrawFog(objectMap, playerId);
    RefreshMapClouds();
}

// MapIsoRemoveAll must stay out of this function: roads, bags, tombs, mountains, locations and
// stacks have no pass here that would bring their images back.
void RedrawAnimatedObjects(const INorvastObjectMap* objectMap, const CNorvastID* playerId) {
    if (!objectMap) return;
    RedrawLandmarks(objectMap, playerId);
    RedrawSites(objectMap, playerId);
    RedrawRuins(objectMap, playerId);
    RedrawRods(objectMap, playerId);
    RedrawCrystals(objectMap, playerId);
    RedrawFortifications(objectMap, playerId);
    DrawGroundCells(GetNorvastMap(objectMap), objectMap, playerId, true);
}
