/*
 * Writes and reads the header of a scenario file and the server data behind it. The readers for an
 * open file, a descriptor and bytes in memory each wrap their input in a HeaderSource and leave
 * parsing and checking to ReadFrom; the reader by path goes through the one for an open file. The
 * length field in the summary block says how many bytes of server data follow, so it must be set
 * before writing. After a successful read the source stands just behind the server data.
 */
#include "ScenLib/ScenarioFileHeader.h"

#include "KyBase/KyHeap.h"
#include "KyFile/CStdFile.h"
#include "PlatformBase/KyByteOrder.h"
#include "PlatformBase/KyFileIo.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unistd.h>

namespace {

// Bytes 0..15 hold the magic, zero-filled after its text.
constexpr int32_t kVersionAt = 16;
// The fields stand back to back: 20 + 11 = 31 for the seed, 31 + 4 = 35 for the draws, 35 + 7 = 42
// for the block. Changing one size moves everything after it and breaks existing files.
constexpr int32_t kIdAt = 20;
constexpr int32_t kIdSize = 11;
constexpr int32_t kModuloSeedAt = 31;
constexpr int32_t kModuloDrawsAt = 35;
// Seven bytes hold draw counts below 2^56; the writer refuses larger ones.
constexpr int32_t kModuloDrawsBytes = 7;
constexpr int32_t kBlockAt = 42;
// Version 30 itself is refused, so 31 is the lowest one read.
constexpr uint32_t kLowestRefusedVersion = 30;

// Where a header is read from: a read of up to n bytes answering the bytes read, a skip of n bytes,
// and the number of bytes from the current position to the end.
struct HeaderSource {
    std::function<size_t(void*, size_t)> read;
    std::function<bool(size_t)> skip;
    uint64_t left = 0;
};

// Parses into locals and checks as it goes; each output pointer may be null. The source must stand
// at the first header byte, with `left` counting from there.
bool ReadFrom(HeaderSource& source, CNorvastID* scenarioId, SaveSummary* block,
              std::unique_ptr<CStreamBits>* serverData, uint32_t* version, RandomModuloState* moduloState) {
    if (source.left < static_cast<uint64_t>(kScenarioFileHeaderSize)) return false;
    uint8_t header[kScenarioFileHeaderSize];
    if (source.read(header, sizeof header) != sizeof header) return false;
    source.left -= sizeof header;

    if (std::memcmp(header, kScenarioFileMagic, sizeof kScenarioFileMagic) != 0) return false;
    const uint32_t fileVersion = ky::GetLe32(header + kVersionAt);
    if (fileVersion <= kLowestRefusedVersion) return false;
    // One byte longer than the field, so the text ends in a zero even when all 11 bytes are used.
    char idText[kIdSize + 1] = {};
    std::memcpy(idText, header + kIdAt, kIdSize);
    const CNorvastID id = CNorvastID::FromString(idText);
    if (id.IsInvalid()) return false;
    SaveSummary read;
    std::memcpy(read.Data(), header + kBlockAt, SaveSummary::kSize);
    RandomModuloState modulo;
    modulo.seed = ky::GetLe32(header + kModuloSeedAt);
    // The lowest byte is stored first, so the loop runs from the last one down: bytes 02 01
    // followed by five zeros give 0x0102 = 258.
    for (int32_t i = kModuloDrawsBytes - 1; i >= 0; --i)
        modulo.draws = modulo.draws << 8 | header[kModuloDrawsAt + i];

    // The length comes from the file: it is checked against the bytes that are there before
    // anything is allocated or skipped.
    const int32_t length = read.GetServerDataLength();
    if (length < 0 || static_cast<uint64_t>(length) > source.left) return false;
    std::unique_ptr<CStreamBits> data;
    if (length > 0) {
        // Without a taker the data is skipped, so the source ends at the same place either way.
        if (serverData) {
            void* bytes = KyHeapAlloc(static_cast<size_t>(length));
            if (!bytes) return false;
            // The stream gets the buffer before it is filled, because the early return on a short
            // read has no release of its own.
            data = std::make_unique<CStreamBits>(bytes, length, true);
            if (source.read(bytes, static_cast<size_t>(length)) != static_cast<size_t>(length)) return false;
        } else if (!source.skip(static_cast<size_t>(length))) {
            return false;
        }
    }

    // Outputs are set only here, after the last check, so a failed read leaves the caller's values
    // as they were.
    if (scenarioId) *scenarioId = id;
    if (block) *block = read;
    if (version) *version = fileVersion;
    if (moduloState) *moduloState = modulo;
    // With a length of 0 the caller's pointer is not touched; pass an empty one to tell that there
    // was no data.
    if (serverData && data) *serverData = std::move(data);
    return true;
}

} // namespace

