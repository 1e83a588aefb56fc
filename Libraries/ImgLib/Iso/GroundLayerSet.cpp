/*
 * Builds the ground engine's layers from the ground pictures and maps a cell's ground and terrain
 * to one of them. CreateGroundLayerSet adds the layers, then fills them with borders and tiles,
 * and publishes the set in the holder as its last step. GroundLayerFor reads that holder, so it
 * answers -1 until a creation has succeeded and again after DestroyGroundLayerSet.
 */
#include "ImgLib/Iso/GroundLayerSet.h"

#include "ImgLib/Images/TerrainImg/TerrainImages.h"
#include "IsoEngine/IsoEngine.h"

#include <memory>

namespace {

std::unique_ptr<CGroundLayerSet>& GroundLayerSetHolder() {
    static std::unique_ptr<CGroundLayerSet> set;
    return set;
}

// Every picture of border set `set` under its code; codes 0 and 16 have none.
void AddGroundBorders(const GroundImageSet& images, int32_t layer, int32_t set) {
    for (int32_t code = 1; code < kBorderCodeCount; ++code) {
        if (code == 16) continue;
        for (int32_t j = 0; j < images.BorderCount(set, code); ++j)
            IsoEngineAddGroundBorder(layer, code, images.GetBorder(set, code, j));
    }
}

void AddGroundTiles(const GroundImageSet& images, int32_t layer, int32_t set) {
    for (int32_t i = 0; i < images.TileCount(set); ++i)
        if (IIsoGround2* tile = images.GetTile(set, i)) IsoEngineAddGroundTile(layer, tile);
}

// A constant read from a cell that names a row of its table.
template <class L>
bool GroundNamesRow(const L& constant) {
    // The text is read only once the constant is resolved; an empty text counts as no row.
    return constant.IsResolved() && *constant.GetText() != '\0';
}

} // namespace

bool CreateGroundLayerSet(const GroundImageSet& images) {
    using Slot = CGroundLayerSet::Slot;
    // The old set goes first, so a failure below leaves the holder empty instead of keeping stale
    // layer numbers.
    GroundLayerSetHolder().reset();
    auto set = std::make_unique<CGroundLayerSet>();
    // Made in this order; the ground engine overlays higher layer numbers on lower ones.
    const struct {
        Slot slot;
        bool water;
    } order[] = {{Slot::Default, false}, {Slot::Water, true},   {Slot::LandNE, false}, {Slot::LandHE, false},
                 {Slot::LandUN, false},  {Slot::LandHU, false}, {Slot::LandDW, false}};
    for (const auto& made : order) {
        set->layers[made.slot] = IsoEngineAddGroundLayer(made.water);
        // A negative number is the engine's refusal; the local set is dropped and the holder stays
        // empty.
        if (set->layers[made.slot] < 0) return false;
    }
    IsoEngineSetDefaultGroundLayer(set->layers[Slot::Default]);
    // The lands' picture sets are numbered 1 to 5 in the slots' order.
    const Slot lands[] = {Slot::LandNE, Slot::LandHU, Slot::LandHE, Slot::LandDW, Slot::LandUN};
    // The index follows the picture sets, not the order of creation: LandHU is made sixth but is
    // lands[1], so it takes its tiles from set 2. The borders come from set 1 for all five lands.
    for (int32_t i = 0; i < 5; ++i)
        AddGroundBorders(images, set->layers[lands[i]], 1);
    AddGroundBorders(images, set->layers[Slot::Water], 0);
    AddGroundTiles(images, set->layers[Slot::Default], 6);
    for (int32_t i = 0; i < 5; ++i)
        AddGroundTiles(images, set->layers[lands[i]], i + 1);
    GroundLayerSetHolder() = std::move(set);
    return true;
}

void DestroyGroundLayerSet() {
    GroundLayerSetHolder().reset();
}

const CGroundLayerSet* GetGroundLayerSet() {
    return GroundLayerSetHolder().get();
}

int32_t GroundLayerFor(const LGroundCategory& ground, const LTerrainCategory& terrain) {
    using Slot = CGroundLayerSet::Slot;
    const CGroundLayerSet* set = GetGroundLayerSet();
    if (!set) return -1;
    if (!GroundNamesRow(ground)) return (*set)[Slot::Default];
    if (ground == LGroundCategory::L_WATER) return (*set)[Slot::Water];
    // Water and mountain are settled before the terrain is looked at, so an unresolved terrain
    // does not send them to the default layer.
    if (ground == LGroundCategory::L_MOUNTAIN) return (*set)[Slot::LandNE];
    if (!GroundNamesRow(terrain)) return (*set)[Slot::Default];
    if (terrain == LTerrainCategory::L_HU) return (*set)[Slot::LandHU];
    if (terrain == LTerrainCategory::L_HE) return (*set)[Slot::LandHE];
    if (terrain == LTerrainCategory::L_DW) return (*set)[Slot::LandDW];
    if (terrain == LTerrainCategory::L_UN) return (*set)[Slot::LandUN];
    return (*set)[Slot::LandNE];
}
