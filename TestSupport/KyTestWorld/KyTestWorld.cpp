/*
 * Edits the sample tables in memory as rows of text, puts the ones that differ on disk and runs
 * the global data loader over the folder. Edits touch only m_tables; m_base is what Reset restores
 * and m_written mirrors the files, so Write can compare. A load writes by itself, while Env writes
 * only when no environment is open, so edits made after it need a call of Write. Mistakes in a
 * test are mostly recorded as non-fatal failures and the call returns something neutral; where a
 * reference is owed it throws instead.
 */
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include "GlobalData/GlobalDataLoader.h"
#include "GlobalData/KyDbException.h"
#include "KyDbf/CDBEnvironmentFactory.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleDataBuilder.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitGroupVisitors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace kytest {

namespace {

// The sources are read once per test program; every world starts from a copy.
const TestWorld::Tables& ValidSet() {
    // The lambda runs at the first call only. If it throws, the static stays uninitialised, so the
    // next world tries the read again and fails with the same kind of message.
    static const TestWorld::Tables tables = [] {
        TestWorld::Tables read;
        std::string error;
        if (!LoadSampleTables(SampleDataSourceDir(), read, error))
            throw std::runtime_error("the sample data set does not read: " + error);
        return read;
    }();
    return tables;
}

std::string Describe(const TestWorld::Fields& fields) {
    std::string text;
    for (const auto& [field, value] : fields)
        text += (text.empty() ? "" : " ") + field + "=" + value;
    return text;
}

} // namespace

// m_tables is copied from m_base, which works because the class declares m_base first.
TestWorld::TestWorld() : m_base(ValidSet()), m_tables(m_base) {
    GlobalDataResetForTests();
}

// m_dir is destroyed after this body, so the environment has been let go before the folder is
// removed.
TestWorld::~TestWorld() {
    GlobalDataResetForTests();
    m_env.reset();
}

// Copies only the tables that differ: a test that resets for each case changes a table or two.
void TestWorld::Reset() {
    // Tables the base lacks go first; erase answers the next iterator, so the loop never steps
    // from an erased element.
    for (auto it = m_tables.begin(); it != m_tables.end();)
        it = m_base.count(it->first) ? std::next(it) : m_tables.erase(it);
    // m_written is left alone: it still describes the files, so the next Write finds the restored
    // tables different from them and writes just those.
    for (const auto& [path, table] : m_base) {
        auto it = m_tables.find(path);
        if (it == m_tables.end())
            m_tables.emplace(path, table);
        else if (!(it->second == table))
            it->second = table;
    }
}

// "GUnits.dbf" becomes "Globals/GUnits.dbf", while "Scens/S01.dbf" has a slash and stays as it is.
std::string TestWorld::Key(const std::string& file) const {
    return file.find('/') == std::string::npos ? "Globals/" + file : file;
}

CSampleTable& TestWorld::Table(const std::string& file) {
    auto it = m_tables.find(Key(file));
    if (it == m_tables.end()) throw std::out_of_range("the world has no table " + file);
    return it->second;
}

const CSampleTable& TestWorld::Table(const std::string& file) const {
    auto it = m_tables.find(Key(file));
    if (it == m_tables.end()) throw std::out_of_range("the world has no table " + file);
    return it->second;
}

// A missing field is recorded here and still answered as a negative index, so callers must test it
// before casting to size_t.
int TestWorld::FieldOf(const CSampleTable& table, const std::string& file, const std::string& field) const {
    int index = table.FieldIndex(field);
    if (index < 0) ADD_FAILURE() << file << " has no field " << field;
    return index;
}

// Resolves the field names once, then compares texts exactly, so "7" does not match "07". The
// indices come out ascending, which Remove relies on. An unknown key field gives an empty result,
// just like a key that matches nothing.
std::vector<size_t> TestWorld::Select(const CSampleTable& table, const std::string& file,
                                      const Fields& key) const {
    std::vector<std::pair<size_t, std::string>> wanted;
    for (const auto& [field, value] : key) {
        int index = FieldOf(table, file, field);
        if (index < 0) return {};
        wanted.emplace_back(static_cast<size_t>(index), value);
    }
    std::vector<size_t> rows;
    for (size_t r = 0; r < table.rows.size(); ++r) {
        bool match = true;
        for (const auto& [index, value] : wanted)
            match = match && table.rows[r][index] == value;
        if (match) rows.push_back(r);
    }
    return rows;
}

