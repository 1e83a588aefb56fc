#include "SampleData/SampleRoundTrip.h"

#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CNorQuestLog.h"
#include "ScenLib/CTurnSummary.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// The records of `expected` missing from `actual` and those it holds beyond them: the first of each.
bool SameRecords(const std::vector<std::string>& expected, const std::vector<std::string>& actual,
                 const std::string& trip, std::string& error) {
    if (expected == actual) return true;
    std::vector<std::string> missing, extra;
    std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(),
                        std::back_inserter(missing));
    std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(),
                        std::back_inserter(extra));
    error = trip + ": " + std::to_string(expected.size()) + " records written, " +
            std::to_string(actual.size()) + " read" +
            (missing.empty() ? "" : "; first lost: " + missing.front().substr(0, 120)) +
            (extra.empty() ? "" : "; first new: " + extra.front().substr(0, 120));
    return false;
}

std::vector<std::string> WithoutIds(std::vector<std::string> records, const std::vector<CNorvastID>& ids) {
    for (const CNorvastID& id : ids) {
        const std::string prefix = std::string(id.ToString().c_str()) + ":";
        records.erase(
            std::remove_if(records.begin(), records.end(),
                           [&](const std::string& r) { return r.compare(0, prefix.size(), prefix) == 0; }),
            records.end());
    }
    return records;
}

} // namespace

bool CheckRoundTrips(CNorvastScenarioMap& map, const std::string& folder, std::string& error) {
    const std::vector<std::string> records = ObjectRecordSet(map);

    const std::string file = (std::filesystem::path(folder).parent_path() / "roundtrip.sg").string();
    CNorvastScenarioMap fromFile(map.GetId());
    const bool fileOk = WriteScenarioFile(map, file, error) && LoadScenarioFile(fromFile, file, error);
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if (!fileOk) {
        error = "the file: " + error;
        return false;
    }
    if (!SameRecords(records, ObjectRecordSet(fromFile), "the file", error)) return false;

    CNorvastScenarioMap fromTables(map.GetId());
    if (!WriteScenarioTables(map, folder, error) || !LoadScenarioTables(fromTables, folder, error)) {
        error = "the tables: " + error;
        return false;
    }
    const std::vector<CNorvastID> untabled = {GetQuestLogId(map.GetId()), GetTurnSummaryId(map.GetId())};
    if (!SameRecords(WithoutIds(records, untabled), WithoutIds(ObjectRecordSet(fromTables), untabled),
                     "the tables", error))
        return false;

    // A message carries only the win and popup effects of an event: once scenarios hold events, their
    // records are compared with that in mind.
    std::vector<uint8_t> message;
    CNorvastScenarioMap fromMessage(map.GetId());
    if (!WriteScenarioMessage(map, message, error) ||
        !LoadScenarioMessage(fromMessage, message.data(), message.size(), error)) {
        error = "the message: " + error;
        return false;
    }
    return SameRecords(records, ObjectRecordSet(fromMessage), "the message", error);
}
