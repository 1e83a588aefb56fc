#pragma once
// The sample images folder: the 21 packs the image library opens, each picture drawn in code as 8-bit
// palette indices with index 0 transparent around it, showing its name in the 5 x 7 letters and an
// arrow pointing right (so a mirror shows). The image packs hold a still, an image of several
// pieces and, in IsoAnim.ff and IsoUnit.ff, a 3-frame animation (BatItems.ff adds the move
// animations of the three item-use families); the record packs hold PNG records:
// ground tiles, borders, faces and building icons. Broken variants change one pack each, so that
// the image library fails on exactly that pack. The minimap's pack (SamplePalMap.h) lies beside them.
#include <cstdint>
#include <string>
#include <vector>

// One picture as it is drawn: width x height palette indices, rows back to back.
struct SamplePicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
};

// What a broken variant is called and the file of the pack it breaks.
struct SampleImgsVariant {
    const char* name;
    const char* pack;
};

// The palette of every sample picture: 256 entries of red, green, blue and an unused byte. Index 0
// (255, 0, 255) is transparent (the colour key 0xFF00FF), 1 white, 2 black, 3 the border marker
// (128, 255, 255), whose 0xBBGGRR value is 0xFFFF80; the twelve body colours follow, then the sand and
// foam of the shores.
const uint8_t* SampleImgsPalette();
// The picture of a name at a size (at least 18 high and wide enough for the name; smaller sizes
// grow): its body colour comes from the name.
SamplePicture DrawSamplePicture(const std::string& name, int32_t width, int32_t height);
// The map object pictures a pack holds besides its own, by the pack's stem ("ISOCMON", "ISOSTILL",
// "ISOANIM", "ISOUNIT", "ICONS", "ISOTERRN"), in the order written: in "ISOANIM" each is a two-frame
// animation of the frames name + "F0" and name + "F1".
std::vector<std::string> SampleMapPictureNames(const std::string& stem);
// The broken variants: "FacesMissing", "NoIndex", "GroundShortName", "GroundTile100", "Border64x33".
const std::vector<SampleImgsVariant>& SampleImgsVariants();

// Writes the packs into `imgsDir` (made when missing), with the common pack holding the rod,
// shields and flag of each race identifier; `variant` (empty for the valid set) breaks one pack.
// False with the reason in `error` when a pack cannot be written or the variant is unknown.
bool WriteSampleImgs(const std::string& imgsDir, const std::vector<std::string>& raceIds,
                     const std::string& variant, std::string& error);
