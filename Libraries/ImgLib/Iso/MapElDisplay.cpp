/*
 * Turns scenario objects into pictures on the iso map and takes them off again. A Show function
 * clears layers where needed and calls PlaceMapElement, which finds the display callback by the
 * object's class, lets it fill a list of pictures with their layers, and has ForEachElementImage
 * place or remove that list at the anchor cell. Mountains skip the class table and go straight to
 * the list. A null playerId stands for a view without a player: no fog and no objective marks.
 * Some Show functions then notify the minimap.
 */
#include "ImgLib/Iso/MapElDisplay.h"

#include "GlobalData/TRaceType.h"
#include "ImgLib/Images/IconImg/IconImages.h"
#include "ImgLib/Images/ObjectImg/MapObjectImages.h"
#include "ImgLib/Iso/BannerImage.h"
#include "ImgLib/Iso/CFogImage.h"
#include "ImgLib/Iso/IsoMapOps.h"
#include "ImgLib/Iso/MapDisplay.h"
#include "ImgLib/Iso/MinimapNotices.h"
#include "ImgLib/Iso/PalMapNotices.h"
#include "IsoEngine/CIsoLayer.h"
#include "IsoEngine/IsoEngine.h"
#include "KyBase/refcount_ptr.h"
#include "ScenLib/CCapital.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorEvent.h"
#include "ScenLib/CNorLandmark.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorMountains.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRoad.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorTomb.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/CStreamRegistry.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <type_traits>
#include <typeinfo>

