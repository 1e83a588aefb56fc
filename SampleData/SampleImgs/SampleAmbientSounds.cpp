#include "SampleData/SampleImgs/SampleAmbientSounds.h"

#include "KyPack/CKyDb.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// A tenth of a second at 44100 frames a second; the regions loop their sounds.
constexpr int kAmbientSampleFrames = 4410;

std::vector<uint8_t> AmbientSampleWave(int16_t level) {
    std::vector<uint8_t> b;
    auto le16 = [&](uint32_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    auto le32 = [&](uint32_t v) {
        le16(v & 0xFFFF);
        le16(v >> 16);
    };
    auto tag = [&](const char* text) {
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(text[i]));
    };
    const uint32_t data = uint32_t(kAmbientSampleFrames) * 4;
    b.reserve(44 + data);
    tag("RIFF");
    le32(36 + data);
    tag("WAVE");
    tag("fmt ");
    le32(16);
    le16(1);
    le16(2);
    le32(44100);
    le32(44100 * 4);
    le16(4);
    le16(16);
    tag("data");
    le32(data);
    for (int i = 0; i < kAmbientSampleFrames; ++i) {
        le16(uint16_t(level));
        le16(uint16_t(level));
    }
    return b;
}

} // namespace

const std::vector<SampleAmbientSound>& SampleAmbientSounds() {
    static const std::vector<SampleAmbientSound> sounds = [] {
        const char* names[] = {"CAPHU",    "CAPHE",   "CAPUN",    "CAPDW",    "CITY",     "WATRFALL",
                               "CEMETARY", "LAVA",    "TORCH",    "WHIRL",    "FLAMECTY", "GATECLSD",
                               "GATEOPEN", "MAGICTW", "TRAINCMP", "WINDMILL", "RUIN",     "GOLDMINE"};
        std::vector<SampleAmbientSound> list;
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
        for (int i = 0; i < 4; ++i)
            index.push_back(uint8_t(key >> (8 * i)));
        uint8_t field[20] = {};
        std::memcpy(field, s.name.data(), std::min<size_t>(s.name.size(), sizeof field));
        index.insert(index.end(), field, field + sizeof field);
    }
    if (!db.Rewrite(1, index.data(), uint32_t(index.size()))) {
        error = "cannot write the index of " + path;
        return false;
    }
    return true;
}