void TestWorld::Set(const std::string& file, const Fields& key, const Fields& values) {
    CSampleTable& table = Table(file);
    std::vector<size_t> rows = Select(table, file, key);
    // With no row or several the table stays untouched, so an ambiguous key cannot change the
    // wrong row.
    if (rows.size() != 1) {
        ADD_FAILURE() << Describe(key) << " selects " << rows.size() << " rows of " << file << ", not one";
        return;
    }
    for (const auto& [field, value] : values) {
        // An unknown field is reported and skipped; the other values are still set.
        int index = FieldOf(table, file, field);
        if (index >= 0) table.rows[rows[0]][static_cast<size_t>(index)] = value;
    }
}

void TestWorld::Remove(const std::string& file, const Fields& key) {
    CSampleTable& table = Table(file);
    std::vector<size_t> rows = Select(table, file, key);
    if (rows.empty()) ADD_FAILURE() << Describe(key) << " selects no row of " << file;
    // Erases from the back so that the remaining indices stay right: for rows 1 and 3, erasing 1
    // first would move row 3 to index 2.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        table.rows.erase(table.rows.begin() + static_cast<std::ptrdiff_t>(*it));
}

void TestWorld::Add(const std::string& file, const Fields& values) {
    CSampleTable& table = Table(file);
    // The row gets one cell for each field, which keeps cell i belonging to field i.
    CSampleTable::Row row(table.fields.size());
    for (const auto& [field, value] : values) {
        int index = FieldOf(table, file, field);
        if (index >= 0) row[static_cast<size_t>(index)] = value;
    }
    table.rows.push_back(std::move(row));
}

void TestWorld::AddCopy(const std::string& file, const Fields& key, const Fields& changes) {
    CSampleTable& table = Table(file);
    std::vector<size_t> rows = Select(table, file, key);
    if (rows.size() != 1) {
        ADD_FAILURE() << Describe(key) << " selects " << rows.size() << " rows of " << file << ", not one";
        return;
    }
    // A copy, not a reference: the source row must keep its values. Nothing checks that the
    // changes make the new row distinct, so without a new key value both rows match the old key
    // and a later Set with it fails.
    CSampleTable::Row row = table.rows[rows[0]];
    for (const auto& [field, value] : changes) {
        int index = FieldOf(table, file, field);
        if (index >= 0) row[static_cast<size_t>(index)] = value;
    }
    table.rows.push_back(std::move(row));
}

void TestWorld::DropField(const std::string& file, const std::string& field) {
    CSampleTable& table = Table(file);
    int index = FieldOf(table, file, field);
    if (index < 0) return;
    // The field and its cell in each row go together; otherwise later cells would be read under
    // the wrong field.
    table.fields.erase(table.fields.begin() + index);
    for (CSampleTable::Row& row : table.rows)
        row.erase(row.begin() + index);
}

void TestWorld::RemoveTable(const std::string& file) {
    // Only the table in memory goes here; a file already written stays until the next Write.
    if (!m_tables.erase(Key(file))) ADD_FAILURE() << "the world has no table " << file;
}

CSampleVariant TestWorld::ApplyVariant(const std::string& name) {
    CSampleVariant variant;
    std::string error;
    // Apply runs only if the variant was read, and either failure leaves its reason in error. The
    // variant is returned in both cases.
    if (!LoadSampleVariant(SampleDataSourceDir(), name, variant, error) || !variant.Apply(m_tables, error))
        ADD_FAILURE() << error;
    return variant;
}

std::string TestWorld::Value(const std::string& file, const Fields& key, const std::string& field) const {
    const CSampleTable& table = Table(file);
    std::vector<size_t> rows = Select(table, file, key);
    // Looked up before the row count is checked, so a wrong field is reported even when the key is
    // wrong too. An empty cell also answers "", and only the recorded failure tells the two apart.
    int index = FieldOf(table, file, field);
    if (rows.size() != 1) {
        ADD_FAILURE() << Describe(key) << " selects " << rows.size() << " rows of " << file << ", not one";
        return "";
    }
    return index >= 0 ? table.rows[rows[0]][static_cast<size_t>(index)] : "";
}

