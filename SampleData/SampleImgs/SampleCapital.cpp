/*
 * Derives the capital screen's description, pictures and sounds from the buildings table.
 * CapitalSampleRaces groups the rows by race, and CapitalSampleLayers turns a race into placed
 * layers; the text, the picture pack and the sound store all take their names from those layers,
 * which keeps them in agreement. A variant spoils the description text alone: pictures and sounds
 * are made from the table as it stands. WriteSampleCapital runs the whole, with the description
 * first, then the pictures, then the sounds.
 */
#include "SampleData/SampleImgs/SampleCapital.h"

#include "SampleData/SampleImgs/SampleWave.h"

#include "FFImgFactory/CFFPackWriter.h"
#include "KyPack/CKyDb.h"
#include "SampleData/SampleImgs/SampleImgs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace {

// Three columns of a table row, kept as text. `required` is empty or "G000000000" when the
// building replaces no other.
struct CapitalSampleBuilding {
    std::string id;
    std::string required;
    std::string picture;
};

struct CapitalSampleRace {
    const char* code; // the start of its buildings' picture names
    const char* word;
    std::vector<CapitalSampleBuilding> buildings;
};

// One line of the description's layers.
struct CapitalSampleLayer {
    int layer;
    // The building shown, or "G000000000" for the base and the flag, which belong to none.
    std::string id;
    std::string name;
    int x, y, w, h;
    std::string label;
    int delay, random;
    bool sound;
    bool animated;
    // When false, the line gets -1 for all four numbers of the rectangle.
    bool area;
};

constexpr int kCapitalBaseX = 100;
constexpr int kCapitalBaseY = 50;
constexpr int kCapitalBaseWidth = 600;
constexpr int kCapitalBaseHeight = 400;
constexpr int kCapitalBuildingWidth = 120;
constexpr int kCapitalBuildingHeight = 80;

bool CapitalSampleFail(std::string& error, const std::string& text) {
    error = text;
    return false;
}

std::vector<std::string> CapitalSampleSplit(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ','))
        out.push_back(field);
    // getline gives no field after a last comma, so the empty one is added here: "A,B," has three
    // fields, not two. Without it a row with an empty last column would count as short.
    if (!line.empty() && line.back() == ',') out.emplace_back();
    return out;
}

// The races in the order the file holds their sections (not the order they are read in), each with
// its buildings in the table's order.
bool CapitalSampleRaces(const std::string& path, std::vector<CapitalSampleRace>& races, std::string& error) {
    races = {{"HU", "HUMAN", {}}, {"DW", "DWARF", {}}, {"HE", "HERETIC", {}}, {"UN", "UNDEAD", {}}};
    std::ifstream in(path);
    if (!in) return CapitalSampleFail(error, "cannot read " + path);
    std::string line;
    int idField = -1, requiredField = -1, pictureField = -1;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> fields = CapitalSampleSplit(line);
        // The first line that is neither blank nor a comment is the header. It fixes the column
        // positions, so the table may order its columns freely.
        if (idField < 0) {
            for (size_t i = 0; i < fields.size(); ++i) {
                // A header cell may carry more after a colon; the part before it is the column's
                // name.
                const std::string name = fields[i].substr(0, fields[i].find(':'));
                if (name == "BUILD_ID") idField = int(i);
                if (name == "REQUIRED") requiredField = int(i);
                if (name == "PIC_1") pictureField = int(i);
            }
            if (idField < 0 || requiredField < 0 || pictureField < 0)
                return CapitalSampleFail(error, path + " lacks BUILD_ID, REQUIRED or PIC_1");
            continue;
        }
        // A row has to reach the rightmost of the three columns; cells beyond that are not needed.
        const size_t need = size_t(std::max({idField, requiredField, pictureField}));
        if (fields.size() <= need) return CapitalSampleFail(error, path + ": a short row");
        CapitalSampleBuilding b{fields[idField], fields[requiredField], fields[pictureField]};
        // The race is told by the start of the picture name, with letter case counting: a name
        // starting with "DW" goes to DWARF. A row that fits no race fails the whole read.
        auto race = std::find_if(races.begin(), races.end(),
                                 [&](const CapitalSampleRace& r) { return b.picture.rfind(r.code, 0) == 0; });
        if (race == races.end()) return CapitalSampleFail(error, path + ": no race for " + b.picture);
        race->buildings.push_back(b);
    }
    return true;
}

std::string CapitalSampleName(const CapitalSampleRace& race, const std::string& rest) {
    return std::string("CA") + race.code + rest;
}

