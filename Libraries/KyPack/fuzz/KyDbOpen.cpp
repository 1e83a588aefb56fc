// Opens the input as a container and reads every record; then adds, rewrites and deletes a record
// and opens the result again, which must succeed whenever the first open did. A container must
// never read or write outside its file, whatever its table of contents says.
#include "KyPack/CKyDb.h"
#include "TestSupport/KyFuzzScratch.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

// Valid containers made by the engine itself, as starting points for the fuzzer.
void WriteSeeds(const std::string& folder) {
    auto make = [&](const char* name, auto&& fill) {
        const std::string path = folder + "/" + name;
        if (!CKyDb::Create(path.c_str())) return;
        CKyDb db;
        if (db.Open(path.c_str())) fill(db);
    };
    make("empty.ff", [](CKyDb&) {});
    make("three.ff", [](CKyDb& db) {
        for (uint8_t i = 1; i <= 3; ++i) {
            auto b = Pattern(10u * i, i);
            db.Add(b.data(), static_cast<uint32_t>(b.size()));
        }
    });
    make("freed.ff", [](CKyDb& db) {
        for (uint8_t i = 1; i <= 5; ++i) {
            auto b = Pattern(40u * i, i);
            db.Add(b.data(), static_cast<uint32_t>(b.size()));
        }
        db.Delete(2);
        auto big = Pattern(300, 9);
        db.Rewrite(1, big.data(), 300);
        db.Rewrite(4, big.data(), 20);
    });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* seeds = std::getenv("KY_FUZZ_WRITE_SEEDS")) WriteSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kytest::FuzzScratchFile file("kydbopen", ".ff");
    if (!file.Write(data, size)) return 0;
    const std::string& path = file.Path();
    {
        CKyDb db;
        if (db.Open(path.c_str())) {
            KyVector<uint32_t> keys;
            db.GetKeys(keys);
            std::vector<uint8_t> buffer;
            for (uint32_t key : keys) {
                uint32_t bytes = 0;
                db.GetSize(key, bytes);
                if (bytes > size) __builtin_trap(); // a record lies inside the file
                buffer.resize(bytes);
                db.Read(key, buffer.data(), bytes);
            }
            const auto small = Pattern(12, 3);
            db.Add(small.data(), 12);
            if (!keys.empty()) {
                const auto big = Pattern(2000, 5);
                db.Rewrite(keys[keys.size() / 2], big.data(), 2000);
                db.Delete(keys[0]);
            }
            const bool changed = db.IsOk();
            db.Close();
            CKyDb again;
            if (changed && !again.Open(path.c_str())) __builtin_trap(); // our own writes must reopen
        }
    }
    return 0;
}
