/*
 * Lets tests put a known record through map saves and loads, stream loose fields in a file of
 * their own, build the bytes a save should hold, and share one loaded set of sample Globals. One
 * Stream method serves both directions, so its field order is the layout for saving and loading
 * alike. The map helpers return false with the environment's text, while the field helpers raise
 * test failures. A test must call RegisterTestRecord before it loads a map holding the record.
 */
#include "ScenTestFixture.h"

#include "GlobalData/CGlobalData.h"
#include "KyFile/CStdFile.h"
#include "PlatformBase/KyByteOrder.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorStreamEnvFile.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/CStreamRegistry.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/ScenarioFileHeader.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace scentest {

CNorvastID ScenarioId(int number) {
    return CNorvastID::FromParts(kIdCategoryScenario, number, kIdTypeScenario, 0);
}

// FromParts takes the number before the type and the counter; here the number comes last so that
// it can default to 1.
CNorvastID ObjectId(int type, int counter, int number) {
    return CNorvastID::FromParts(kIdCategoryScenario, number, type, counter);
}

std::string Text(const CNorvastID& id) {
    char text[CNorvastID::kTextSize];
    return id.ToString(text);
}

CTestRecord::CTestRecord(const CNorvastID& id)
    : INorScenarioObject(id), bank("G0000:R0000:Y0000:E0000:W0000"), title(id) {}

// Seed 7 gives value 6993, level 91, flag true, blob {7, 8}, 7 gold and entries {70, 71, 72}. Seed
// 20 leaves both blob and entries empty, which covers the empty lists.
CTestRecord* CTestRecord::Make(const CNorvastID& id, int seed) {
    auto* r = new CTestRecord(id);
    r->name = ("record " + std::to_string(seed)).c_str();
    r->value = seed * 1000 - 7;
    // The cast keeps the low eight bits: seed 20 gives 260, stored as 4.
    r->level = static_cast<uint8_t>(seed * 13);
    r->flag = seed % 2 == 1;
    for (int i = 0; i < seed % 5; ++i)
        r->blob.push_back(static_cast<uint8_t>(seed + i));
    r->bank.Set(CCurrency::kGold, seed % 10000);
    r->bank.Set(CCurrency::kOrange, 7);
    r->title.SetText(("title_" + std::to_string(seed)).c_str());
    for (int i = 0; i < seed % 4; ++i)
        r->entries.push_back(seed * 10 + i);
    return r;
}

void CTestRecord::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    StreamOpener opener(env, "STest.dbf", CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    s.BegRecord();
    // The identifier streams through a copy, so a read leaves m_id, the key of the entry list
    // below, as the constructor set it.
    CNorvastID id = m_id;
    s.StreamId("REC_ID", &id);
    StreamString(s, "NAME", &name);
    s.StreamInt("VALUE", &value);
    s.StreamByte("LEVEL", &level);
    s.StreamBool("FLAG", &flag);
    // The blob passes through this fixed buffer, so it must hold at most 16 bytes when saved; Make
    // gives it four at most.
    uint8_t bytes[16] = {};
    int32_t length = static_cast<int32_t>(blob.size());
    std::copy(blob.begin(), blob.end(), bytes);
    s.StreamBinary("BLOB", bytes, &length, sizeof bytes);
    // Only a read replaces the blob, and a negative length from the file becomes an empty one.
    if (s.IsReading()) blob.assign(bytes, bytes + std::max(length, 0));
    s.StreamCurrency("BANK", &bank);
    s.StreamText("TITLE", &title);
    s.EndRecord();

    // When saving, this is the number of entries; when loading, the count stream replaces it
    // before the list is sized.
    int32_t count = static_cast<int32_t>(entries.size());
    env->GetCountStream()->StreamCount(kCountInventoryContent, m_id, &count);
    CStreamKeys keys;
    keys.AddId("REC_ID", m_id);
    StreamOpener list(env, "STestE.dbf", keys);
    if (list.HasFailed()) ThrowInvalidStream("");
    // The list must have its size before the loop, which streams one record per element. The clamp
    // bounds a damaged count: -3 reads no entries and 250 reads 100.
    if (s.IsReading()) entries.assign(static_cast<size_t>(std::clamp(count, 0, 100)), 0);
    for (int32_t& entry : entries) {
        list->BegRecord();
        list->StreamInt("ENTRY", &entry);
        list->EndRecord();
    }
}