// Order matters here: a building finds the one it replaces among the layers already made, so that
// one must stand earlier in the table. If it does not, the building gets a cell of its own.
std::vector<CapitalSampleLayer> CapitalSampleLayers(const CapitalSampleRace& race) {
    std::vector<CapitalSampleLayer> layers;
    layers.push_back({0, "G000000000", CapitalSampleName(race, "BASE"), kCapitalBaseX, kCapitalBaseY,
                      kCapitalBaseWidth, kCapitalBaseHeight, "Base", 0, 0, false, false, false});
    layers.push_back(
        {1, "G000000000", CapitalSampleName(race, "FLAG"), 500, 20, 80, 32, "Flag", 1, 2, true, true, false});
    int cell = 0;
    for (size_t i = 0; i < race.buildings.size(); ++i) {
        const CapitalSampleBuilding& b = race.buildings[i];
        char number[8];
        std::snprintf(number, sizeof number, "%02d", int(i + 1));
        // A building that replaces another takes that one's layer and place.
        const bool replaces = !b.required.empty() && b.required != "G000000000";
        // "G000000000" has to be ruled out first, since the base and flag layers carry that id: a
        // building that replaces nothing would otherwise match the base and land on layer 0. The
        // first match is the replaced building's own layer, as its smoke is added after it.
        const auto replaced = std::find_if(layers.begin(), layers.end(), [&](const CapitalSampleLayer& l) {
            return replaces && l.id == b.required;
        });
        CapitalSampleLayer layer{0,
                                 b.id,
                                 CapitalSampleName(race, number),
                                 0,
                                 0,
                                 kCapitalBuildingWidth,
                                 kCapitalBuildingHeight,
                                 b.picture,
                                 0,
                                 0,
                                 false,
                                 false,
                                 true};
        // The place is copied before the push_back below, which may move the vector's storage and
        // leave `replaced` dangling. In a chain of replacements each building inherits the same
        // place from the one before.
        if (replaced != layers.end()) {
            layer.layer = replaced->layer;
            layer.x = replaced->x;
            layer.y = replaced->y;
        } else {
            // New places fill a grid of four columns, 140 by 100 pixels a cell, which leaves 20
            // pixels between buildings. Cell 5 gets layer 15 at x = 30 + 1 * 140 = 170 and y = 90
            // + 1 * 100 = 190. A replacement uses up no cell.
            layer.layer = 10 + cell;
            layer.x = 30 + (cell % 4) * 140;
            layer.y = 90 + (cell / 4) * 100;
            ++cell;
        }
        layers.push_back(layer);
        if (i == 0) {
            CapitalSampleLayer anim = layer;
            // The race's first building also gets an animation with the same id. It starts 20
            // pixels higher and is 24 high, so it overlaps the building's top 4 rows. Layer 40
            // stays above the building layers as long as a race fills no more than 30 cells, the
            // last of them being layer 39.
            anim.layer = 40;
            anim.name = CapitalSampleName(race, std::string(number) + "A");
            anim.y = layer.y - 20;
            anim.h = 24;
            anim.label = "Smoke";
            anim.delay = 2;
            anim.random = 1;
            anim.sound = true;
            anim.animated = true;
            layers.push_back(anim);
        }
    }
    return layers;
}

std::string CapitalSampleLayerLine(const CapitalSampleLayer& l) {
    char line[512];
    // The far corner is inclusive: a building at 30,90 of 120 by 80 pixels ends at 149,169.
    const int x2 = l.area ? l.x + l.w - 1 : -1, y2 = l.area ? l.y + l.h - 1 : -1;
    std::snprintf(line, sizeof line, "LAYER_%d=%s,%s,%d,%d,%d,%s,%d,%d,%d,%d,%d,%d,%d", l.layer, l.id.c_str(),
                  l.name.c_str(), l.animated ? 1 : 0, l.x, l.y, l.label.c_str(), l.delay, l.random,
                  l.sound ? 1 : 0, l.area ? l.x : -1, l.area ? l.y : -1, x2, y2);
    return line;
}

const std::vector<std::string> kCapitalSampleVariants = {
    "LongPictureName", "UnknownBuilding", "MissingSection", "BadFlag",         "BadCount",
    "BadIdentifier",   "LongLine",        "BuildingTwice",  "BuildingMissing",
};

} // namespace

const std::vector<std::string>& SampleCapitalVariants() {
    return kCapitalSampleVariants;
}

