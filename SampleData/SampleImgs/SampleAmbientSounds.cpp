/*
 * Writes a wave store in three steps: a placeholder for the index, one short wave per listed
 * sound, then the real index over the placeholder. The list of names and levels is built once, on
 * first use, and sets the order of the waves and of the index entries alike.
 */
#include "SampleData/SampleImgs/SampleAmbientSounds.h"

#include "SampleData/SampleImgs/SampleWave.h"

#include "KyPack/CKyDb.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// A tenth of a second at 44100 frames a second; the regions loop their sounds.
constexpr int kAmbientSampleFrames = 4410;

std::vector<uint8_t> AmbientSampleWave(int16_t level) {
    return SampleStereoWave(kAmbientSampleFrames, [level](int) { return level; });
}

} // namespace

const std::vector<SampleAmbientSound>& SampleAmbientSounds() {
    static const std::vector<SampleAmbientSound> sounds = [] {
        const char* names[] = {"CAPHU",    "CAPHE",   "CAPUN",    "CAPDW",    "CITY",     "WATRFALL",
                               "CEMETARY", "LAVA",    "TORCH",    "WHIRL",    "FLAMECTY", "GATECLSD",
                               "GATEOPEN", "MAGICTW", "TRAINCMP", "WINDMILL", "RUIN",     "GOLDMINE"};
        std::vector<SampleAmbientSound> list;
        // Levels rise in steps of 400, so the second sound has 3400 and the eighteenth 9800.
        int16_t level = 3000;
        for (const char* name : names) {
            list.push_back({name, level});
            level = int16_t(level + 400);
        }
        return list;
    }();
    return sounds;
}

bool WriteSampleAmbientSounds(const std::string& soundsDir, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(soundsDir, ec);
    const std::string path = soundsDir + "/AudioRgn.wdb";
    CKyDb db;
    if (!CKyDb::Create(path.c_str()) || !db.Open(path.c_str())) {
        error = "cannot create " + path;
        return false;
    }
    // Record 1 is the index; it is written last, once the sounds have their keys.
    const uint8_t placeholder = 0;
    // Rewrite(1, ...) below relies on the index having key 1, so this record has to go in before
    // any sound.
    if (db.Add(&placeholder, 1) != 1) {
        error = "cannot write " + path;
        return false;
    }
    std::vector<uint8_t> index = {'W', 'D', 'B', 0, 2, 0, 0, 0};
    for (const SampleAmbientSound& s : SampleAmbientSounds()) {
        const std::vector<uint8_t> wave = AmbientSampleWave(s.level);
        const uint32_t key = db.Add(wave.data(), uint32_t(wave.size()));
        if (key == 0) {
            error = "cannot write " + s.name + " into " + path;
            return false;
        }
        // The key is stored lowest byte first: 258 becomes 2, 1, 0, 0.
        for (int i = 0; i < 4; ++i)
            index.push_back(uint8_t(key >> (8 * i)));
        uint8_t field[20] = {};
        // A longer name is cut at 20 bytes, a shorter one keeps zeros behind it. With its key an
        // entry takes 24 bytes, so 18 sounds and the 8-byte head make 440.
        std::memcpy(field, s.name.data(), std::min<size_t>(s.name.size(), sizeof field));
        index.insert(index.end(), field, field + sizeof field);
    }
    if (!db.Rewrite(1, index.data(), uint32_t(index.size()))) {
        error = "cannot write the index of " + path;
        return false;
    }
    return true;
}
