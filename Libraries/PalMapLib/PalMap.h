#pragma once
// The minimap: one process-wide flat map of the whole scenario map, made at the start of a game for
// the map's size with the pictures of "PalMap.ff". The map display code keeps it in step with the
// scenario (each cell's ground and fog, marks for capitals, villages, stacks, crystals, mountains
// and ruins); its scroller keeps the flat map's view on the centre of the iso view. Without a
// minimap (never made, or its creation failed) every update does nothing. UI thread only.
#include "KyBase/KyGeometry.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>
#include <memory>
#include <vector>

class CFlatMap;
class CIsoScroller;
class CNorLandmark;
class CNorRuin;
class CNorStack;
class CNorvastID;
class CNorvastMap;
class INorScenarioObject;
class INorvastObjectMap;
class LGroundCategory;
class LTerrainCategory;
struct CMountainPiece;

// The marks of "PalMap.ff" in load order; kPalMapNoMark shows nothing.
enum PalMapMark : int32_t {
    kPalMapCapitalHuman = 0,
    kPalMapCapitalDwarf = 1,
    kPalMapCapitalHeretic = 2,
    kPalMapCapitalUndead = 3,
    kPalMapCityNeutral = 4,
    kPalMapCityHuman = 5,
    kPalMapCityDwarf = 6,
    kPalMapCityHeretic = 7,
    kPalMapCityUndead = 8,
    kPalMapStackNeutral = 9,
    kPalMapStackHuman = 10,
    kPalMapStackDwarf = 11,
    kPalMapStackHeretic = 12,
    kPalMapStackUndead = 13,
    kPalMapCrystalGold = 14,
    kPalMapCrystalRed = 15,
    kPalMapCrystalOrange = 16,
    kPalMapCrystalYellow = 17,
    kPalMapCrystalWhite = 18,
    kPalMapMountain1 = 19, // to kPalMapMountain1 + 4 for a width of 5 cells
    kPalMapRuin = 24,
    kPalMapNoMark = 25,
};
constexpr int32_t kPalMapMarkCount = 25;
constexpr int32_t kPalMapGroundCount = 9;
// The ground pictures by index: the special tiles of the flat map's ground pass are the water ones,
// and the hidden tile is the fog.
enum PalMapTile : int32_t {
    kPalMapTileNeutral = 0,
    kPalMapTileHuman = 1,
    kPalMapTileDwarf = 2,
    kPalMapTileUndead = 3,
    kPalMapTileHeretic = 4,
    kPalMapTileWater = 5,
    kPalMapTileWaterEdge = 6,
    kPalMapTileMountain = 7,
    kPalMapTileFog = 8,
};
// The smallest and largest map side the minimap is made for.
constexpr int32_t kPalMapMinSize = 48;
constexpr int32_t kPalMapMaxSize = 144;

// A mark's record name in "PalMap.ff" (without the extension) and the flat map level it is placed
// at; null and -1 for a number outside 0..24.
const char* PalMapMarkName(int32_t mark);
int32_t PalMapMarkLevel(int32_t mark);
// The ground pictures' record names by tile index; null outside 0..8.
const char* PalMapGroundName(int32_t tile);

// The minimap data, reached through GetIsoViewHolder. Destroyed with its last counted copy: the
// scroller first (which leaves the iso engine's listeners), then the flat map.
class CPalMapData {
public:
    CPalMapData(int32_t n);
    ~CPalMapData();
    CPalMapData(const CPalMapData&) = delete;
    CPalMapData& operator=(const CPalMapData&) = delete;

    CFlatMap* GetFlatMap() const { return m_flatMap.get(); }
    int32_t GetSize() const { return m_size; }
    // The flat map's icon index of a mark; -1 for a mark without a loaded icon.
    int32_t GetIcon(int32_t mark) const;

    // The pictures of folder + "PalMap.ff" into the flat map (LoadPalMapImages).
    bool LoadImages(const char* folder);
    // Starts the scroller, which follows the iso view from now on, and takes the view's centre.
    void FollowIsoView();

private:
    std::unique_ptr<CFlatMap> m_flatMap;
    std::unique_ptr<CIsoScroller> m_scroller;
    std::vector<int32_t> m_icons;
    int32_t m_size;
};

// Makes the minimap for an n x n map with the pictures of "PalMap.ff" in the images folder. False,
// with nothing made and the reason written to the presentation manager's log, when a minimap
// exists, n lies outside 48..144, the folder is null, or the pack or one of its 34 pictures is
// missing or is no 8-bit palette or 24-bit RGB PNG.
bool PalMapCreate(int32_t n, const char* folder);
// A counted copy of the minimap (empty when none exists).
refcount_ptr<CPalMapData> GetIsoViewHolder();
// Drops the process-wide handle; the minimap goes with the last copy.
void PalMapReset();

// Loads the 25 marks and the 9 ground pictures of the pack into the flat map; the marks' icon
// indices are appended to `icons`. False at the first failure.
bool LoadPalMapImages(CFlatMap& flatMap, const char* folder, std::vector<int32_t>& icons);

// Every cell back to tile 0, not hidden, without marks; the hidden tile and the special tiles set.
void PalMapClear();
// The tile of a cell's ground and terrain.
int32_t PalMapCellTile(const LGroundCategory& ground, const LTerrainCategory& terrain);
// The cell's tile from the scenario map; nothing when the map cannot tell (a cell outside it).
void PalMapSetCellGround(const CKyPoint& cell, const CNorvastMap* map, const INorvastObjectMap* objectMap);
void PalMapSetCellFog(const CKyPoint& cell, bool fogged);

// The mark a scenario object shows (kPalMapNoMark for none).
int32_t PalMapObjectMark(const INorScenarioObject* object, const INorvastObjectMap* objectMap);
// Places (show true) or removes the mark at the cell on the mark's level; a mark of another icon
// on that level is replaced.
void PalMapUpdateMark(int32_t mark, const CKyPoint& cell, bool show);

// `playerId` is the viewing player, or null (the editor, or no one to see for). Null objects do
// nothing.
void PalMapUpdateObject(const INorScenarioObject* object, const CNorvastID* playerId,
                        const INorvastObjectMap* objectMap, bool show);
// A stack inside a fortification leaves the minimap as it is; another player's invisible stack is
// never shown.
void PalMapUpdateStack(const CNorStack* stack, const CNorvastID* playerId, const INorvastObjectMap* objectMap,
                       bool show);
void PalMapUpdateStackAt(const CKyPoint& position, const CNorStack* stack, const CNorvastID* playerId,
                         const INorvastObjectMap* objectMap, bool show);
// Only landmarks whose type is a mountain are shown.
void PalMapUpdateLandmark(const CNorLandmark* landmark, const CNorvastID* playerId,
                          const INorvastObjectMap* objectMap, bool show);
// A looted ruin is never shown.
void PalMapUpdateRuin(const CNorRuin* ruin, const CNorvastID* playerId, const INorvastObjectMap* objectMap,
                      bool show);
void PalMapUpdateMountain(const CMountainPiece& element, bool show);

// The minimap widget takes mouse input only while the active switch is on (it is from the start);
// the inversed switch (off at the start) turns the drag round.
void SetPalMapActive(bool on);
bool IsPalMapActive();
void SetPalMapInversed(bool on);
bool IsPalMapInversed();
