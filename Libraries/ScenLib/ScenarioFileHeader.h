#pragma once
// The fixed header of a save or scenario file (".sg"):
//   0   16 bytes  "NorFile", the rest zero
//   16  int32     format version, written as 35; any version above 30 (as unsigned) is read
//   20  11 bytes  the scenario identifier's text and a zero
//   31  uint32    the modulo generator's seed (RandomModuloState)
//   35  7 bytes   its draws since the seed, a 56-bit little-endian number
//   42  2701      the summary block (SaveSummary)
//   2743          n bytes of server data, n being the block's int32 at 2697 (none when 0)
// and the object section from 2743 + n to the end.
#include "GlobalData/CNorvastID.h"
#include "KyBase/CKyStream.h"
#include "KyBase/KyRandom.h"
#include "ScenLib/SaveSummary.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CStdFile;

inline constexpr char kScenarioFileMagic[] = "NorFile";
inline constexpr uint32_t kScenarioFileVersion = 35;
inline constexpr int32_t kScenarioFileHeaderSize = 2743;

// Writes the 2743 header bytes in one write, then the server data's bytes. The modulo generator's
// state is the process's at the write, as the block holds R250's from when it was filled; zeros are
// its start state. False for a short write, for an
// identifier that could not be read back (the invalid one), when the block's length of the server
// data differs from the bytes of `serverData` (none counts as 0), and for more draws than 56 bits
// hold (centuries of drawing): the file could not be read back then.
bool WriteScenarioFileHeader(CStdFile& file, const CNorvastID& scenarioId, const SaveSummary& block,
                             CKyStream* serverData);

// Reads a header from the file's current position (the start of a freshly opened file). Every out
// argument may be null; none is touched unless the whole header is good. Every modulo generator
// state the header can hold is one the generator takes. The server data, when
// asked for, comes as a read stream at position 0 owning a copy of its bytes; otherwise it is
// skipped. False when the file ends early, the magic or the identifier text is wrong, the version
// is 30 or less, or the data's length is negative or beyond the rest of the file. On success the
// file stands at the object section.
bool ReadScenarioFileHeaderFrom(CStdFile& file, CNorvastID* scenarioId, SaveSummary* block,
                                std::unique_ptr<CStreamBits>* serverData, uint32_t* version,
                                RandomModuloState* moduloState = nullptr);
// The same from a descriptor standing at the start of a scenario that takes `size` bytes from there
// (a member of a campaign package); the descriptor's position moves past the header.
bool ReadScenarioFileHeaderFrom(int handle, uint64_t size, CNorvastID* scenarioId, SaveSummary* block,
                                std::unique_ptr<CStreamBits>* serverData, uint32_t* version,
                                RandomModuloState* moduloState = nullptr);
// The same from the first `count` bytes of a scenario of `size` bytes held in memory, without its
// server data (which is skipped): `objects` receives the offset of the object section, which may
// lie beyond the bytes held.
bool ReadScenarioFileHeaderFromBytes(const uint8_t* bytes, size_t count, uint64_t size, uint64_t* objects,
                                     CNorvastID* scenarioId, SaveSummary* block, uint32_t* version,
                                     RandomModuloState* moduloState = nullptr);
// Opens the file (it must exist), reads its header and closes it.
bool ReadScenarioFileHeader(const char* path, CNorvastID* scenarioId, SaveSummary* block,
                            std::unique_ptr<CStreamBits>* serverData, uint32_t* version,
                            RandomModuloState* moduloState = nullptr);
