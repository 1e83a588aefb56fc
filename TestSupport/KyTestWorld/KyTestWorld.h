#pragma once
// The world of every test that needs global data: the valid sample Globals (the tables of the
// sample data set), changed by the test a field, a row or a table at a time, written through our
// dBASE engine into a temporary game folder and loaded into the process's holder, the first steps
// only, up to a step or whole. A fault shows with the smallest fixture: the valid set and one
// change. Builders of larger worlds (a sample scenario) grow on top of this one.
//
// Tables are named by their file in the Globals folder ("GUnits.dbf"), or by their path in the
// game folder for other folders ("Scens/S01.dbf"). Values are texts as the tables store them: a
// number in decimal, a logical as T or F, a text in UTF-8 (written in the data's code page). A
// value is stored as it stands, so a numeric field may hold letters.
//
// A row is selected by a key, the values of one or more fields ({{"UNIT_ID", "G000UU0020"}}; an
// empty key selects every row, the one row of "GVars.dbf" for instance); a change that selects no
// row, or names a field or table the set lacks, fails the calling test.
//
// The world also hands out the sample scenarios, built in code on its global data, written into its
// game folder as the sample-data builder writes them (the file and the scenario tables), and loaded
// back.
//
// Worlds load into the process's holder of the global data, so a test uses one world at a time.
#include "GlobalData/CGlobalData.h"
#include "GlobalData/CNorvastID.h"
#include "KyDbf/CProxyCodeBaseEnv.h"
#include "SampleData/CSampleTable.h"
#include "SampleData/CSampleVariant.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "TestSupport/KyTestSupport.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kytest {

// The identifier written as `text` ("G000UU0020").
inline CNorvastID Id(const char* text) {
    return CNorvastID::FromString(text);
}
inline CNorvastID Id(const std::string& text) {
    return CNorvastID::FromString(text.c_str());
}

class TestWorld {
public:
    // Field name -> value.
    using Fields = std::map<std::string, std::string>;
    // Every table of the set, by its path in the game folder ("Globals/GUnits.dbf").
    using Tables = std::map<std::string, CSampleTable>;

    // The valid set in a new temporary game folder; the process's global data is reset.
    TestWorld();
    // Resets the process's global data again and removes the folder.
    ~TestWorld();
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    // The game folder, its Globals folder, and a table's name as the loaders report it.
    const std::string& GameDir() const { return m_dir.Path(); }
    std::string Globals() const { return m_dir / "Globals"; }
    std::string TableName(const std::string& file) const { return Globals() + "/" + file; }

    // A table as changed so far, for changes the functions below do not make (reordering rows,
    // changing a field's width); a table the set lacks throws std::out_of_range.
    CSampleTable& Table(const std::string& file);
    const CSampleTable& Table(const std::string& file) const;
    // Back to the valid set (written at the next write), or to the base a test set.
    void Reset();
    // Reset goes back to the tables as they are now: the valid set with the changes every case of a
    // test shares.
    void SetBase() { m_base = m_tables; }

    // Sets fields of the one row `key` selects.
    void Set(const std::string& file, const Fields& key, const Fields& values);
    void Set(const std::string& file, const std::string& keyField, const std::string& keyValue,
             const std::string& field, const std::string& value) {
        Set(file, {{keyField, keyValue}}, {{field, value}});
    }
    // Removes every row `key` selects (at least one).
    void Remove(const std::string& file, const Fields& key);
    // Appends a row; fields it does not name stay blank.
    void Add(const std::string& file, const Fields& values);
    // Appends a copy of the one row `key` selects, with `changes`.
    void AddCopy(const std::string& file, const Fields& key, const Fields& changes);
    // The field goes from the table, with its value in every row.
    void DropField(const std::string& file, const std::string& field);
    // The table is not written at all.
    void RemoveTable(const std::string& file);
    // Applies the named variant of the sample data's Broken folder and answers it (for its step,
    // result and message).
    CSampleVariant ApplyVariant(const std::string& name);

