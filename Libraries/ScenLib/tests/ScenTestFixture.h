#pragma once
// What the scenario-model tests share: a streamable test record of every field kind (registered
// once), saving and loading a map through the file environment, byte builders for the expected
// layout of a save, and the sample Globals loaded once per test program.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/b_s.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/SaveSummary.h"
#include "ScenLib/ScenarioText.h"
#include "TestSupport/KyTestSupport.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace scentest {

// "S001SC0000"
CNorvastID ScenarioId(int number = 1);
// The identifier of category S of `number`, type `type` and `counter`.
CNorvastID ObjectId(int type, int counter, int number = 1);
std::string Text(const CNorvastID& id);

// A scenario object with a field of every kind and a counted list streamed in a keyed stream of its
// own ("STestE.dbf" with the key "REC_ID"). Registered as ".?AVCTestRecord@@".
class CTestRecord : public INorScenarioObject {
public:
    static constexpr const char* kRegisteredName = ".?AVCTestRecord@@";
    static constexpr int kType = NorvastIdType("UN");

    explicit CTestRecord(const CNorvastID& id);
    // A record whose fields are made from `seed`.
    static CTestRecord* Make(const CNorvastID& id, int seed);

    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;
    bool IsValid(INorvastObjectMap*) override { return valid; }

    b_s name;
    int32_t value = 0;
    uint8_t level = 0;
    bool flag = false;
    std::vector<uint8_t> blob;
    CCurrency bank;
    ScenarioText title;
    std::vector<int32_t> entries;
    bool valid = true;
};
// Registers CTestRecord (once per program).
void RegisterTestRecord();

// A scenario object of a class nobody registered.
class CUnregisteredRecord : public INorScenarioObject {
public:
    explicit CUnregisteredRecord(const CNorvastID& id) : INorScenarioObject(id) {}
    void Stream(INorvastObjectMap*, INorvastStreamEnv*) override {}
};

// Saves the map with an empty summary (and `serverData` when given); false with the environment's
// errors in `errors`.
bool SaveMap(CNorvastScenarioMap& map, const std::string& path, std::string* errors = nullptr,
             const SaveSummary* block = nullptr);
// Loads a save of scenario `map.GetId()` (or of `fileScenario`, translated to the map's number).
bool LoadMap(CNorvastScenarioMap& map, const std::string& path, std::string* errors = nullptr,
             const CNorvastID* fileScenario = nullptr);

// The file of the map and its id counters stay as they were over `runs`, and nothing is recorded
// as changed. Every save goes to `path`, as the file's name is part of its header.
void ExpectNothingChanges(CNorvastScenarioMap& map, const std::string& path,
                          const std::function<void()>& runs);

// Writes `bytes` to `path` and loads them into `map`: the first line of the errors, or "" when the
// load succeeds.
std::string LoadBytes(CNorvastScenarioMap& map, const std::string& path, const std::vector<uint8_t>& bytes);

// Writes a save of ScenarioId() whose object section is one record of the stream "STest.dbf"
// holding what `write` streams. Exceptions pass through.
void WriteFields(const std::string& path, const std::function<void(INorvastStream&)>& write);
// Reads such a save back: `read` gets the record's stream.
void ReadFields(const std::string& path, const std::function<void(INorvastStream&)>& read);
// The message of the CNorScenException `action` throws; "" when it throws none.
std::string ErrorOf(const std::function<void()>& action);

// The 2743 header bytes WriteScenarioFileHeader writes (without the server data the block announces).
std::vector<uint8_t> HeaderBytes(const CNorvastID& id, const SaveSummary& block);

// Builds expected bytes of an object section.
class Bytes {
public:
    Bytes& Raw(const void* bytes, size_t count);
    // A field name: its characters, no terminator.
    Bytes& Name(const char* name);
    Bytes& Int(int32_t value);
    Bytes& Byte(uint8_t value);
    // int32 length + 1, the characters and a zero.
    Bytes& Str(const char* text);
    // A whole field: name and value.
    Bytes& IntField(const char* name, int32_t value) { return Name(name).Int(value); }
    Bytes& StrField(const char* name, const char* text) { return Name(name).Str(text); }
    // "BEGOBJECT" / "ENDOBJECT" and a zero.
    Bytes& Marker(const char* marker);
    const std::vector<uint8_t>& Get() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// The position of `pattern` in `bytes` at or after `from`, or npos.
size_t Find(const std::vector<uint8_t>& bytes, const std::string& pattern, size_t from = 0);
// The bytes from `from` on.
std::vector<uint8_t> Tail(const std::vector<uint8_t>& bytes, size_t from);

// The sample Globals, built into a temporary folder and loaded once per test program; tests that
// read enumerations of the data derive from this.
class ScenGlobalsTest : public ::testing::Test {
public:
    // The world the sample Globals were loaded from (null before the first suite set up).
    static kytest::TestWorld* World();

protected:
    static void SetUpTestSuite();
    void SetUp() override;
};

} // namespace scentest