void TestWorld::Write() {
    // The environment keeps a table open while it has users: this one goes before files change.
    m_env.reset();
    namespace fs = std::filesystem;
    // On the first write m_written is empty, so every table counts as changed.
    Tables changed;
    for (const auto& [path, table] : m_tables) {
        auto it = m_written.find(path);
        if (it == m_written.end() || !(it->second == table)) changed.emplace(path, table);
    }
    std::string error;
    // A failed write throws before m_written is updated, so the next Write tries the same tables
    // again.
    if (!WriteSampleTables(changed, GameDir(), nullptr, error)) {
        ADD_FAILURE() << error;
        throw std::runtime_error(error);
    }
    // Dropping the entry along with the file matters: a table that Reset brings back then counts
    // as new and is written again.
    for (auto it = m_written.begin(); it != m_written.end();) {
        if (m_tables.count(it->first)) {
            ++it;
            continue;
        }
        std::error_code ec;
        fs::remove(fs::path(GameDir()) / it->first, ec);
        it = m_written.erase(it);
    }
    for (auto& [path, table] : changed)
        m_written[path] = std::move(table);
    m_env.reset(CDBEnvironmentFactory());
}

IDBenvironment* TestWorld::Env() {
    // After a finished load the environment is gone, so this writes any pending edits and opens a
    // new one; while one is open, edits are not looked at.
    if (!m_env) Write();
    return m_env.get();
}

// Code 1 means the load has further steps to go, and any other code ends it. LoadSteps(2) on a
// good set therefore ends with code 1 and keeps the environment open.
GlobalLoadResult TestWorld::LoadSteps(int last) {
    Write();
    GlobalDataResetForTests();
    GlobalLoadResult result;
    const std::string globals = Globals();
    for (int call = 1; call <= last; ++call) {
        result = GlobalDataLoad(globals.c_str(), m_env.get());
        if (result.code != 1) break;
    }
    // A finished load (whole or failed) needs the environment no more. Letting it go ends this
    // world's use of the table cache, so the tables of other tests in the same program close and
    // pack as they would on their own.
    if (result.code != 1) m_env.reset();
    return result;
}

CGlobalData& TestWorld::Build() {
    GlobalLoadResult result = LoadSteps(2);
    // The expected code is 1, not 0, because two calls leave the load unfinished.
    if (result.code != 1) {
        ADD_FAILURE() << "the texts and enumerations of the world do not load: " << result.message.c_str();
        throw std::runtime_error(result.message.c_str());
    }
    return Holder();
}

CGlobalData& TestWorld::Holder() {
    CGlobalData* holder = GlobalDataHolder();
    if (!holder) {
        ADD_FAILURE() << "no global data holder";
        throw std::runtime_error("no global data holder");
    }
    return *holder;
}

namespace {

// Loads the world's global data whole unless the process holds it; false with a failure otherwise.
bool WorldGlobalsLoaded(TestWorld& world) {
    // Global data already held is taken as it is, without comparing it to the tables; edits made
    // since that load need LoadAll to count.
    if (GlobalDataGet()) return true;
    const GlobalLoadResult result = world.LoadAll();
    if (result.code != 0 || !GlobalDataGet()) {
        ADD_FAILURE() << "the world's global data does not load: " << result.message.c_str();
        return false;
    }
    return true;
}

} // namespace

std::unique_ptr<CNorvastScenarioMap> TestWorld::SampleScenario() {
    if (!WorldGlobalsLoaded(*this)) return nullptr;
    std::string error;
    std::unique_ptr<CNorvastScenarioMap> map = CSampleScenarioBuilder().Build(error);
    if (!map) ADD_FAILURE() << "the sample scenario cannot be built: " << error;
    return map;
}

std::string TestWorld::WriteSampleScenario() {
    if (!WorldGlobalsLoaded(*this)) return "";
    std::string error;
    if (!WriteSampleScenarioFile(GameDir(), error)) {
        ADD_FAILURE() << "the sample scenario file cannot be written: " << error;
        return "";
    }
    return SampleScenarioPath(GameDir());
}

