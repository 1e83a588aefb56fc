#pragma once
// The map objects on the iso map: one show operation per object kind clears what the kind's layers
// hold at the object's anchor cell and places the object's pictures, each on its iso layer, behind
// the viewing player's fog. What an object shows is decided by the display handler of its class,
// found through the scenario model's class registry; a class without a handler shows nothing. The
// client and the map animations call the show operations when objects change, the map redraw for
// every object; the editor calls them without a viewing player. UI thread only.
#include "Display2/IKyImage2.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/KySet.h"
#include "KyBase/b_s.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCapital;
class CFortification;
class CIsoLayer;
class CNorBag;
class CNorCrystal;
class CNorLandmark;
class CNorLocation;
class CNorRoad;
class CNorRod;
class CNorRuin;
class CNorSite;
class CNorStack;
class CNorTomb;
class CNorVillage;
class CNorvastMapFog;
class IMapElement;
class INorvastObjectMap;
struct CMountainPiece;

using ObjectiveSet = KySet<CNorvastID>;

// One picture of a map object and the layer it goes on; `name` is what the picture was loaded as
// (for the iso map's recorder).
struct MapElementImage {
    std::unique_ptr<IKyImage2> image;
    const CIsoLayer* layer = nullptr;
    b_s name;
};

// The pictures of one object in the order they were pushed; the placer hands each to the iso
// engine, those left are deleted with the list.
class MapElementImageList {
public:
    // Takes the image; a null image is not pushed.
    void Push(IKyImage2* image, const CIsoLayer& layer, const b_s& name);
    void Clear() { m_entries.clear(); }
    bool IsEmpty() const { return m_entries.empty(); }
    size_t GetCount() const { return m_entries.size(); }
    MapElementImage& operator[](size_t index) { return m_entries[index]; }
    const MapElementImage& operator[](size_t index) const { return m_entries[index]; }

private:
    std::vector<MapElementImage> m_entries;
};

// Decides the pictures of the objects of one class.
class ImageDisplayHandler {
public:
    virtual ~ImageDisplayHandler();
    virtual void Display(MapElementImageList& list, const IMapElement* element,
                         const INorvastObjectMap* objectMap, const CNorvastID* playerId,
                         const ObjectiveSet& objectives, int32_t frameIndex, bool animated) const = 0;
};

template <class T>
class ImageDisplayHandlerTempl : public ImageDisplayHandler {
public:
    using Callback = void (*)(MapElementImageList& out, const T* object, const INorvastObjectMap* objectMap,
                              const CNorvastID* playerId, const ObjectiveSet& objectives, int32_t frameIndex,
                              bool animated);
    explicit ImageDisplayHandlerTempl(Callback callback) : m_callback(callback) {}
    // An element of another class reaches the callback as null, which shows nothing.
    void Display(MapElementImageList& list, const IMapElement* element, const INorvastObjectMap* objectMap,
                 const CNorvastID* playerId, const ObjectiveSet& objectives, int32_t frameIndex,
                 bool animated) const override {
        m_callback(list, dynamic_cast<const T*>(element), objectMap, playerId, objectives, frameIndex,
                   animated);
    }

private:
    Callback m_callback;
};

// The handler of the element's class (by its registered class name); null for any class but the
// fifteen map object classes. The table is made on first use.
const ImageDisplayHandler* FindImageDisplayHandler(const IMapElement* element);
// The registered names of the classes that have a handler, in the table's order.
std::vector<const char*> GetImageDisplayClassNames();

// The editor's switch: on, a location also shows its top picture. Off at start.
void SetLocationTopSwitch(uint8_t on);
uint8_t GetLocationTopSwitch();

// The identifiers the scenario's objective events name for the viewing player (none without one).
void CollectObjectiveSet(ObjectiveSet& objectives, const INorvastObjectMap* objectMap,
                         const CNorvastID* playerId);

// The anchor cell of an element: x + w / 2 (one less for an even w), y + h / 2.
CKyPoint MapElementAnchorCell(const CKyPoint& position, const CKyPoint& size);
// Even widths shift the pictures half a tile (32 pixels) to the right.
CKyPoint MapElementPixelOffset(const CKyPoint& size);

// Asks the element's handler for its pictures; the list stays empty for a class without one.
void CollectMapElementImages(MapElementImageList& list, const IMapElement* element,
                             const INorvastObjectMap* objectMap, const CNorvastID* playerId,
                             const ObjectiveSet& objectives, int32_t frameIndex, bool animated);
// Shows: each picture wrapped behind the fog and added at the anchor cell; hides: removes, on each
// listed layer, what it holds at the anchor cell (the list's pictures are dropped).
void ForEachElementImage(MapElementImageList& list, const CNorvastMapFog* fog, const CKyPoint& position,
                         const CKyPoint& size, bool show);
// Places (show) or removes the element's pictures: nothing for a null element or object map or for
// an element whose first or last cell lies off the map; first clears the objective mark at the
// anchor cell. Answers 1 when it placed or removed, else 0.
int32_t PlaceMapElement(const IMapElement* element, const INorvastObjectMap* objectMap,
                        const CNorvastID* playerId, bool show, int32_t frameIndex);

// The show operations: true places the object (after clearing what its layers held there), false
// removes it. A null object does nothing.
void ShowStackOnMap(const CNorStack* stack, const INorvastObjectMap* objectMap, const CNorvastID* playerId,
                    bool show);
void ShowFortificationOnMap(const CFortification* fortification, const INorvastObjectMap* objectMap,
                            const CNorvastID* playerId, bool show);
void ShowSiteOnMap(const CNorSite* site, const INorvastObjectMap* objectMap, const CNorvastID* playerId,
                   bool show);
void ShowRuinOnMap(const CNorRuin* ruin, const INorvastObjectMap* objectMap, const CNorvastID* playerId,
                   bool show);
void ShowBagOnMap(const CNorBag* bag, const INorvastObjectMap* objectMap, const CNorvastID* playerId,
                  bool show);
void ShowTombOnMap(const CNorTomb* tomb, const INorvastObjectMap* objectMap, const CNorvastID* playerId,
                   bool show);
void ShowRoadOnMap(const CNorRoad* road, const INorvastObjectMap* objectMap, const CNorvastID* playerId,
                   bool show);
void ShowRodOnMap(const CNorRod* rod, const INorvastObjectMap* objectMap, const CNorvastID* playerId,
                  bool show);
void ShowLandmarkOnMap(const CNorLandmark* landmark, const INorvastObjectMap* objectMap,
                       const CNorvastID* playerId, bool show);
void ShowCrystalOnMap(const CNorCrystal* crystal, const INorvastObjectMap* objectMap,
                      const CNorvastID* playerId, bool show);
void ShowLocationOnMap(const CNorLocation* location, const INorvastObjectMap* objectMap,
                       const CNorvastID* playerId, bool show);
// One element of the map's mountain list: no handler and no objective mark.
void ShowMountainOnMap(const CMountainPiece* mountain, const INorvastObjectMap* objectMap,
                       const CNorvastID* playerId, bool show);
