/*
 * Builds the sample's sound data in memory from one table of unit rows and writes it out: a
 * container with identifiers, records and a name list, a store with a wave for each distinct sound
 * name, and the music tracks. The container and the store draw on the same rows and list names, so
 * a name added to a row gets its wave without further change. The container is written first, then
 * the store, then the music, and the first failure ends the work.
 */
#include "SampleData/SampleSounds.h"

#include "GlobalData/CNorvastID.h"
#include "KyPack/CKyDb.h"
#include "KyPack/CNamedRecordDb.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// The layout in SampleSoundWriteContainer fills this exactly: its last name field starts at 158
// and is 34 bytes wide.
constexpr uint32_t kSampleSoundRecordSize = 192;

// One unit type's record: five names (slot 1 may name the list) and four values.
struct SampleSoundRow {
    const char* unit;
    const char* names[5];
    int32_t values[4];
};

// Made on the first call and kept for the whole run, so the container writer may hold pointers to
// the rows. An empty name leaves its field in the record all zero.
const std::vector<SampleSoundRow>& SampleSoundRows() {
    static const std::vector<SampleSoundRow> rows = {
        {"G000UU0001", {"SWORDHIT.lst", "DWRFRUN", "DWRFHIT", "", "DWRFDIE"}, {1, 2, 3, 4}},
        {"G000UU0010", {"HUMNHIT", "HUMNRUN", "", "HUMNCAST", "HUMNDIE"}, {2, 1, 1, 0}},
        {"G000UU0020", {"SWORDHIT.LST", "HUMNRUN", "HUMNHIT", "", ""}, {1, 1, 5, 1}},
        {"G000UU0030", {"UNDEHIT", "UNDERUN", "", "", "UNDEDIE"}, {3, 3, 1, 2}},
    };
    return rows;
}

const char* const kSampleSoundList = "SWORDHIT.lst";
const std::vector<std::string> kSampleSoundListNames = {"SWORD1", "SWORD2", "SWORD3"};

// Lowest byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
void SampleSoundPut32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// Answers false so that a caller can set the error and return in one statement.
bool SampleSoundFail(std::string& error, const std::string& text) {
    error = text;
    return false;
}