bool WriteScenarioFileHeader(CStdFile& file, const CNorvastID& scenarioId, const SaveSummary& block,
                             CKyStream* serverData) {
    const int32_t dataSize = serverData ? serverData->GetSize() : 0;
    // The block must already carry the exact size of the stream, or 0 without one, since readers
    // find the end of the data by it.
    if (scenarioId.IsInvalid() || block.GetServerDataLength() != dataSize) return false;
    if (dataSize > 0 && !serverData->GetData()) return false;
    // This is the modulo generator's state at the moment of writing, not at the time the block was
    // filled.
    const RandomModuloState modulo = GetRandomModuloState();
    if (modulo.draws >> (8 * kModuloDrawsBytes) != 0) return false;

    uint8_t header[kScenarioFileHeaderSize] = {};
    std::memcpy(header, kScenarioFileMagic, sizeof kScenarioFileMagic);
    ky::PutLe32(header + kVersionAt, kScenarioFileVersion);
    char idText[CNorvastID::kTextSize];
    std::memcpy(header + kIdAt, scenarioId.ToString(idText), CNorvastID::kTextSize);
    ky::PutLe32(header + kModuloSeedAt, modulo.seed);
    for (int32_t i = 0; i < kModuloDrawsBytes; ++i)
        header[kModuloDrawsAt + i] = static_cast<uint8_t>(modulo.draws >> (8 * i));
    std::memcpy(header + kBlockAt, block.Data(), SaveSummary::kSize);
    // Nothing reaches the file before this line, but a failure from here on can leave a partial
    // header or partial data in it.
    if (file.Write(header, sizeof header) != sizeof header) return false;
    if (dataSize > 0 &&
        file.Write(serverData->GetData(), static_cast<uint32_t>(dataSize)) != static_cast<uint32_t>(dataSize))
        return false;
    return true;
}

bool ReadScenarioFileHeaderFrom(CStdFile& file, CNorvastID* scenarioId, SaveSummary* block,
                                std::unique_ptr<CStreamBits>* serverData, uint32_t* version,
                                RandomModuloState* moduloState) {
    if (!file.IsOpen()) return false;
    const uint32_t size = file.GetSize();
    const uint32_t at = file.Tell();
    HeaderSource source;
    source.read = [&](void* buffer, size_t count) { return file.Read(buffer, static_cast<uint32_t>(count)); };
    source.skip = [&](size_t count) {
        file.Seek(static_cast<int32_t>(count), FILE_CURRENT);
        return true;
    };
    // Counts from the current position, not from the start of the file. A position of 120 in a
    // file of 100 bytes gives 0, where the bare subtraction would wrap round to a huge number.
    source.left = size >= at ? size - at : 0;
    return ReadFrom(source, scenarioId, block, serverData, version, moduloState);
}

// `size` is the number of bytes from the handle's current position to the end.
bool ReadScenarioFileHeaderFrom(int handle, uint64_t size, CNorvastID* scenarioId, SaveSummary* block,
                                std::unique_ptr<CStreamBits>* serverData, uint32_t* version,
                                RandomModuloState* moduloState) {
    if (handle < 0) return false;
    HeaderSource source;
    source.read = [&](void* buffer, size_t count) { return ky::ReadFully(handle, buffer, count); };
    source.skip = [&](size_t count) {
        // lseek goes past the end of a file without an error, so the check of the length against
        // `size` is what keeps the skip inside it.
        return lseek(handle, static_cast<off_t>(count), SEEK_CUR) != static_cast<off_t>(-1);
    };
    source.left = size;
    return ReadFrom(source, scenarioId, block, serverData, version, moduloState);
}

// `bytes` may be just the first `count` bytes of a scenario of `size` bytes; the whole header must
// be among them, the server data need not be.
bool ReadScenarioFileHeaderFromBytes(const uint8_t* bytes, size_t count, uint64_t size, uint64_t* objects,
                                     CNorvastID* scenarioId, SaveSummary* block, uint32_t* version,
                                     RandomModuloState* moduloState) {
    if (!bytes || count > size) return false;
    uint64_t at = 0;
    HeaderSource source;
    source.read = [&](void* buffer, size_t wanted) {
        // After a skip `at` may lie beyond the bytes held, where count - at would wrap.
        if (at >= count) return size_t{0};
        const size_t given = std::min<size_t>(wanted, count - static_cast<size_t>(at));
        std::memcpy(buffer, bytes + at, given);
        at += given;
        return given;
    };
    // The length skipped lies within the scenario's size, though not always within the bytes held.
    source.skip = [&](size_t skipped) {
        at += skipped;
        return true;
    };
    source.left = size;
    if (!ReadFrom(source, scenarioId, block, nullptr, version, moduloState)) return false;
    // The offset of the first byte behind the server data: with 500 bytes of it, the header size
    // plus 500. It can be larger than `count`.
    if (objects) *objects = at;
    return true;
}

// Opens the file for this one read and closes it again whether or not the header was accepted.
bool ReadScenarioFileHeader(const char* path, CNorvastID* scenarioId, SaveSummary* block,
                            std::unique_ptr<CStreamBits>* serverData, uint32_t* version,
                            RandomModuloState* moduloState) {
    CStdFile file;
    if (!path || !file.Open(path, true, false, OPEN_EXISTING)) return false;
    const bool ok = ReadScenarioFileHeaderFrom(file, scenarioId, block, serverData, version, moduloState);
    file.Close();
    return ok;
}
