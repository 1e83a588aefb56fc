// Opens the input as a named-record database: lists its names, reads every record by name and by
// an extra file handle, then adds and deletes a record and opens the result again.
#include "KyPack/CNamedRecordDb.h"
#include "TestSupport/KyFuzzScratch.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Leaves two files: an empty database, and one with three records plus the room of a fourth that
// was deleted, so the container's free list has an entry too.
void WriteSeeds(const std::string& folder) {
    const std::string empty = folder + "/empty.ff";
    CNamedRecordDb::Create(empty.c_str());
    const std::string some = folder + "/some.ff";
    if (!CNamedRecordDb::Create(some.c_str())) return;
    std::unique_ptr<CNamedRecordDb> db(CNamedRecordDb::Open(some.c_str()));
    if (!db) return;
    const std::vector<uint8_t> bytes(64, 0x42);
    for (const char* name : {"menu01.png", "intro.bik", "SndInfo.dat", "LstIds.dat"})
        db->AddRecord(name, bytes.data(), static_cast<uint32_t>(bytes.size()));
    db->DeleteRecord("intro.bik");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Without the variable no seed is written; its value is the target folder.
    if (const char* seeds = std::getenv("KY_FUZZ_WRITE_SEEDS")) WriteSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kytest::FuzzScratchFile file("namedrecord", ".ff");
    if (!file.Write(data, size)) return 0;
    const std::string& path = file.Path();
    // Stays false when the input does not open or a change fails, which skips the reopening below.
    bool changed = false;
    {
        std::unique_ptr<CNamedRecordDb> db(CNamedRecordDb::Open(path.c_str()));
        if (db) {
            KyList<b_s> names;
            db->ListNames(names);
            std::vector<uint8_t> buffer;
            for (const b_s& name : names) {
                const uint32_t bytes = db->GetRecordSize(name.c_str());
                // A record lies inside the file, so it cannot be longer than the input. This also
                // bounds both buffers below.
                if (bytes > size) __builtin_trap();
                buffer.resize(bytes);
                db->ReadRecord(name.c_str(), buffer.data(), bytes);
                db->GetRecordOffset(name.c_str());
                const int fd = db->OpenRecordFile(name.c_str());
                if (fd >= 0) {
                    std::vector<uint8_t> fromFile(bytes);
                    if (read(fd, fromFile.data(), bytes) < 0) __builtin_trap();
                    // A handle left open would keep the file shared for reading and make the
                    // AddRecord below fail.
                    close(fd);
                }
            }
            const std::vector<uint8_t> bytes(20, 1);
            changed = db->AddRecord("fuzz.new", bytes.data(), 20);
            // DeleteRecord stands left of && so that it runs even when the add failed. The names
            // were listed before the add, so the first one comes from the input.
            if (!names.empty()) changed = db->DeleteRecord(names.front().c_str()) && changed;
        }
    }
    // The block above has closed db by now; while it was open for writing, a second Open would be
    // refused.
    if (changed) {
        // Both changes succeeded: what was written must open again.
        std::unique_ptr<CNamedRecordDb> again(CNamedRecordDb::Open(path.c_str()));
        if (!again) __builtin_trap();
    }
    return 0;
}