void RegisterTestRecord() {
    // The entry is built on the first call and lives until the program ends, so the registered
    // pointer stays valid and later calls pass the same one.
    static const CStreamRegister<CTestRecord> entry(CTestRecord::kRegisteredName);
    StreamRegisterClass(&entry, CTestRecord::kRegisteredName);
}

bool SaveMap(CNorvastScenarioMap& map, const std::string& path, std::string* errors,
             const SaveSummary* block) {
    const SaveSummary empty;
    CNorStreamEnvFile env(path.c_str(), map.GetId(), block ? *block : empty);
    bool ok = map.StreamObjects(&env);
    // Close stands first so that it runs even when streaming failed; the errors are read after it
    // to include its own.
    ok = env.Close() && ok;
    if (errors) *errors = env.GetErrors() ? env.GetErrors() : "";
    return ok;
}

bool LoadMap(CNorvastScenarioMap& map, const std::string& path, std::string* errors,
             const CNorvastID* fileScenario) {
    const CNorvastID target = map.GetId();
    // The first identifier is the one expected in the file, the last the one the objects get;
    // without fileScenario they are equal.
    CNorStreamEnvFile env(path.c_str(), fileScenario ? *fileScenario : map.GetId(), &target);
    const bool ok = map.StreamObjects(&env);
    if (errors) *errors = env.GetErrors() ? env.GetErrors() : "";
    return ok;
}

std::string LoadBytes(CNorvastScenarioMap& map, const std::string& path, const std::vector<uint8_t>& bytes) {
    kytest::WriteBytes(path, bytes);
    std::string errors;
    if (LoadMap(map, path, &errors)) return "";
    // Without a line break find returns npos, and substr then keeps the whole text.
    return errors.substr(0, errors.find('\n'));
}

// A failed ASSERT leaves only this helper, so the calling test goes on after it.
void ExpectNothingChanges(CNorvastScenarioMap& map, const std::string& path,
                          const std::function<void()>& runs) {
    // The first save puts the players' known spells in order; the second is the reference.
    ASSERT_TRUE(SaveMap(map, path));
    ASSERT_TRUE(SaveMap(map, path));
    const std::vector<uint8_t> before = kytest::ReadBytes(path);
    std::vector<int32_t> counters;
    for (int type = 0; type < CNorvastID::kTypeCount; ++type)
        counters.push_back(map.GetIdCounter(type));
    // The sets must start empty here, or changes made while the test built its map would count
    // against `runs`.
    map.ResetChanges();
    runs();
    EXPECT_TRUE(map.GetAddedSet().empty());
    EXPECT_TRUE(map.GetChangedSet().empty());
    EXPECT_TRUE(map.GetErasedSet().empty());
    for (int type = 0; type < CNorvastID::kTypeCount; ++type)
        EXPECT_EQ(map.GetIdCounter(type), counters[type]) << type;
    ASSERT_TRUE(SaveMap(map, path));
    EXPECT_TRUE(kytest::ReadBytes(path) == before);
}

void WriteFields(const std::string& path, const std::function<void(INorvastStream&)>& write) {
    CNorStreamEnvFile env(path.c_str(), ScenarioId(), SaveSummary());
    ASSERT_EQ(env.GetErrors(), nullptr);
    {
        StreamOpener opener(&env, "STest.dbf", CStreamKeys());
        opener->BegRecord();
        write(*opener);
        opener->EndRecord();
        // The stream is closed before the environment, whose Close finishes the file.
        opener.Close();
    }
    ASSERT_TRUE(env.Close()) << env.GetErrors();
}

void ReadFields(const std::string& path, const std::function<void(INorvastStream&)>& read) {
    // Without a SaveSummary the environment opens the file for reading.
    CNorStreamEnvFile env(path.c_str(), ScenarioId());
    ASSERT_EQ(env.GetErrors(), nullptr);
    StreamOpener opener(&env, "STest.dbf", CStreamKeys());
    opener->BegRecord();
    read(*opener);
    opener->EndRecord();
}