    // How many rows `key` selects.
    size_t Count(const std::string& file, const Fields& key) const {
        return Select(Table(file), file, key).size();
    }
    // The value of `field` in the one row `key` selects ("" with a failure when there is none).
    std::string Value(const std::string& file, const Fields& key, const std::string& field) const;
    std::string Value(const std::string& file, const std::string& keyField, const std::string& keyValue,
                      const std::string& field) const {
        return Value(file, {{keyField, keyValue}}, field);
    }
    // The value the set's table of enumeration L gives the constant `text`: Constant<LUnitBranch>("L_HERO").
    template <class L>
    std::string Constant(const std::string& text) const {
        return Value(L::kFileName, "TEXT", text, "ID");
    }

    // Writes the tables changed since the last write (removing those taken away) and starts a
    // new user of the dBASE environment, which sees the files as now written.
    void Write();
    // That user; writes first when nothing is written yet.
    IDBenvironment* Env();
    // Writes, resets the process's global data and runs the loader's calls 1 to `last`, stopping
    // at a failure; the result of the last call run. LoadSteps(6) loads everything.
    GlobalLoadResult LoadSteps(int last);
    GlobalLoadResult LoadAll() { return LoadSteps(6); }
    // LoadSteps(2), which must succeed: the holder with the texts and the 31 enumerations, into whose
    // slots a test puts the tables it loads or builds itself.
    CGlobalData& Build();
    // The process's holder as the last load left it (fails the test when there is none).
    CGlobalData& Holder();

    // The sample scenario built in code on the world's global data, which is loaded whole first when
    // the process holds none. Null, failing the calling test, when it cannot be built.
    std::unique_ptr<CNorvastScenarioMap> SampleScenario();
    // Writes the sample scenario file into the game folder ("Exports/Sample.sg") as the sample-data
    // builder does, and answers its path ("" with a failure when it cannot be written).
    std::string WriteSampleScenario();
    // That file written and loaded into a new map of the sample scenario; null with a failure when
    // it does not load.
    std::unique_ptr<CNorvastScenarioMap> LoadSampleScenario();
    // The second sample scenario ("S002SC0000") built in code, as SampleScenario.
    std::unique_ptr<CNorvastScenarioMap> SecondScenario();
    // Writes the scenario tables with both sample scenarios into the game folder ("Scens") as the
    // sample-data builder does, and answers their folder ("" with a failure when they cannot be
    // written).
    std::string WriteSampleScenarioTables();

    // Runs `run`; the message of the KyDbException it throws, or "" when it throws none.
    static std::string Error(const std::function<void()>& run);

private:
    std::string Key(const std::string& file) const;
    // The indices of the rows `key` selects; a failure when a key field is missing.
    std::vector<size_t> Select(const CSampleTable& table, const std::string& file, const Fields& key) const;
    int FieldOf(const CSampleTable& table, const std::string& file, const std::string& field) const;

    TempDir m_dir;
    // What Reset goes back to.
    Tables m_base;
    Tables m_tables;
    // What the game folder holds, to write only what changed.
    Tables m_written;
    std::unique_ptr<CProxyCodeBaseEnv> m_env;
};

// A stack led by a new unit of `leaderType`, made through the create-stack visitor on the first cell
// that takes it, row by row from `from` down to the map's last row (each row from from.x on); the
// empty id, and a failure of the calling test, when no cell does.
CNorvastID CreateStackFrom(INorvastObjectMap* map, const char* leaderType, const CKyPoint& from);
// A new unit of `type` in the group of `holder` at `place`, through the add-unit visitor; the empty
// id when the visitor refuses.
CNorvastID AddUnitAt(INorvastObjectMap* map, const CNorvastID& holder, const char* type, int32_t place);
// The groups of the map of the given object types (stacks, fortifications, ruins) that can fight a
// battle the computer plays: with a living unit, and no human owner.
std::vector<CNorvastID> ComputerBattleGroups(const INorvastObjectMap* map, std::initializer_list<int> types);

} // namespace kytest
