#pragma once
// The minimap tests' pack: the sample "PalMap.ff" records, with single records changed or left
// out, written into a folder.
#include "SampleData/SampleImgs/SamplePalMap.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace palmaptest {

using Bytes = std::vector<uint8_t>;

// Record name ("RUIN.png") -> new bytes, or nullopt to leave the record out.
using PackChanges = std::map<std::string, std::optional<Bytes>>;

// Writes folder + "/PalMap.ff"; fails the test when it cannot.
void WritePalMapPack(const std::string& folder, const PackChanges& changes = {});
// The sample record's bytes.
Bytes SampleRecord(const std::string& name);
// The same 8-bit palette picture turned into an 8-bit grey one (no palette chunk), which the
// minimap refuses.
Bytes AsGrey(Bytes palettePng);
// The palette picture redrawn as a 24-bit RGB one of the same colours.
Bytes AsRgb(const Bytes& palettePng);

} // namespace palmaptest
