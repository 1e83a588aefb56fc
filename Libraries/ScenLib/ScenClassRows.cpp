/*
 * Turns the class list into a constant table, whose rows each carry a class's names, id type,
 * stream and a function that makes an object of it.
 */
#include "ScenLib/ScenClassRows.h"

#include "ScenLib/ScenStreamClassList.h"

namespace {

// The lambda captures nothing, so it converts to the row's plain function pointer.
#define SCENLIB_CLASS_ROW(cls, name, idType, table, ...)                                                     \
    {#cls, name, idType, table,                                                                              \
     [](const CNorvastID& id) { return std::unique_ptr<INorScenarioObject>(new cls(id)); }},
const ScenClassRow kScenClassRows[] = {SCENLIB_STREAM_CLASSES(SCENLIB_CLASS_ROW)};
#undef SCENLIB_CLASS_ROW

} // namespace

const ScenClassRow* GetScenClassRows(size_t& count) {
    count = std::size(kScenClassRows);
    return kScenClassRows;
}
