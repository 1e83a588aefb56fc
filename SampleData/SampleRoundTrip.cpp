/*
 * Streams a scenario out and back by file, tables and message, and compares each copy with the
 * source as sorted lists of text. CheckRoundTrips drives this: the source's object records are
 * taken before the first write, and each trip loads into a new map made with the source's id.
 * SameRecords needs sorted lists, which ObjectRecordSet and EventContents deliver and WithoutIds
 * keeps in order. The first step that fails ends the check, so later trips are not run.
 */
#include "SampleData/SampleRoundTrip.h"

#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CNorEvent.h"
#include "ScenLib/CNorQuestLog.h"
#include "ScenLib/Common/iterator_omap.h"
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
    // set_difference needs both lists sorted and counts duplicates: with a, a, b expected and a,
    // b, c read, the second a is missing and c is extra.
    std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(),
                        std::back_inserter(missing));
    std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(),
                        std::back_inserter(extra));
    // A changed object turns up in both lists, with its old text among the lost and its new text
    // among the new, though the first of each may belong to different objects.
    error = trip + ": " + std::to_string(expected.size()) + " records written, " +
            std::to_string(actual.size()) + " read" +
            (missing.empty() ? "" : "; first lost: " + missing.front().substr(0, 120)) +
            (extra.empty() ? "" : "; first new: " + extra.front().substr(0, 120));
    return false;
}

std::vector<std::string> WithoutIds(std::vector<std::string> records, const std::vector<CNorvastID>& ids) {
    for (const CNorvastID& id : ids) {
        // The colon ends the id as ObjectRecordSet writes it, so an id does not match a longer one
        // that merely begins with the same text.
        const std::string prefix = std::string(id.ToString().c_str()) + ":";
        records.erase(
            std::remove_if(records.begin(), records.end(),
                           [&](const std::string& r) { return r.compare(0, prefix.size(), prefix) == 0; }),
            records.end());
    }
    return records;
}

std::string RaceText(const CNorEvent::RaceSet& races) {
    std::string text;
    for (const LRaceCategory& race : races) text += std::to_string(race.GetValue()) + ",";
    return text;
}

} // namespace

std::vector<std::string> EventContents(const CNorvastScenarioMap& map, bool messageOnly) {
    std::vector<std::string> events;
    for (iterator_omap it(&map, kIdTypeEvent); !it.IsEnd(); it.Next()) {
        const CNorEvent* event = GetEvent(&map, *it.GetId());
        if (!event) continue;
        std::string text = std::string(event->GetId().ToString().c_str()) + " " + event->GetName() + " races " +
                           RaceText(event->GetRaces()) + " verifier " + RaceText(event->GetVerifierRaces()) +
                           (event->IsEnabled() ? " enabled" : " disabled") +
                           (event->OccursOnce() ? " once" : " repeated") + " order " +
                           std::to_string(event->GetOrder()) + " chance " +
                           std::to_string(event->GetChance().Get());
        // Conditions and effects are written in the event's own order, so a copy that holds the
        // same ones rearranged counts as different.
        for (int32_t i = 0; i < event->GetConditionCount(); ++i) {
            const CNorEvCondition* condition = event->GetCondition(i);
            KySet<CNorvastID> ids;
            condition->CollectIds(ids);
            text += " cond " + std::to_string(condition->GetCategory().GetValue());
            for (const CNorvastID& id : ids) text += std::string(" ") + id.ToString().c_str();
        }
        for (int32_t i = 0; i < event->GetEffectCount(); ++i) {
            const CNorEvEffect* effect = event->GetEffect(i);
            if (messageOnly && !IsEvEffectInMessages(*effect)) continue;
            text += " effect " + std::to_string(effect->GetCategory().GetValue()) + "#" +
                    std::to_string(effect->GetNumber());
        }
        events.push_back(text);
    }
    // Each text starts with the event's id, so after sorting the result does not depend on the
    // order in which the map hands out its events.
    std::sort(events.begin(), events.end());
    return events;
}

bool CheckRoundTrips(CNorvastScenarioMap& map, const std::string& folder, std::string& error) {
    const std::vector<std::string> records = ObjectRecordSet(map);

    const std::string file = (std::filesystem::path(folder).parent_path() / "roundtrip.sg").string();
    CNorvastScenarioMap fromFile(map.GetId());
    const bool fileOk = WriteScenarioFile(map, file, error) && LoadScenarioFile(fromFile, file, error);
    std::error_code ec;
    // The file is removed before the result is looked at, so that a failed trip clears it away
    // too; the error code overload keeps a failed removal from throwing.
    std::filesystem::remove(file, ec);
    if (!fileOk) {
        error = "the file: " + error;
        return false;
    }
    const std::vector<std::string> events = EventContents(map, false);
    if (!SameRecords(records, ObjectRecordSet(fromFile), "the file", error) ||
        !SameRecords(events, EventContents(fromFile, false), "the file's events", error))
        return false;

    CNorvastScenarioMap fromTables(map.GetId());
    if (!WriteScenarioTables(map, folder, error) || !LoadScenarioTables(fromTables, folder, error)) {
        error = "the tables: " + error;
        return false;
    }
    // These two are dropped from both sides, so the comparison holds whether or not the loaded map
    // has objects under these ids.
    const std::vector<CNorvastID> untabled = {GetQuestLogId(map.GetId()), GetTurnSummaryId(map.GetId())};
    if (!SameRecords(WithoutIds(records, untabled), WithoutIds(ObjectRecordSet(fromTables), untabled),
                     "the tables", error) ||
        !SameRecords(events, EventContents(fromTables, false), "the tables' events", error))
        return false;

    // A message carries only the win and popup effects of an event; the records stream as a message
    // does and hold no more either.
    std::vector<uint8_t> message;
    CNorvastScenarioMap fromMessage(map.GetId());
    if (!WriteScenarioMessage(map, message, error) ||
        !LoadScenarioMessage(fromMessage, message.data(), message.size(), error)) {
        error = "the message: " + error;
        return false;
    }
    // The source is listed without the effects a message leaves out but the copy is listed in
    // full, so an effect that came through unexpectedly would show as a difference.
    return SameRecords(records, ObjectRecordSet(fromMessage), "the message", error) &&
           SameRecords(EventContents(map, true), EventContents(fromMessage, false), "the message's events",
                       error);
}
