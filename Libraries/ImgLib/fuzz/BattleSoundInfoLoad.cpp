// Splits the input into the three members of a battle sound container ("LstIds.dat", "SndInfo.dat"
// and the list "A.lst": two little-endian 16-bit lengths, then the members' bytes in that order,
// the list taking the rest), writes the container and loads it as the start-up does, then asks every
// identifier the input names for its five names and four values, which reads the list when a name
// slot names it. Whatever the members hold (counts beyond their bytes, negative counts, fewer
// records than identifiers, names without their terminator, lists whose counts or names run past
// their record), the store must refuse or answer without reading out of bounds.
#include "ImgLib/CBattleSoundInfo.h"
#include "KyPack/CNamedRecordDb.h"
#include "TestSupport/KyFuzzScratch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

void BattleFuzzPut32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// The input that carries the members as given.
std::vector<uint8_t> BattleFuzzInput(const std::vector<uint8_t>& ids, const std::vector<uint8_t>& records,
                                     const std::vector<uint8_t>& list) {
    std::vector<uint8_t> in = {uint8_t(ids.size()), uint8_t(ids.size() >> 8), uint8_t(records.size()),
                               uint8_t(records.size() >> 8)};
    in.insert(in.end(), ids.begin(), ids.end());
    in.insert(in.end(), records.begin(), records.end());
    in.insert(in.end(), list.begin(), list.end());
    return in;
}

// Two unit types, the second naming the list in slot 1 and a name that fills its field in slot 5.
void BattleFuzzWriteSeeds(const char* folder) {
    std::vector<uint8_t> ids, records, list = {'A', 0};
    BattleFuzzPut32(ids, 2);
    BattleFuzzPut32(ids, 0x10);
    BattleFuzzPut32(ids, 0x20);
    BattleFuzzPut32(records, 2);
    for (uint32_t id : {0x10u, 0x20u}) {
        std::vector<uint8_t> r(CBattleSoundInfo::kRecordSize, 0);
        std::memcpy(&r[0], &id, 4);
        std::memcpy(&r[4], id == 0x20 ? "a.LST" : "HIT", id == 0x20 ? 5 : 3);
        std::memset(&r[158], 'Z', 34);
        records.insert(records.end(), r.begin(), r.end());
    }
    BattleFuzzPut32(list, 2);
    for (const char* n : {"ONE", "TWO"})
        list.insert(list.end(), n, n + std::strlen(n) + 1);
    const std::vector<uint8_t> seed = BattleFuzzInput(ids, records, list);
    const std::string path = std::string(folder) + "/battle_sound_info_seed";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(seed.data(), 1, seed.size(), f);
    std::fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* seeds = std::getenv("KY_FUZZ_WRITE_SEEDS")) BattleFuzzWriteSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    size_t idsSize = size_t(data[0]) | size_t(data[1]) << 8;
    size_t recordsSize = size_t(data[2]) | size_t(data[3]) << 8;
    const uint8_t* p = data + 4;
    size_t left = size - 4;
    if (idsSize > left) idsSize = left;
    left -= idsSize;
    if (recordsSize > left) recordsSize = left;
    left -= recordsSize;

    static const kytest::FuzzScratchFile file("BattleSoundInfoLoad", ".wdt");
    if (!CNamedRecordDb::Create(file.Path().c_str())) return 0;
    {
        std::unique_ptr<CNamedRecordDb> db(CNamedRecordDb::Open(file.Path().c_str()));
        if (!db) return 0;
        // An empty member is left out, as a missing one.
        if (idsSize) db->AddRecord(CBattleSoundInfo::kIdsMember, p, uint32_t(idsSize));
        if (recordsSize) db->AddRecord(CBattleSoundInfo::kRecordsMember, p + idsSize, uint32_t(recordsSize));
        if (left) db->AddRecord("A.lst", p + idsSize + recordsSize, uint32_t(left));
    }
    std::unique_ptr<CBattleSoundInfo> info = CBattleSoundInfo::Load(
        std::unique_ptr<CNamedRecordDb>(CNamedRecordDb::Open(file.Path().c_str())), nullptr);

    // The list on its own, as bytes.
    std::vector<b_s> names;
    CBattleSoundInfo::ParseSoundList(p + idsSize + recordsSize, left, names);
    if (!info) return 0;

    // Every identifier the member names (the first 64), and one beside each. A name is never longer
    // than its field, or than the list it was drawn from.
    for (size_t i = 0; 4 + 4 * i + 4 <= idsSize && i < 64; ++i) {
        uint32_t raw = 0;
        std::memcpy(&raw, p + 4 + 4 * i, 4);
        for (uint32_t r : {raw, raw + 1}) {
            const CNorvastID id = CNorvastID::FromRaw(r);
            for (int slot = 1; slot <= CBattleSoundInfo::kNameSlots; ++slot)
                if (info->GetSoundName(id, slot).size() > std::max<size_t>(36, left)) __builtin_trap();
            for (int v = 0; v < CBattleSoundInfo::kValues; ++v)
                (void)info->GetSoundValue(id, v);
        }
    }
    return 0;
}