// Only CNorScenException is turned into text; another exception passes on to the caller.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const CNorScenException& e) {
        return e.what();
    }
    return "";
}

std::vector<uint8_t> HeaderBytes(const CNorvastID& id, const SaveSummary& block) {
    kytest::TempDir dir;
    const std::string path = dir / "header.sg";
    {
        CStdFile file;
        EXPECT_TRUE(file.Open(path.c_str(), false, false, CREATE_ALWAYS));
        // The writer wants the data the block announces; only the header is kept.
        CStreamBits data;
        std::vector<uint8_t> zeros(static_cast<size_t>(std::max(block.GetServerDataLength(), 0)));
        if (!zeros.empty()) {
            EXPECT_TRUE(data.Stream(zeros.data(), static_cast<int32_t>(zeros.size())));
        }
        EXPECT_TRUE(WriteScenarioFileHeader(file, id, block, &data));
    }
    std::vector<uint8_t> bytes = kytest::ReadBytes(path);
    // Cuts off the server data that follows the header.
    bytes.resize(kScenarioFileHeaderSize);
    return bytes;
}

Bytes& Bytes::Raw(const void* bytes, size_t count) {
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    m_bytes.insert(m_bytes.end(), b, b + count);
    return *this;
}

Bytes& Bytes::Name(const char* name) {
    return Raw(name, std::strlen(name));
}

// Low byte first: 258 becomes 02 01 00 00.
Bytes& Bytes::Int(int32_t value) {
    uint8_t b[4];
    ky::PutLe32(b, static_cast<uint32_t>(value));
    return Raw(b, 4);
}

Bytes& Bytes::Byte(uint8_t value) {
    return Raw(&value, 1);
}

// The length counts the closing zero: "abc" gives 04 00 00 00, the three letters and 00.
Bytes& Bytes::Str(const char* text) {
    Int(static_cast<int32_t>(std::strlen(text)) + 1);
    return Raw(text, std::strlen(text) + 1);
}

Bytes& Bytes::Marker(const char* marker) {
    return Raw(marker, std::strlen(marker) + 1);
}

size_t Find(const std::vector<uint8_t>& bytes, const std::string& pattern, size_t from) {
    // A start beyond the end would make an invalid iterator; a start equal to the size is allowed
    // and finds nothing.
    if (from > bytes.size()) return std::string::npos;
    const std::vector<uint8_t> wanted(pattern.begin(), pattern.end());
    auto it =
        std::search(bytes.begin() + static_cast<ptrdiff_t>(from), bytes.end(), wanted.begin(), wanted.end());
    return it == bytes.end() ? std::string::npos : static_cast<size_t>(it - bytes.begin());
}

std::vector<uint8_t> Tail(const std::vector<uint8_t>& bytes, size_t from) {
    if (from >= bytes.size()) return {};
    return std::vector<uint8_t>(bytes.begin() + static_cast<ptrdiff_t>(from), bytes.end());
}

namespace {

std::string& GlobalsError() {
    static std::string error = "not loaded";
    return error;
}

// Returns a reference to the pointer, so that the set-up and the exit handler can assign it.
kytest::TestWorld*& TheWorld() {
    static kytest::TestWorld* world = nullptr;
    return world;
}

} // namespace

kytest::TestWorld* ScenGlobalsTest::World() {
    return TheWorld();
}

void ScenGlobalsTest::SetUpTestSuite() {
    // Runs for each suite derived from this class; once the Globals are loaded, later suites
    // return here.
    if (GlobalDataGet()) return;
    // One world for the whole program: the valid sample Globals, loaded once. It goes at exit
    // through a handler registered after the load, so before the statics the load brought up.
    TheWorld() = new kytest::TestWorld;
    const GlobalLoadResult result = TheWorld()->LoadAll();
    GlobalsError() = result.code == 0 ? "" : result.message.c_str();
    std::atexit([] {
        delete TheWorld();
        TheWorld() = nullptr;
    });
}

void ScenGlobalsTest::SetUp() {
    // A fatal failure in SetUp skips the test body, so no test runs without the Globals, and the
    // message carries the load error.
    ASSERT_NE(GlobalDataGet(), nullptr) << GlobalsError();
}

} // namespace scentest