// The order of this list is the order of the sounds in the store. A table that cannot be read
// gives an empty list, and the reason is dropped. A race with buildings adds two names, its flag
// and its first building's smoke.
std::vector<std::string> SampleCapitalSoundNames(const std::string& buildCsvPath) {
    std::vector<CapitalSampleRace> races;
    std::string error;
    std::vector<std::string> names;
    if (!CapitalSampleRaces(buildCsvPath, races, error)) return names;
    for (const CapitalSampleRace& race : races)
        for (const CapitalSampleLayer& l : CapitalSampleLayers(race))
            if (l.sound) names.push_back(l.name);
    return names;
}

// An empty variant gives the unspoiled text. `text` is assigned at the very end, so a failure
// leaves it as it was.
bool SampleCapitalText(const std::string& buildCsvPath, const std::string& variant, std::string& text,
                       std::string& error) {
    if (!variant.empty() && std::find(kCapitalSampleVariants.begin(), kCapitalSampleVariants.end(),
                                      variant) == kCapitalSampleVariants.end())
        return CapitalSampleFail(error, "no capital variant \"" + variant + "\"");
    std::vector<CapitalSampleRace> races;
    if (!CapitalSampleRaces(buildCsvPath, races, error)) return false;
    // The last DWARF building is listed under HUMAN as well, so one id stands in two sections.
    // This happens before the layers are worked out, so it gets a layer there too.
    if (variant == "BuildingTwice") races[0].buildings.push_back(races[1].buildings.back());
    // The last HUMAN building loses both its LAYERINFO line and its layer, and the counts shrink
    // with it; the section stays consistent in itself.
    if (variant == "BuildingMissing") races[0].buildings.pop_back();
    std::ostringstream out;
    out << "; The layers of the capital picture, one section per race.\n";
    for (size_t r = 0; r < races.size(); ++r) {
        const CapitalSampleRace& race = races[r];
        if (variant == "MissingSection" && std::string(race.word) == "UNDEAD") continue;
        out << "[" << race.word << "]\n";
        // One more than the buildings, for the LAYERINFO_0 entry of "G000000000" that comes before
        // them; building i is therefore entry i + 1.
        out << "LayerInfoCount=" << race.buildings.size() + 1 << "\n";
        out << "LAYERINFO_0=0,G000000000\n";
        for (size_t i = 0; i < race.buildings.size(); ++i) {
            const CapitalSampleBuilding& b = race.buildings[i];
            const bool replaces = !b.required.empty() && b.required != "G000000000";
            std::string id = b.id;
            // Spoils the LAYERINFO entry alone; the LAYER line of the same building keeps its true
            // id.
            if (r == 0 && i == 0 && variant == "BadIdentifier") id = "BUILDING1";
            const char* flag = r == 0 && i == 0 && variant == "BadFlag" ? "2" : "1";
            out << "LAYERINFO_" << i + 1 << "=" << flag << "," << id;
            if (replaces) out << "," << b.required;
            out << "\n";
        }
        const std::vector<CapitalSampleLayer> layers = CapitalSampleLayers(race);
        // For UnknownBuilding the count includes the extra LAYER_60 line written after the others,
        // so the unlisted id is the sole thing wrong.
        if (r == 0 && variant == "BadCount")
            out << "LayerCount=many\n";
        else
            out << "LayerCount=" << layers.size() + (r == 0 && variant == "UnknownBuilding" ? 1 : 0) << "\n";
        for (const CapitalSampleLayer& l : layers) {
            CapitalSampleLayer line = l;
            // Layer 1 is the flag. Its 8-character name "CAHUFLAG" becomes one of 15 characters in
            // the text, while the pack keeps the short one.
            if (r == 0 && variant == "LongPictureName" && l.layer == 1) line.name = "CAHUFLAGWAVING1";
            out << CapitalSampleLayerLine(line) << "\n";
            // A comment line of 500 characters, 2 plus 498 dashes, so its length is what differs
            // and not the data.
            if (r == 0 && variant == "LongLine" && l.layer == 1) out << "; " << std::string(498, '-') << "\n";
        }
        if (r == 0 && variant == "UnknownBuilding")
            out << "LAYER_60=G000BB7777,CAHUGHOST,0,10,10,Ghost,0,0,0,10,10,20,20\n";
    }
    text = out.str();
    return true;
}

