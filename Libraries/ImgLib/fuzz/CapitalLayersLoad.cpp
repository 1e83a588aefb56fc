// Reads the input as a capital layer description for each of the four races into one store, as the
// start-up does, then walks what was read and checks it against the building types. Whatever the
// file holds (long lines, counts beyond their lines, missing or malformed tokens, names of any
// length), the reader must answer without reading or writing out of bounds.
#include "CityLib/CCityData.h"
#include "ImgLib/CapitalLayers.h"
#include "TestSupport/KyFuzzScratch.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const kytest::FuzzScratchFile file("CapitalLayersLoad", ".dat");
    if (!file.Write(data, size)) return 0;
    CCityData store;
    LoadCapitalData(store, file.Path().c_str());
    // Without global data the race constants are unresolved; each race's list is walked all the same.
    std::vector<CCityBuilding*> buildings;
    size_t names = 0;
    for (const LRaceCategory* race : {&LRaceCategory::L_HERETIC, &LRaceCategory::L_HUMAN,
                                      &LRaceCategory::L_DWARF, &LRaceCategory::L_UNDEAD}) {
        store.GetBuildings(*race, buildings);
        for (const CCityBuilding* building : buildings)
            for (const auto& layer : building->Layers())
                names += std::strlen(layer->GetName());
    }
    // The names are at most 15 characters each: nothing to act on, but the walk read every one.
    (void)names;
    return 0;
}
