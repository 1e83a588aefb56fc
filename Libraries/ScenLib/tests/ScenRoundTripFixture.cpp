/*
 * Sends a scenario map through a save file, tables or a message several times and checks that
 * nothing changes on the way. One helper writes a map and reduces the result to comparable bytes,
 * another reads it into a fresh map, and the loop feeds each map read into the next write. Files
 * and tables are read back from the folder, so each read must follow its own write before the next
 * one overwrites it. Both helpers report their own failures, and the loop then just stops.
 */
#include "ScenRoundTripFixture.h"

#include "ScenTablesFixture.h"
#include "ScenTestFixture.h"

#include "KyBase/CKyStream.h"
#include "ScenLib/ScenTableSchema.h"

#include <gtest/gtest.h>

namespace scentest {

namespace {

// Writes the map; false, with a failure, when the environment refuses.
bool WriteThrough(CNorvastScenarioMap& map, ScenEnvironment environment, const std::string& folder,
                  std::vector<uint8_t>& bytes) {
    std::string errors;
    switch (environment) {
    case ScenEnvironment::kFile: {
        const std::string path = folder + "/round-trip.sg";
        // Breaking out of the switch on an error leads to the one failure report at the end;
        // success returns from inside the case.
        if (!SaveMap(map, path, &errors)) break;
        bytes = kytest::ReadBytes(path);
        return true;
    }
    case ScenEnvironment::kTables: {
        if (!SaveMapToTables(map, folder, &errors)) break;
        size_t count = 0;
        const ScenTableSchema* schemas = GetScenTableSchemas(count);
        // Each row is prefixed with its table's name, so equal rows of different tables stay
        // distinct, and rows are sorted within a table, so their storage order does not count.
        std::string rows;
        for (size_t i = 0; i < count; ++i)
            for (const std::string& row : SortedSchemaRows(folder, schemas[i].stream))
                rows += std::string(schemas[i].stream) + ":" + row + "\n";
        bytes.assign(rows.begin(), rows.end());
        return true;
    }
    case ScenEnvironment::kMessage: {
        CStreamBits message;
        if (!SaveMapToMessage(map, message, &errors)) break;
        bytes.assign(message.GetData(), message.GetData() + message.GetSize());
        return true;
    }
    }
    ADD_FAILURE() << "writing through " << ScenEnvironmentName(environment) << ": " << errors;
    return false;
}

// Only the message is read from `bytes`; the other two environments read what the last write left
// in `folder`. Returns null, with a failure, when loading fails.
std::unique_ptr<CNorvastScenarioMap> ReadThrough(const CNorvastID& scenario, ScenEnvironment environment,
                                                 const std::string& folder,
                                                 const std::vector<uint8_t>& bytes) {
    auto map = std::make_unique<CNorvastScenarioMap>(scenario);
    std::string errors;
    bool ok = false;
    switch (environment) {
    case ScenEnvironment::kFile:
        ok = LoadMap(*map, folder + "/round-trip.sg", &errors);
        break;
    case ScenEnvironment::kTables:
        ok = LoadMapFromTables(*map, folder, &errors);
        break;
    case ScenEnvironment::kMessage:
        ok = LoadMapFromMessage(*map, bytes, &errors);
        break;
    }
    if (ok) return map;
    ADD_FAILURE() << "reading through " << ScenEnvironmentName(environment) << ": " << errors;
    return nullptr;
}

} // namespace

std::vector<ScenEnvironment> AllScenEnvironments() {
    return {ScenEnvironment::kFile, ScenEnvironment::kTables, ScenEnvironment::kMessage};
}

std::string ScenEnvironmentName(ScenEnvironment environment) {
    switch (environment) {
    case ScenEnvironment::kFile:
        return "File";
    case ScenEnvironment::kTables:
        return "Tables";
    case ScenEnvironment::kMessage:
        return "Message";
    }
    // Reached only by a value outside the enumerators.
    return "Unknown";
}

std::vector<std::unique_ptr<CNorvastScenarioMap>>
ExpectRoundTrip(CNorvastScenarioMap& map, ScenEnvironment environment, ScenBytesSettle settle,
                const ScenSameObjects& same, const std::string& folder) {
    // Four writes make three reads: write 1 comes from the original, write 2 from read 1, and so
    // on.
    constexpr int kWrites = 4;
    std::vector<std::unique_ptr<CNorvastScenarioMap>> reads;
    std::vector<std::vector<uint8_t>> writes;
    CNorvastScenarioMap* source = &map;
    for (int i = 0; i < kWrites; ++i) {
        std::vector<uint8_t> bytes;
        if (!WriteThrough(*source, environment, folder, bytes)) return reads;
        writes.push_back(bytes);
        // The last write is for its bytes only.
        if (i + 1 == kWrites) break;
        std::unique_ptr<CNorvastScenarioMap> read = ReadThrough(map.GetId(), environment, folder, bytes);
        if (!read) return reads;
        // Only the first read is compared object by object; the later ones are checked through the
        // bytes they produce.
        if (i == 0) same(map, *read);
        // Stays valid after the move below, because moving the unique_ptr, or growing the vector,
        // does not move the map itself.
        source = read.get();
        reads.push_back(std::move(read));
    }
    // What a round trip of nothing would prove.
    EXPECT_GT(map.GetObjectCount(), 1);
    if (settle == ScenBytesSettle::kAtOnce) {
        for (int i = 1; i < kWrites; ++i)
            EXPECT_TRUE(writes[i] == writes[0])
                << "write " << i + 1 << " through " << ScenEnvironmentName(environment);
    } else {
        // The second write is the reference here, so for i = 1 the byte comparison is with itself
        // and only the size check counts; writes 3 and 4 are the ones that show the bytes have
        // settled.
        for (int i = 1; i < kWrites; ++i) {
            EXPECT_EQ(writes[i].size(), writes[0].size())
                << "write " << i + 1 << " through " << ScenEnvironmentName(environment);
            EXPECT_TRUE(writes[i] == writes[1])
                << "write " << i + 1 << " through " << ScenEnvironmentName(environment);
        }
    }
    return reads;
}

} // namespace scentest
