// Reads the input as the header of a save file through both readers (by path and from a
// descriptor) and through the file environment's opening. The readers must agree, never read or
// allocate beyond the file, and hand out only what the header says: a valid identifier, a version
// above 30 and exactly the server data the block announces. Seeds: files the environment writes, and
// the sample scenario file with its broken variants.
#include "KyFile/CStdFile.h"
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/SampleDataBuilder.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CNorStreamEnvFile.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/ScenarioFileHeader.h"
#include "TestSupport/KyFuzzScratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

CNorvastID Scenario() {
    return CNorvastID::FromString("S001SC0000");
}

// Valid files made by the environment itself: an empty scenario, with and without server data.
void WriteSeeds(const std::string& folder) {
    for (int32_t length : {0, 5, 300}) {
        SaveSummary block;
        block.SetText(SaveSummary::kName, SaveSummary::kNameSize, "Seed");
        block.SetServerDataLength(length);
        CStreamBits data;
        for (int32_t i = 0; i < length; ++i) {
            uint8_t b = static_cast<uint8_t>(i * 7);
            data.Stream(&b, 1);
        }
        const std::string path = folder + "/seed" + std::to_string(length) + ".sg";
        CNorStreamEnvFile env(path.c_str(), Scenario(), block, &data);
        CNorvastScenarioMap map(Scenario());
        map.StreamObjects(&env);
        env.Close();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* seeds = std::getenv("KY_FUZZ_WRITE_SEEDS");
    if (!seeds) return 0;
    WriteSeeds(seeds);
    CSampleGameFolder game;
    std::string error;
    if (!game.Build("fuzz_scenarioheader", error) ||
        !WriteSampleSaveFiles(SampleDataSourceDir(), game.SampleFile(), seeds, error)) {
        std::fprintf(stderr, "the sample seeds cannot be written: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const kytest::FuzzScratchFile file("scenarioheader", ".sg");
    if (!file.Write(bytes, size)) return 0;
    const char* path = file.Path().c_str();

    CNorvastID id;
    SaveSummary block;
    std::unique_ptr<CStreamBits> data;
    uint32_t version = 0;
    const bool byPath = ReadScenarioFileHeader(path, &id, &block, &data, &version);
    if (byPath) {
        const int32_t length = block.GetServerDataLength();
        if (id.IsInvalid() || version <= 30 || length < 0) __builtin_trap();
        if (static_cast<size_t>(kScenarioFileHeaderSize) + static_cast<size_t>(length) > size)
            __builtin_trap();
        if (length > 0 &&
            (!data || data->GetSize() != length ||
             std::memcmp(data->GetData(), bytes + kScenarioFileHeaderSize, static_cast<size_t>(length)) != 0))
            __builtin_trap();
        if (length == 0 && data) __builtin_trap();
        if (std::memcmp(block.Data(), bytes + 42, SaveSummary::kSize) != 0) __builtin_trap();
    }

    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        CNorvastID other;
        const bool byHandle = ReadScenarioFileHeaderFrom(fd, size, &other, nullptr, nullptr, nullptr);
        if (byHandle != byPath || other != id) __builtin_trap();
        if (byHandle && static_cast<size_t>(::lseek(fd, 0, SEEK_CUR)) !=
                            static_cast<size_t>(kScenarioFileHeaderSize) +
                                static_cast<size_t>(block.GetServerDataLength()))
            __builtin_trap();
        ::close(fd);
    }

    CNorStreamEnvFile env(path, byPath ? id : Scenario());
    if ((env.GetErrors() == nullptr) != byPath) __builtin_trap();
    return 0;
}