std::unique_ptr<CNorvastScenarioMap> TestWorld::LoadSampleScenario() {
    const std::string path = WriteSampleScenario();
    // The failure is already recorded by the writer, so none is added here.
    if (path.empty()) return nullptr;
    auto map = std::make_unique<CNorvastScenarioMap>(CSampleScenarioBuilder::SampleScenarioId());
    std::string error;
    if (!LoadScenarioFile(*map, path, error)) {
        ADD_FAILURE() << "the sample scenario file does not load: " << error;
        return nullptr;
    }
    return map;
}

std::unique_ptr<CNorvastScenarioMap> TestWorld::SecondScenario() {
    if (!WorldGlobalsLoaded(*this)) return nullptr;
    std::string error;
    std::unique_ptr<CNorvastScenarioMap> map =
        CSampleScenarioBuilder(CSampleScenarioBuilder::SecondContent()).Build(error);
    if (!map) ADD_FAILURE() << "the second sample scenario cannot be built: " << error;
    return map;
}

std::string TestWorld::WriteSampleScenarioTables() {
    if (!WorldGlobalsLoaded(*this)) return "";
    std::string error;
    // The leading :: picks the free function; without it the name would find this member.
    if (!::WriteSampleScenarioTables(GameDir(), error)) {
        ADD_FAILURE() << "the sample scenario tables cannot be written: " << error;
        return "";
    }
    return SampleScensPath(GameDir());
}

std::string TestWorld::Error(const std::function<void()>& run) {
    try {
        run();
    } catch (const KyDbException& e) {
        return e.what();
    }
    return "";
}

CNorvastID CreateStackFrom(INorvastObjectMap* map, const char* leaderType, const CKyPoint& from) {
    const CNorvastID type = Id(leaderType);
    const CNorvastMap* terrain = GetNorvastMap(map);
    // Without a terrain the side is 0, so neither loop runs and the call ends in the failure
    // below.
    const int32_t side = terrain ? terrain->GetSide() : 0;
    for (int32_t y = from.y; y < side; ++y)
        for (int32_t x = from.x; x < side; ++x) {
            if (!VisitorCreateStack(type, CKyPoint(x, y), 0, map, kVisitorCheck)) continue;
            // Asked for before the stack is made, while the map's next stack id is still the one
            // the new stack is to take.
            const CNorvastID id = map->GetNextId(kIdTypeStack);
            EXPECT_TRUE(VisitorCreateStack(type, CKyPoint(x, y), 0, map, kVisitorApply));
            return id;
        }
    ADD_FAILURE() << "no free cell for a stack from " << from.x << "," << from.y;
    return CNorvastID();
}

CNorvastID AddUnitAt(INorvastObjectMap* map, const CNorvastID& holder, const char* type, int32_t place) {
    if (!VisitorAddUnitToGroup(Id(type), holder, place, 0, false, map, kVisitorApply)) return CNorvastID();
    // The visitor's answer is used only as success or refusal, so the new unit's id is read back
    // from its place in the group.
    const CNorUnitGroup* group = GetUnitGroupOf(map, holder);
    return group ? group->GetUnitIdByPosition(place) : CNorvastID();
}

// Groups come in the order of the types given, then in the map's order; a type given twice lists
// its groups twice.
std::vector<CNorvastID> ComputerBattleGroups(const INorvastObjectMap* map, std::initializer_list<int> types) {
    std::vector<CNorvastID> groups;
    for (int type : types)
        for (iterator_omap it(map, type); !it.IsEnd(); it.Next()) {
            const CNorvastID id = *it.GetId();
            const CNorUnitGroup* group = GetUnitGroupOf(map, id);
            if (!group || CountLivingUnits(map, group) == 0) continue;
            const CNorvastID owner = GetOwnerIdOf(map, id);
            // A group with an empty owner is kept; only an owner that is a human player rules it
            // out.
            if (!owner.IsEmpty() && IsHumanPlayer(owner, map)) continue;
            groups.push_back(id);
        }
    return groups;
}

} // namespace kytest