namespace {

// A short square tone of 441 Hz, a 16-bit stereo PCM wave image.
std::vector<uint8_t> CapitalSampleTone(int frames, int16_t level) {
    // The sign turns after 50 frames, so a full wave takes 100, which at 44100 frames a second is
    // 441 Hz.
    return SampleStereoWave(frames, [level](int i) { return (i / 50) % 2 ? level : int16_t(-level); });
}

bool CapitalSampleWriteSounds(const std::string& path, const std::vector<std::string>& names,
                              std::string& error) {
    CKyDb db;
    if (!CKyDb::Create(path.c_str()) || !db.Open(path.c_str()))
        return CapitalSampleFail(error, "cannot create " + path);
    // Record 1 is the index; it is written last, once the sounds have their keys.
    const uint8_t placeholder = 0;
    // The index is rewritten under key 1 at the end, so the placeholder must be the first record.
    if (db.Add(&placeholder, 1) != 1) return CapitalSampleFail(error, "cannot write " + path);
    std::vector<uint8_t> index = {'W', 'D', 'B', 0, 2, 0, 0, 0};
    for (size_t i = 0; i < names.size(); ++i) {
        // Levels go from 4000 to 7500 in steps of 500 and then start again: the fourth sound has
        // 5500, the ninth 4000.
        const std::vector<uint8_t> wave = CapitalSampleTone(4410, int16_t(4000 + 500 * int(i % 8)));
        const uint32_t key = db.Add(wave.data(), uint32_t(wave.size()));
        if (key == 0) return CapitalSampleFail(error, "cannot write " + names[i] + " into " + path);
        for (int s = 0; s < 4; ++s)
            index.push_back(uint8_t(key >> (8 * s)));
        uint8_t field[20] = {};
        // Twenty bytes at most are copied and the rest stay zero, which keeps the index entries at
        // 24 bytes with their keys.
        std::memcpy(field, names[i].data(), std::min<size_t>(names[i].size(), sizeof field));
        index.insert(index.end(), field, field + sizeof field);
    }
    if (!db.Rewrite(1, index.data(), uint32_t(index.size())))
        return CapitalSampleFail(error, "cannot write the index of " + path);
    return true;
}

bool CapitalSampleAdd(CFFPackWriter& writer, const std::string& name, int w, int h) {
    const SamplePicture p = DrawSamplePicture(name, w, h);
    return writer.AddImage(name, p.width, p.height, p.pixels.data(), p.width);
}

bool CapitalSampleWritePictures(const std::string& path, const std::vector<CapitalSampleRace>& races,
                                std::string& error) {
    CFFPackWriter writer;
    writer.SetImageFormat(SampleImgsPalette(), 0, ffpack::kBlendOpaque);
    bool ok = true;
    // After the first failure `ok` keeps further pictures from being added, and the loops run out
    // without effect.
    for (const CapitalSampleRace& race : races)
        for (const CapitalSampleLayer& l : CapitalSampleLayers(race)) {
            if (!l.animated) {
                ok = ok && CapitalSampleAdd(writer, l.name, l.w, l.h);
                continue;
            }
            // An animation is built from pictures already in the pack, so its three frames go in
            // first: "CAHUFLAGF0" to "CAHUFLAGF2", then "CAHUFLAG" over them. The layer's line
            // names the animation, not a frame.
            std::vector<std::string> frames;
            for (int f = 0; f < 3 && ok; ++f) {
                frames.push_back(l.name + "F" + std::to_string(f));
                ok = CapitalSampleAdd(writer, frames.back(), l.w, l.h);
            }
            ok = ok && writer.AddAnimation(l.name, frames);
        }
    if (!ok)
        return CapitalSampleFail(error, "cannot lay out the pictures of " + path + ": " + writer.GetError());
    if (!writer.Write(path.c_str())) return CapitalSampleFail(error, path + ": " + writer.GetError());
    return true;
}

} // namespace

bool WriteSampleCapital(const std::string& buildCsvPath, const std::string& imgsDir,
                        const std::string& soundsDir, const std::string& variant, std::string& error) {
    std::string text;
    std::vector<CapitalSampleRace> races;
    // Both reads come before anything is written, so an unknown variant or a bad table leaves the
    // folders untouched. The races are read afresh here because the text may have been made from
    // changed ones.
    if (!SampleCapitalText(buildCsvPath, variant, text, error) ||
        !CapitalSampleRaces(buildCsvPath, races, error))
        return false;
    std::error_code ec;
    std::filesystem::create_directories(imgsDir, ec);
    std::filesystem::create_directories(soundsDir, ec);
    const std::string dat = imgsDir + "/Capital.dat";
    std::ofstream out(dat, std::ios::binary);
    out << text;
    // Closing flushes the buffer, so the check after it also catches a write that fails this late.
    out.close();
    if (!out) return CapitalSampleFail(error, "cannot write " + dat);
    return CapitalSampleWritePictures(imgsDir + "/Capital.ff", races, error) &&
           CapitalSampleWriteSounds(soundsDir + "/Capital.wdb", SampleCapitalSoundNames(buildCsvPath), error);
}
