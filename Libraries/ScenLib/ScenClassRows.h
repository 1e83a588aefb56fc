#pragma once
// The class list (ScenStreamClassList.h) at run time: one row per streamable scenario class, in
// registration order, for what walks every class (the schema recorder, the tests).
#include <cstddef>
#include <memory>

class CNorvastID;
class INorScenarioObject;

struct ScenClassRow {
    const char* className;
    // ".?AV", the class name and "@@", as files and messages carry it.
    const char* registeredName;
    int idType;
    // The stream its records go to; null for a class that streams only counts.
    const char* table;
    // A new object of the class.
    std::unique_ptr<INorScenarioObject> (*make)(const CNorvastID& id);
};

const ScenClassRow* GetScenClassRows(size_t& count);