namespace {

// The names a getter loaded, joined by '+' (a stacked picture has several).
b_s MapElJoinNames(const ImageNames& names) {
    // Names "A" and "B" give "A+B"; no plus is written while the text is still empty.
    b_s text;
    for (const b_s& name : names) {
        if (!text.empty()) text += "+";
        text += name;
    }
    return text;
}

// Asks the getter (which takes the list of loaded names last) and pushes its picture on the layer.
template <class Getter>
IKyImage2* MapElAdd(MapElementImageList& list, const CIsoLayer& layer, Getter getter) {
    // The list owns the picture after Push. The pointer returned is for adjusting it, such as
    // setting its frame, and must not be deleted or used after the list gives the picture up.
    ImageNames names;
    IKyImage2* image = getter(&names);
    if (!image) return nullptr;
    list.Push(image, layer, MapElJoinNames(names));
    return image;
}

b_s MapElNumbered(const char* format, int32_t value) {
    char text[32];
    std::snprintf(text, sizeof text, format, static_cast<int>(value));
    return b_s(text);
}

// A picture the icon getters load by a name they do not hand back: pushed under the name given.
void MapElAddNamed(MapElementImageList& list, const CIsoLayer& layer, IKyImage2* image, const b_s& name) {
    if (image) list.Push(image, layer, name);
}

bool MapElIsGoal(const ObjectiveSet& objectives, const CNorvastID& id) {
    return objectives.find(id) != objectives.end();
}

void AddObjectiveMark(MapElementImageList& list, const INorScenarioObject& object, const IMapElement& element,
                      const ObjectiveSet& objectives) {
    // The object supplies the id and the element the size; callers pass the same object for both.
    // A goal 3 cells wide gets the picture for width 3, recorded as OBJECTIVE3.
    if (!MapElIsGoal(objectives, object.GetId())) return;
    const int32_t width = element.GetSize().x;
    MapElAddNamed(list, IsoLayers::SYM_OBJECTIVE, GetObjectiveImage(width),
                  MapElNumbered("OBJECTIVE%d", width));
}

LRaceCategory MapElPlayerRace(const INorvastObjectMap* map, const CNorvastID& player) {
    const CNorPlayer* owner = GetPlayer(map, player);
    // An owner id that finds no player yields a default race constant, which is handed to the
    // shield getter as it is.
    return owner ? owner->GetRaceCategory() : LRaceCategory();
}

bool MapElIsViewer(const CNorvastID* playerId, const CNorvastID& owner) {
    return playerId && *playerId == owner;
}

// Puts the shield of the visiting stack's owner, not the fortification's owner, on the map. An
// invisible stack gets its shield only for its own player or in a view without a player, so the
// shield does not give it away to others.
void AddGarrisonShield(MapElementImageList& list, const CFortification& fortification, bool capitalShield,
                       const INorvastObjectMap* map, const CNorvastID* playerId) {
    const CNorStack* stack = GetStack(map, fortification.GetVisitingStack());
    if (!stack) return;
    if (stack->IsInvisible() && playerId && !MapElIsViewer(playerId, stack->GetOwner())) return;
    const LRaceCategory race = MapElPlayerRace(map, stack->GetOwner());
    MapElAdd(list, IsoLayers::SHIELDS,
             [&](ImageNames* names) { return GetShieldImage(race, capitalShield, names); });
}

void DisplayCapital(MapElementImageList& out, const CCapital* capital, const INorvastObjectMap* map,
                    const CNorvastID* playerId, const ObjectiveSet& objectives, int32_t, bool) {
    // Cleared before the null test, so a null object leaves an empty list instead of the pictures
    // of an earlier call. The other callbacks keep the same order.
    out.Clear();
    if (!capital) return;
    MapElAdd(out, IsoLayers::CAPITALS,
             [&](ImageNames* n) { return GetCapitalImage(*capital, map, false, n); });
    // The shadow is a picture of its own on the layer shared with stack shadows; the boolean
    // argument selects it.
    MapElAdd(out, IsoLayers::STACKS_SHADOW,
             [&](ImageNames* n) { return GetCapitalImage(*capital, map, true, n); });
    if (!capital->GetVisitingStack().IsEmpty()) AddGarrisonShield(out, *capital, true, map, playerId);
    AddObjectiveMark(out, *capital, *capital, objectives);
}

void DisplayVillage(MapElementImageList& out, const CNorVillage* village, const INorvastObjectMap* map,
                    const CNorvastID* playerId, const ObjectiveSet& objectives, int32_t, bool) {
    out.Clear();
    if (!village) return;
    MapElAdd(out, IsoLayers::VILLAGES, [&](ImageNames* n) { return GetVillageImage(*village, false, n); });
    MapElAdd(out, IsoLayers::STACKS_SHADOW,
             [&](ImageNames* n) { return GetVillageImage(*village, true, n); });
    // A neutral village flies no flag, and neither does one whose owner's race type cannot be
    // found.
    if (!IsNeutralPlayer(village->GetOwner(), map)) {
        const TRaceType* race = GetFortificationOwnerRaceType(village, map);
        if (race)
            MapElAdd(out, IsoLayers::FLAGS,
                     [&](ImageNames* n) { return GetFlagImage(race->GetCategory(), n); });
    }
    AddObjectiveMark(out, *village, *village, objectives);
    if (!village->GetVisitingStack().IsEmpty()) AddGarrisonShield(out, *village, false, map, playerId);
    // Any riot turn other than 0 shows the riot picture.
    if (village->GetRiotTurn().Get() != 0)
        MapElAdd(out, IsoLayers::RIOTS, [&](ImageNames* n) { return GetRiotImage(n); });
}

void DisplayStackOnMap(MapElementImageList& out, const CNorStack& stack, const INorvastObjectMap* map,
                       const CNorvastID* playerId, const ObjectiveSet& objectives, int32_t frameIndex) {
    // Without a player each stack counts as the viewer's own, so invisible ones are drawn too,
    // with their symbols.
    const bool own = !playerId || *playerId == stack.GetOwner();
    if (stack.IsInvisible() && !own) return;
    if (IKyImage2* image = MapElAdd(out, IsoLayers::STACKS,
                                    [&](ImageNames* n) { return GetStackImage(stack, map, false, n); })) {
        // A frameIndex of -1 keeps the frame the getter chose. Other negative values become 0, and
        // the rest wrap: frame 17 of a 15-frame picture becomes 2. The count is tested first
        // because a modulo by 0 is undefined.
        const uint32_t count = image->GetFrameCount();
        if (frameIndex != -1 && count > 0)
            image->SetFrame(static_cast<uint32_t>(frameIndex >= 0 ? frameIndex : 0) % count);
        // Read back after the change, so the shadow starts in step with the stack whichever way
        // the frame was chosen. It wraps by the shadow's own count, which may differ.
        const uint32_t frame = image->GetFrame();
        if (IKyImage2* shadow = MapElAdd(out, IsoLayers::STACKS_SHADOW, [&](ImageNames* n) {
                return GetStackShadowImage(stack, map, false, n);
            }))
            shadow->SetFrame(shadow->GetFrameCount() > 0 ? frame % shadow->GetFrameCount() : 0);
    }
    // A stack without a subrace has no banner.
    if (!stack.GetSubRace().IsEmpty())
        MapElAdd(out, IsoLayers::BANNERS, [&](ImageNames* n) {
            return MakeBannerImage(GetBannerSwitches(), GetStackBannerImage(stack, map, n));
        });
    // Without a playerId own is true, so this test lets a mark through only when there is a
    // viewing player.
    if (MapElIsGoal(objectives, stack.GetId()) && (playerId || !own))
        AddObjectiveMark(out, stack, stack, objectives);
    // Both symbols go on the same layer, and an invisible stack with an illusory leader gets both.
    // Other players see neither.
    if (own) {
        if (stack.IsInvisible())
            MapElAddNamed(out, IsoLayers::SYM_INVISIBLE, GetIconsPackImage("INVISIBLE"), b_s("INVISIBLE"));
        if (stack.IsLeaderIllusion(map))
            MapElAddNamed(out, IsoLayers::SYM_INVISIBLE, GetIconsPackImage("ILLUSION"), b_s("ILLUSION"));
    }
}

void DisplayStack(MapElementImageList& out, const CNorStack* stack, const INorvastObjectMap* map,
                  const CNorvastID* playerId, const ObjectiveSet& objectives, int32_t frameIndex, bool) {
    out.Clear();
    // A stack that is inside something draws nothing on the map itself; AddGarrisonShield is what
    // shows one visiting a fortification.
    if (!stack || stack->IsInside()) return;
    DisplayStackOnMap(out, *stack, map, playerId, objectives, frameIndex);
}

void DisplayRoad(MapElementImageList& out, const CNorRoad* road, const INorvastObjectMap*, const CNorvastID*,
                 const ObjectiveSet&, int32_t, bool) {
    out.Clear();
    if (!road) return;
    // Roads have neither a shadow nor an objective mark.
    MapElAdd(out, IsoLayers::ROADS, [&](ImageNames* n) { return GetRoadImage(*road, n); });
}

void DisplayLandmark(MapElementImageList& out, const CNorLandmark* landmark, const INorvastObjectMap*,
                     const CNorvastID*, const ObjectiveSet&, int32_t, bool) {
    out.Clear();
    if (!landmark) return;
    MapElAdd(out, IsoLayers::LANDMARKS, [&](ImageNames* n) { return GetLandmarkImage(*landmark, false, n); });
    MapElAdd(out, IsoLayers::STACKS_SHADOW,
             [&](ImageNames* n) { return GetLandmarkImage(*landmark, true, n); });
}

void DisplayBag(MapElementImageList& out, const CNorBag* bag, const INorvastObjectMap* map, const CNorvastID*,
                const ObjectiveSet& objectives, int32_t, bool) {
    out.Clear();
    if (!bag) return;
    MapElAdd(out, IsoLayers::BAGS, [&](ImageNames* n) { return GetBagImage(*bag, map, n); });
    AddObjectiveMark(out, *bag, *bag, objectives);
}

void DisplaySite(MapElementImageList& out, const CNorSite* site, const INorvastObjectMap*, const CNorvastID*,
                 const ObjectiveSet& objectives, int32_t, bool) {
    out.Clear();
    if (!site) return;
    MapElAdd(out, IsoLayers::SITES, [&](ImageNames* n) { return GetSiteImage(*site, n); });
    // The icon getter's result is wrapped as a banner, so the global banner switches apply to site
    // icons as they do to stack banners.
    MapElAdd(out, IsoLayers::BANNERS,
             [&](ImageNames* n) { return MakeBannerImage(GetBannerSwitches(), GetSiteIconImage(*site, n)); });
    AddObjectiveMark(out, *site, *site, objectives);
}

// The four site classes share the one site callback.
template <class S>
void DisplaySiteOf(MapElementImageList& out, const S* site, const INorvastObjectMap* map,
                   const CNorvastID* playerId, const ObjectiveSet& objectives, int32_t frameIndex,
                   bool animated) {
    // The pointer converts to the common base here; the template keeps the exact class in the
    // signature for the handler row that names it.
    DisplaySite(out, site, map, playerId, objectives, frameIndex, animated);
}

void DisplayRuin(MapElementImageList& out, const CNorRuin* ruin, const INorvastObjectMap*, const CNorvastID*,
                 const ObjectiveSet& objectives, int32_t, bool) {
    out.Clear();
    if (!ruin) return;
    MapElAdd(out, IsoLayers::RUINS, [&](ImageNames* n) { return GetRuinImage(*ruin, n); });
    MapElAdd(out, IsoLayers::BANNERS,
             [&](ImageNames* n) { return MakeBannerImage(GetBannerSwitches(), GetRuinIconImage(*ruin, n)); });
    // Once the ruin has a looter the mark is dropped, even if its id is still among the
    // objectives.
    if (ruin->GetLooter().IsEmpty()) AddObjectiveMark(out, *ruin, *ruin, objectives);
}

bool MapElIsWater(const INorvastObjectMap* map, const CKyPoint& cell) {
    const CNorvastMap* grid = GetNorvastMap(map);
    LGroundCategory ground;
    // A missing map grid or an unreadable cell counts as not water.
    return grid && grid->GetGround(ground, cell, map) && ground == LGroundCategory::L_WATER;
}

void DisplayTomb(MapElementImageList& out, const CNorTomb* tomb, const INorvastObjectMap* map,
                 const CNorvastID*, const ObjectiveSet&, int32_t, bool) {
    out.Clear();
    if (!tomb) return;
    // The picture comes from the getter and the name from a separate ground test here, so both
    // must agree on what lies under the tomb.
    MapElAddNamed(out, IsoLayers::TOMBS, GetTombImageAt(map, tomb->GetPosition()),
                  b_s(MapElIsWater(map, tomb->GetPosition()) ? "G000TB0000W" : "G000TB0000G"));
}

void DisplayCrystal(MapElementImageList& out, const CNorCrystal* crystal, const INorvastObjectMap*,
                    const CNorvastID* playerId, const ObjectiveSet& objectives, int32_t, bool) {
    out.Clear();
    if (!crystal) return;
    MapElAdd(out, IsoLayers::CRYSTALS, [&](ImageNames* n) { return GetCrystalImage(*crystal, n); });
    if (playerId) AddObjectiveMark(out, *crystal, *crystal, objectives);
}

void DisplayRod(MapElementImageList& out, const CNorRod* rod, const INorvastObjectMap* map,
                const CNorvastID* playerId, const ObjectiveSet& objectives, int32_t, bool) {
    out.Clear();
    // A rod whose owner is not found among the players draws nothing at all, not even a mark.
    if (!rod || !GetPlayer(map, rod->GetOwner())) return;
    MapElAdd(out, IsoLayers::RODS, [&](ImageNames* n) { return GetRodImage(*rod, map, n); });
    if (playerId) AddObjectiveMark(out, *rod, *rod, objectives);
}

void DisplayLocation(MapElementImageList& out, const CNorLocation* location, const INorvastObjectMap*,
                     const CNorvastID* playerId, const ObjectiveSet& objectives, int32_t, bool) {
    out.Clear();
    if (!location) return;
    // A player sees at most the objective mark of a location. Its area pictures belong to the view
    // without a player.
    if (playerId) {
        AddObjectiveMark(out, *location, *location, objectives);
        return;
    }
    const int32_t radius = location->GetRadius();
    // A radius no location can have names no picture.
    if (radius < 0 || radius > 1000) return;
    // The centre cell plus the radius on both sides: radius 2 gives 5 and the name LOCATION5. The
    // bound above also keeps this product from overflowing.
    const int32_t diameter = 2 * radius + 1;
    MapElAddNamed(out, IsoLayers::LOCATIONS, GetLocationImage(diameter, false),
                  MapElNumbered("LOCATION%d", diameter));
    // The second picture depends on a process-wide switch that is read at drawing time, so a
    // change shows after the location is drawn again.
    if (GetLocationTopSwitch())
        MapElAddNamed(out, IsoLayers::LOCATIONS_TOP, GetLocationImage(diameter, true),
                      MapElNumbered("LOCATIONT%d", diameter));
}

// A CMountainPiece gets no row in the class table below, so ShowMountainOnMap calls this directly.
void DisplayMountain(MapElementImageList& out, const CMountainPiece& mountain) {
    out.Clear();
    MapElAdd(out, IsoLayers::MOUNTAINS, [&](ImageNames* n) { return GetMountainImage(mountain, n); });
}

// The one list of the map object classes and their display callbacks: a row per class.
#define MAPEL_DISPLAY_CLASSES(X)                                                                             \
    X(CCapital, DisplayCapital)                                                                              \
    X(CNorVillage, DisplayVillage)                                                                           \
    X(CNorStack, DisplayStack)                                                                               \
    X(CNorRoad, DisplayRoad)                                                                                 \
    X(CNorLandmark, DisplayLandmark)                                                                         \
    X(CNorBag, DisplayBag)                                                                                   \
    X(CNorRuin, DisplayRuin)                                                                                 \
    X(CNorSiteMerchant, DisplaySiteOf<CNorSiteMerchant>)                                                     \
    X(CNorSiteMage, DisplaySiteOf<CNorSiteMage>)                                                             \
    X(CNorSiteMercs, DisplaySiteOf<CNorSiteMercs>)                                                           \
    X(CNorSiteTrainer, DisplaySiteOf<CNorSiteTrainer>)                                                       \
    X(CNorTomb, DisplayTomb)                                                                                 \
    X(CNorRod, DisplayRod)                                                                                   \
    X(CNorCrystal, DisplayCrystal)                                                                           \
    X(CNorLocation, DisplayLocation)

// Both bases are needed at run time: FindImageDisplayHandler casts from the map element across to
// the scenario object. A row that breaks this fails to compile instead of silently finding no
// handler.
#define MAPEL_CHECK_ROW(cls, callback)                                                                       \
    static_assert(std::is_base_of_v<IMapElement, cls> && std::is_base_of_v<INorScenarioObject, cls>,         \
                  #cls ": a map object class is a map element and a scenario object");
MAPEL_DISPLAY_CLASSES(MAPEL_CHECK_ROW)
#undef MAPEL_CHECK_ROW

struct MapElHandlerRow {
    // Points into the registry and is not owned; the handler beside it is counted.
    const CStreamRegisterBase* entry;
    refcount_ptr<ImageDisplayHandler> handler;
};

// Keyed by the class's entry in the scenario model's registry; a row whose class the registry lacks
// stops the program at once rather than leave that kind of object off every map.
class MapElHandlerTable {
public:
    // Expands the class list into one Add call per row, so a new kind of object needs just its
    // callback and a row in the list.
    MapElHandlerTable() {
        CStreamRegistry& registry = CStreamRegistry::Get();
#define MAPEL_ADD_ROW(cls, callback)                                                                         \
    Add(registry.FindByType(typeid(cls)), new ImageDisplayHandlerTempl<cls>(&callback), #cls);
        MAPEL_DISPLAY_CLASSES(MAPEL_ADD_ROW)
#undef MAPEL_ADD_ROW
    }
    // Null for a class without a row, and also for a null entry, since Add refuses to store one.
    const ImageDisplayHandler* Find(const CStreamRegisterBase* entry) const {
        const auto it = m_index.find(entry);
        return it == m_index.end() ? nullptr : m_rows[it->second].handler.get();
    }
    const std::vector<MapElHandlerRow>& Rows() const {
        return m_rows;
    }

private:
    // Takes over the handler at once. The index stores positions instead of pointers because the
    // vector may move its rows while it grows.
    void Add(const CStreamRegisterBase* entry, ImageDisplayHandler* handler, const char* name) {
        refcount_ptr<ImageDisplayHandler> counted(handler);
        if (!entry) {
            std::fprintf(stderr, "map display: the class %s is not registered\n", name);
            std::abort();
        }
        // The size before the push is the position of the new row, so this line must stay ahead of
        // push_back.
        m_index[entry] = m_rows.size();
        m_rows.push_back({entry, counted});
    }

    std::vector<MapElHandlerRow> m_rows;
    std::map<const CStreamRegisterBase*, size_t> m_index;
};

const MapElHandlerTable& MapElHandlers() {
    // Built at the first lookup, so the classes in the list must be in the registry by then or the
    // program aborts.
    static const MapElHandlerTable table;
    return table;
}

uint8_t& MapElLocationTop() {
    static uint8_t on = 0;
    return on;
}

const CNorvastMapFog* MapElViewerFog(const INorvastObjectMap* map, const CNorvastID* playerId) {
    // A null fog makes the registry treat an image as open to view, which is how a view without a
    // player shows the whole map.
    return playerId && map ? GetPlayerFog(map, *playerId) : nullptr;
}

bool MapElInside(const INorvastObjectMap* map, const CKyPoint& position, const CKyPoint& size) {
    const CNorvastMap* grid = GetNorvastMap(map);
    if (!grid) return false;
    const int32_t side = grid->GetSide();
    const auto in = [side](int32_t v) { return v >= 0 && v < side; };
    // The last cell covered, so testing two opposite corners is enough for a positive size. On a
    // side of 48, a 3-cell object at x = 46 ends at 48 and is outside. Callers reject sizes of 0
    // or less beforehand.
    const CKyPoint last(position.x + size.x - 1, position.y + size.y - 1);
    return in(position.x) && in(position.y) && in(last.x) && in(last.y);
}

IMinimapNotices*& MinimapNoticesSlot() {
    // Starts as the notices PalMapNotices returns, until SetMinimapNotices puts others in their
    // place. Null is a valid value and silences the minimap, so callers test the pointer.
    static IMinimapNotices* notices = PalMapNotices();
    return notices;
}

} // namespace

IMinimapNotices::~IMinimapNotices() = default;

void SetMinimapNotices(IMinimapNotices* notices) {
    MinimapNoticesSlot() = notices;
}

IMinimapNotices* GetMinimapNotices() {
    return MinimapNoticesSlot();
}

// Takes ownership of the image but keeps the layer by address, so the layer must outlive the list.
// A null image adds no entry.
void MapElementImageList::Push(IKyImage2* image, const CIsoLayer& layer, const b_s& name) {
    if (!image) return;
    MapElementImage entry;
    entry.image.reset(image);
    entry.layer = &layer;
    entry.name = name;
    m_entries.push_back(std::move(entry));
}

ImageDisplayHandler::~ImageDisplayHandler() = default;

const ImageDisplayHandler* FindImageDisplayHandler(const IMapElement* element) {
    // A cast across from one base to the other; a null element or one that is no scenario object
    // comes out null.
    const auto* object = dynamic_cast<const INorScenarioObject*>(element);
    if (!object) return nullptr;
    // typeid on the dereferenced object gives its most derived class, so the element's static type
    // does not matter.
    return MapElHandlers().Find(CStreamRegistry::Get().FindByType(typeid(*object)));
}

std::vector<const char*> GetImageDisplayClassNames() {
    std::vector<const char*> names;
    // The names come in the order of the class list, because the rows are kept in a vector beside
    // the index.
    for (const MapElHandlerRow& row : MapElHandlers().Rows())
        names.push_back(row.entry->GetName());
    return names;
}

void SetLocationTopSwitch(uint8_t on) {
    MapElLocationTop() = on;
}

uint8_t GetLocationTopSwitch() {
    return MapElLocationTop();
}

void CollectObjectiveSet(ObjectiveSet& objectives, const INorvastObjectMap* objectMap,
                         const CNorvastID* playerId) {
    // Cleared even when an argument is null, so a view without a player ends up with no marks
    // rather than old ones.
    objectives.clear();
    if (!objectMap || !playerId) return;
    CollectObjectiveTargets(objectMap, *playerId, false, objectives);
}

// The cell the engine holds the pictures under. Size 3 at (10, 10) gives (11, 11) and size 2 gives
// (10, 11): an even width steps back one column, while the row is not corrected. Adding and
// removing must both use this cell, or the removal misses the picture.
CKyPoint MapElementAnchorCell(const CKyPoint& position, const CKyPoint& size) {
    int32_t x = position.x + size.x / 2;
    if (size.x % 2 == 0) --x;
    return CKyPoint(x, position.y + size.y / 2);
}

CKyPoint MapElementPixelOffset(const CKyPoint& size) {
    // An even width has no middle column, so the picture moves 32 pixels to make up for the column
    // MapElementAnchorCell stepped back.
    return CKyPoint(size.x % 2 == 0 ? 32 : 0, 0);
}

void CollectMapElementImages(MapElementImageList& list, const IMapElement* element,
                             const INorvastObjectMap* objectMap, const CNorvastID* playerId,
                             const ObjectiveSet& objectives, int32_t frameIndex, bool animated) {
    // An element without a handler leaves the list as it was; clearing is the callback's job.
    if (const ImageDisplayHandler* handler = FindImageDisplayHandler(element))
        handler->Display(list, element, objectMap, playerId, objectives, frameIndex, animated);
}

// Uses the list up in both directions. Showing hands each picture to a fog wrapper and the wrapper
// to the engine; hiding drops the pictures and uses the entries just for their layers. Afterwards
// the entries hold no image, so a second pass over the same list does nothing.
void ForEachElementImage(MapElementImageList& list, const CNorvastMapFog* fog, const CKyPoint& position,
                         const CKyPoint& size, bool show) {
    const CKyPoint anchor = MapElementAnchorCell(position, size);
    const CKyPoint offset = MapElementPixelOffset(size);
    // One counted copy serves the whole loop; it is empty when the map display is not set up.
    const refcount_ptr<FogVisibilityRegistry> registry = GetFogVisibilityRegistry();
    for (size_t i = 0; i < list.GetCount(); ++i) {
        MapElementImage& entry = list[i];
        if (!entry.image) continue;
        if (show) {
            // release gives the picture up before the wrapper takes it, so the list does not
            // delete it too.
            IKyImage2* wrapped = new CFogImage(entry.image.release(), registry, fog, anchor, size);
            MapIsoAdd(anchor, entry.layer, wrapped, offset, entry.name.str());
        } else {
            entry.image.reset();
            MapIsoRemove(anchor, entry.layer);
        }
    }
}

// Returns 0 when the element is rejected before any change to the map, and 1 once it was
// processed, even if its callback produced no picture. Hiding collects the pictures as well,
// because the list tells which layers to clear; layers the object's present state no longer uses
// are left to the caller.
int32_t PlaceMapElement(const IMapElement* element, const INorvastObjectMap* objectMap,
                        const CNorvastID* playerId, bool show, int32_t frameIndex) {
    if (!element || !objectMap) return 0;
    const CKyPoint position = element->GetPosition();
    const CKyPoint size = element->GetSize();
    // An element reaching even one cell past the edge is left out whole.
    if (size.x <= 0 || size.y <= 0 || !MapElInside(objectMap, position, size)) return 0;
    ObjectiveSet objectives;
    CollectObjectiveSet(objectives, objectMap, playerId);
    // Removed apart from the list: an object that has stopped being an objective no longer
    // collects a mark, so its old one would stay on the map.
    MapIsoRemove(MapElementAnchorCell(position, size), &IsoLayers::SYM_OBJECTIVE);
    MapElementImageList list;
    CollectMapElementImages(list, element, objectMap, playerId, objectives, frameIndex, IsAnimatedMap());
    ForEachElementImage(list, MapElViewerFog(objectMap, playerId), position, size, show);
    return 1;
}

void ShowStackOnMap(const CNorStack* stack, const INorvastObjectMap* objectMap, const CNorvastID* playerId,
                    bool show) {
    if (!stack) return;
    const CKyPoint cell = stack->GetPosition();
    // Must be read before the removals below. It carries the running animation's frame over to the
    // new picture; with no picture there, -1 leaves the choice to the getter.
    IKyImage2* current = IsoFindImage(cell, &IsoLayers::STACKS);
    const int32_t frame = current ? static_cast<int32_t>(current->GetFrame()) : -1;
    // Cleared whatever comes next, since the stack may have lost its banner or turned invisible to
    // this player, and the new list would not name those layers. The position serves as the anchor
    // here, which holds for an element of one cell.
    for (const CIsoLayer* layer :
         {&IsoLayers::SYM_INVISIBLE, &IsoLayers::STACKS, &IsoLayers::STACKS_SHADOW, &IsoLayers::BANNERS})
        MapIsoRemove(cell, layer);
    PlaceMapElement(stack, objectMap, playerId, show, frame);
    // Sent whatever PlaceMapElement returned, so the minimap also hears of a stack the map view
    // left out.
    if (IMinimapNotices* minimap = GetMinimapNotices())
        minimap->UpdateStack(stack, playerId, objectMap, show);
}

void ShowFortificationOnMap(const CFortification* fortification, const INorvastObjectMap* objectMap,
                            const CNorvastID* playerId, bool show) {
    if (!fortification) return;
    // The larger footprint makes the anchor differ from the position, so the removals must compute
    // it as PlaceMapElement does.
    const CKyPoint anchor = MapElementAnchorCell(fortification->GetPosition(), fortification->GetSize());
    // Holds the layers of villages and capitals alike, because this function serves both. Flag,
    // riot and shield may each have ended since the last drawing.
    for (const CIsoLayer* layer : {&IsoLayers::VILLAGES, &IsoLayers::CAPITALS, &IsoLayers::FLAGS,
                                   &IsoLayers::RIOTS, &IsoLayers::SHIELDS, &IsoLayers::STACKS_SHADOW})
        MapIsoRemove(anchor, layer);
    PlaceMapElement(fortification, objectMap, playerId, show, -1);
    if (IMinimapNotices* minimap = GetMinimapNotices())
        minimap->UpdateObject(fortification, playerId, objectMap, show);
}

void ShowSiteOnMap(const CNorSite* site, const INorvastObjectMap* objectMap, const CNorvastID* playerId,
                   bool show) {
    // Bounds, objective mark and fog are dealt with in PlaceMapElement; sites send no minimap
    // notice, and neither do bags, tombs, roads, rods and locations.
    if (site) PlaceMapElement(site, objectMap, playerId, show, -1);
}

void ShowRuinOnMap(const CNorRuin* ruin, const INorvastObjectMap* objectMap, const CNorvastID* playerId,
                   bool show) {
    if (!ruin) return;
    // The -1 asks for no particular frame; just the stack callback reads this value.
    PlaceMapElement(ruin, objectMap, playerId, show, -1);
    if (IMinimapNotices* minimap = GetMinimapNotices()) minimap->UpdateRuin(ruin, playerId, objectMap, show);
}

void ShowBagOnMap(const CNorBag* bag, const INorvastObjectMap* objectMap, const CNorvastID* playerId,
                  bool show) {
    if (bag) PlaceMapElement(bag, objectMap, playerId, show, -1);
}

void ShowTombOnMap(const CNorTomb* tomb, const INorvastObjectMap* objectMap, const CNorvastID* playerId,
                   bool show) {
    if (tomb) PlaceMapElement(tomb, objectMap, playerId, show, -1);
}

void ShowRoadOnMap(const CNorRoad* road, const INorvastObjectMap* objectMap, const CNorvastID* playerId,
                   bool show) {
    if (road) PlaceMapElement(road, objectMap, playerId, show, -1);
}

void ShowRodOnMap(const CNorRod* rod, const INorvastObjectMap* objectMap, const CNorvastID* playerId,
                  bool show) {
    if (rod) PlaceMapElement(rod, objectMap, playerId, show, -1);
}

void ShowLandmarkOnMap(const CNorLandmark* landmark, const INorvastObjectMap* objectMap,
                       const CNorvastID* playerId, bool show) {
    if (!landmark) return;
    PlaceMapElement(landmark, objectMap, playerId, show, -1);
    if (IMinimapNotices* minimap = GetMinimapNotices())
        minimap->UpdateLandmark(landmark, playerId, objectMap, show);
}

void ShowCrystalOnMap(const CNorCrystal* crystal, const INorvastObjectMap* objectMap,
                      const CNorvastID* playerId, bool show) {
    if (!crystal) return;
    PlaceMapElement(crystal, objectMap, playerId, show, -1);
    // Crystals share the general object notice with fortifications, while ruins and landmarks have
    // their own.
    if (IMinimapNotices* minimap = GetMinimapNotices())
        minimap->UpdateObject(crystal, playerId, objectMap, show);
}

void ShowLocationOnMap(const CNorLocation* location, const INorvastObjectMap* objectMap,
                       const CNorvastID* playerId, bool show) {
    if (!location) return;
    // Both layers are cleared because what is drawn depends on the viewer and on the top switch. A
    // top picture placed while the switch was on would otherwise remain after it is turned off.
    MapIsoRemove(location->GetPosition(), &IsoLayers::LOCATIONS);
    MapIsoRemove(location->GetPosition(), &IsoLayers::LOCATIONS_TOP);
    PlaceMapElement(location, objectMap, playerId, show, -1);
}

void ShowMountainOnMap(const CMountainPiece* mountain, const INorvastObjectMap* objectMap,
                       const CNorvastID* playerId, bool show) {
    if (!mountain || !objectMap) return;
    // A piece carries its size as width and height, turned here into the point the shared helpers
    // expect.
    const CKyPoint size(mountain->size.width, mountain->size.height);
    // The same bounds as the other objects: a piece reaching off the map is left out.
    if (size.x <= 0 || size.y <= 0 || !MapElInside(objectMap, mountain->position, size)) return;
    MapElementImageList list;
    DisplayMountain(list, *mountain);
    // A piece has no objective mark, so none is collected or removed here.
    ForEachElementImage(list, MapElViewerFog(objectMap, playerId), mountain->position, size, show);
    // Reached only by a piece that passed the bounds test, unlike the notices of the other
    // objects, which do not depend on it.
    if (IMinimapNotices* minimap = GetMinimapNotices()) minimap->UpdateMountain(*mountain, show);
}