// A 16-bit stereo wave of constant level.
std::vector<uint8_t> SampleSoundWave(int frames, int16_t level) {
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
    // A frame is two channels of two bytes. 2205 frames give 8820 data bytes; the 36 added below
    // are the header bytes that follow the RIFF size field, making 8856.
    const uint32_t data = uint32_t(frames) * 4;
    SampleSoundPut32(b, 36 + data);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    SampleSoundPut32(b, 16);
    SampleSoundPut32(b, 1 | 2u << 16); // PCM, two channels
    SampleSoundPut32(b, 44100);
    SampleSoundPut32(b, 44100 * 4);
    // Two 16-bit fields in one write: 4 bytes a frame in the low half, 16 bits a sample in the
    // high half.
    SampleSoundPut32(b, 4 | 16u << 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    SampleSoundPut32(b, data);
    for (int i = 0; i < frames * 2; ++i) {
        b.push_back(uint8_t(uint16_t(level)));
        // The cast to unsigned comes before the shift, so a negative level would split into its
        // two bytes as well. Level 3000, 0x0BB8, is stored as B8 0B.
        b.push_back(uint8_t(uint16_t(level) >> 8));
    }
    return b;
}

// Every name of the records that is a sound, then the list's names.
std::vector<std::string> SampleSoundNames() {
    // Starting from the list's names gives them the first places in the store. A name with a dot
    // is a list and gets no wave, and a repeated name is taken once, which leaves 13 names for the
    // present rows.
    std::vector<std::string> names = kSampleSoundListNames;
    for (const SampleSoundRow& row : SampleSoundRows())
        for (const char* n : row.names)
            if (*n && std::strchr(n, '.') == nullptr &&
                std::find(names.begin(), names.end(), n) == names.end())
                names.push_back(n);
    return names;
}

bool SampleSoundWriteContainer(const std::string& path, const std::string& variant, std::string& error) {
    std::vector<const SampleSoundRow*> rows;
    for (const SampleSoundRow& row : SampleSoundRows())
        rows.push_back(&row);
    // The identifiers ascend by their 32-bit values, and record i belongs to identifier i.
    std::sort(rows.begin(), rows.end(), [](const SampleSoundRow* a, const SampleSoundRow* b) {
        return CNorvastID(a->unit).GetRaw() < CNorvastID(b->unit).GetRaw();
    });
    std::vector<uint8_t> ids, records;
    SampleSoundPut32(ids, uint32_t(rows.size()));
    size_t recordCount = rows.size();
    // With four rows this variant writes four identifiers but only three records, and the count
    // says three.
    if (variant == "BattleFewRecords") --recordCount;
    // With four rows this variant writes four records under a count of five.
    SampleSoundPut32(records, uint32_t(variant == "BattleCountBeyond" ? recordCount + 1 : recordCount));
    for (size_t i = 0; i < rows.size(); ++i) {
        const uint32_t raw = CNorvastID(rows[i]->unit).GetRaw();
        SampleSoundPut32(ids, raw);
        // The identifier has been added by now, so only the record is left out.
        if (i >= recordCount) continue;
        std::vector<uint8_t> r(kSampleSoundRecordSize, 0);
        // The fields adjoin without gaps: the identifier in bytes 0 to 3, the first name from 4 to
        // 39, two values from 40 to 47, the second name from 48 to 83, two values from 84 to 91,
        // then three names up to 191. Changing one width means moving everything behind it.
        const uint32_t nameAt[5] = {4, 48, 92, 125, 158}, width[5] = {36, 36, 33, 33, 34};
        const uint32_t valueAt[4] = {40, 44, 84, 88};
        for (int b = 0; b < 4; ++b)
            r[b] = uint8_t(raw >> (8 * b));
        // At most width - 1 bytes are copied into the zeroed record, so each name keeps a closing
        // zero.
        for (int s = 0; s < 5; ++s)
            std::memcpy(&r[nameAt[s]], rows[i]->names[s],
                        std::min<size_t>(std::strlen(rows[i]->names[s]), width[s] - 1));
        for (int v = 0; v < 4; ++v)
            for (int b = 0; b < 4; ++b)
                r[valueAt[v] + b] = uint8_t(uint32_t(rows[i]->values[v]) >> (8 * b));
        records.insert(records.end(), r.begin(), r.end());
    }
    // The list record holds its own name without the extension, the number of names, then the
    // names, each text closed by a zero.
    std::vector<uint8_t> list = {'S', 'W', 'O', 'R', 'D', 'H', 'I', 'T', 0};
    SampleSoundPut32(list, uint32_t(kSampleSoundListNames.size()));
    for (const std::string& n : kSampleSoundListNames) {
        list.insert(list.end(), n.begin(), n.end());
        list.push_back(0);
    }
    if (!CNamedRecordDb::Create(path.c_str())) return SampleSoundFail(error, "cannot create " + path);
    std::unique_ptr<CNamedRecordDb> db(CNamedRecordDb::Open(path.c_str()));
    if (!db || !db->AddRecord("LstIds.dat", ids.data(), uint32_t(ids.size())) ||
        !db->AddRecord("SndInfo.dat", records.data(), uint32_t(records.size())) ||
        !db->AddRecord(kSampleSoundList, list.data(), uint32_t(list.size())))
        return SampleSoundFail(error, "cannot write " + path);
    return true;
}

bool SampleSoundWriteStore(const std::string& path, const std::vector<std::string>& names,
                           std::string& error) {
    CKyDb db;
    if (!CKyDb::Create(path.c_str()) || !db.Open(path.c_str()))
        return SampleSoundFail(error, "cannot create " + path);
    // Record 1 is the index; it is written last, once the sounds have their keys.
    const uint8_t placeholder = 0;
    // The index is rewritten under key 1 at the end, so the placeholder must be the first record
    // added and must get that key.
    if (db.Add(&placeholder, 1) != 1) return SampleSoundFail(error, "cannot write " + path);
    std::vector<uint8_t> index = {'W', 'D', 'B', 0, 2, 0, 0, 0};
    for (size_t i = 0; i < names.size(); ++i) {
        // A twentieth of a second at 44100 frames a second. The level runs from 3000 to 6600 and
        // repeats after ten names: name 12 gets 3800 again, like name 2.
        const std::vector<uint8_t> wave = SampleSoundWave(2205, int16_t(3000 + 400 * int(i % 10)));
        const uint32_t key = db.Add(wave.data(), uint32_t(wave.size()));
        if (key == 0) return SampleSoundFail(error, "cannot write " + names[i] + " into " + path);
        SampleSoundPut32(index, key);
        // An index entry is the 4-byte key and this 20-byte field, padded with zeros; a name of 20
        // or more bytes would fill it without a closing zero.
        uint8_t field[20] = {};
        std::memcpy(field, names[i].data(), std::min<size_t>(names[i].size(), sizeof field));
        index.insert(index.end(), field, field + sizeof field);
    }
    if (!db.Rewrite(1, index.data(), uint32_t(index.size())))
        return SampleSoundFail(error, "cannot write the index of " + path);
    return true;
}

// The music tracks the table names, each half a second of its own level.
bool SampleSoundWriteMusic(const std::string& folder, std::string& error) {
    const char* const tracks[] = {"MAPTRK1", "MAPTRK2", "AMBWIND", "AMBSEA"};
    // The four tracks get the levels 2000, 3000, 4000 and 5000.
    int16_t level = 2000;
    for (const char* t : tracks) {
        const std::string path = folder + "/" + t + ".WAV";
        const std::vector<uint8_t> wave = SampleSoundWave(22050, level);
        level = int16_t(level + 1000);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(wave.data()), std::streamsize(wave.size()));
        out.close();
        if (!out) return SampleSoundFail(error, "cannot write " + path);
    }
    return true;
}

} // namespace

// The units come in the order of the table's rows; the container sorts its own pointers and leaves
// this order alone.
const std::vector<std::string>& SampleBattleSoundUnits() {
    static const std::vector<std::string> units = [] {
        std::vector<std::string> u;
        for (const SampleSoundRow& row : SampleSoundRows())
            u.push_back(row.unit);
        return u;
    }();
    return units;
}

const std::vector<std::string>& SampleSoundVariants() {
    static const std::vector<std::string> variants = {"BattleCountBeyond", "BattleFewRecords"};
    return variants;
}

bool WriteSampleSounds(const std::string& gameDir, const std::string& variant, std::string& error) {
    // An unknown variant is refused before any folder or file is touched.
    if (!variant.empty() && std::find(SampleSoundVariants().begin(), SampleSoundVariants().end(), variant) ==
                                SampleSoundVariants().end())
        return SampleSoundFail(error, "unknown sound variant \"" + variant + "\"");
    // Folder errors are not looked at here; the writers below fail when a folder is missing.
    std::error_code ec;
    std::filesystem::create_directories(gameDir + "/Sounds", ec);
    std::filesystem::create_directories(gameDir + "/Music", ec);
    return SampleSoundWriteContainer(gameDir + "/Sounds/battle.wdt", variant, error) &&
           SampleSoundWriteStore(gameDir + "/Sounds/battle.wdb", SampleSoundNames(), error) &&
           SampleSoundWriteMusic(gameDir + "/Music", error);
}
