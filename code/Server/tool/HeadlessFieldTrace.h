/*
 * Turns a mismatch between two sorted lists of object records into one line of text for a failure
 * message. HeadlessFirstDifference finds the ids whose records are not in both lists, takes the
 * lowest, and has HeadlessObjectFields stream that object from each map into a fresh
 * HeadlessFieldTraceEnv. The two field lists are then compared index by index, and the raw records
 * serve as fallback when the lists agree. Both maps must still be in the state the records were
 * taken from, or the text describes something else.
 */
#pragma once
// Names what differs between two copies of a scenario: an object whose records differ is streamed
// once more into an environment that writes like the network one (same type, so the same branches
// run) but keeps each field as "name=value", so the first field whose value differs can be named.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenarioText.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

class HeadlessFieldTraceEnv final : public INorvastStreamEnv,
                                    public INorvastStream,
                                    public INorvastStreamCount {
public:
    std::vector<std::string> fields;

    int GetEnvType() const override { return kStreamEnvNetwork; }
    // As the stream claims to write, objects hand over pointers to their current values; the
    // methods below only read through them, so tracing leaves the object as it was.
    bool IsWriting() const override { return true; }
    bool IsReading() const override { return false; }
    const char* GetErrors() const override { return ""; }
    // Errors reported this way leave no mark in the trace; only an exception does.
    void AddError(const char*) override {}
    INorvastStreamCount* GetCountStream() override { return this; }
    // Every named stream is this same object, so fields from all of them land in one list in call
    // order.
    INorvastStream* FindStream(const char*, const CStreamKeys&) override { return this; }
    void OpenStream(const char*, const CStreamKeys&) override {}
    void CloseStream(INorvastStream*, const char*, const CStreamKeys&) override {}
    void BegObject(const CNorvastID&) override {}
    void EndObject(const CNorvastID&) override {}
    // The cast is sound as long as no environment is itself declared const.
    INorvastStreamEnv* GetEnv() const override { return const_cast<HeadlessFieldTraceEnv*>(this); }
    void BegRecord() override {}
    void EndRecord() override {}
    bool HasField(const char*) override { return true; }
    void StreamString(const char* name, char* buffer, int32_t capacity) override {
        // The search stops at the capacity, so a buffer without a terminator is not overrun; a
        // negative capacity gives an empty string.
        Add(name, std::string(buffer, std::find(buffer, buffer + std::max(capacity, 0), '\0')));
    }
    void StreamInt(const char* name, int32_t* value) override { Add(name, std::to_string(*value)); }
    void StreamByte(const char* name, uint8_t* value) override { Add(name, std::to_string(*value)); }
    void StreamBool(const char* name, bool* value) override { Add(name, *value ? "true" : "false"); }
    void StreamBinary(const char* name, void* bytes, int32_t* length, int32_t) override {
        static const char kHex[] = "0123456789abcdef";
        std::string text;
        for (int32_t i = 0; i < *length; ++i) {
            const uint8_t byte = static_cast<const uint8_t*>(bytes)[i];
            // High half first: byte 167 becomes "a7".
            text += kHex[byte >> 4];
            text += kHex[byte & 15];
        }
        Add(name, text);
    }
    void StreamId(const char* name, CNorvastID* id) override {
        char text[CNorvastID::kTextSize];
        Add(name, id->ToString(text));
    }
    void StreamCurrency(const char* name, CCurrency* value) override {
        char text[64] = {};
        Add(name, value->ToString(text));
    }
    void StreamText(const char* name, ScenarioText* text) override { Add(name, text->c_str()); }
    void StreamCount(int32_t, const CNorvastID&, int32_t* count) override {
        Add("(count)", std::to_string(*count));
    }
    bool HasCount(const CNorvastID&) override { return true; }

private:
    void Add(const char* name, const std::string& value) {
        fields.push_back(std::string(name ? name : "?") + "=" + value);
    }
};

// The fields of the object as it streams them; "(not in this copy)" when the map has no such object.
inline std::vector<std::string> HeadlessObjectFields(CNorvastScenarioMap& map, const CNorvastID& id) {
    INorScenarioObject* object = map.FindObject(id);
    if (!object) return {"(not in this copy)"};
    HeadlessFieldTraceEnv env;
    try {
        object->Stream(&map, &env);
    } catch (...) {
        // Fields gathered before the throw stay, so a failure after three fields puts this marker
        // at index 3, where the other copy's fourth field shows the difference.
        env.fields.push_back("(the stream failed)");
    }
    return env.fields;
}

// "S003ST0012 field 7 'Moves': model 12, copy 0" for the first object (in record order) whose
// records differ and its first differing field; empty when the two maps stream alike.
inline std::string HeadlessFirstDifference(CNorvastScenarioMap& model, CNorvastScenarioMap& copy,
                                           const std::vector<std::string>& modelRecords,
                                           const std::vector<std::string>& copyRecords) {
    std::vector<std::string> only;
    // Both lists must be sorted the same way. An object changed in place leaves two entries here,
    // the model's record and the copy's.
    std::set_symmetric_difference(modelRecords.begin(), modelRecords.end(), copyRecords.begin(),
                                  copyRecords.end(), std::back_inserter(only));
    if (only.empty()) return {};
    std::sort(only.begin(), only.end());
    const std::string idText = only.front().substr(0, only.front().find(':'));
    const CNorvastID id = CNorvastID::FromString(idText.c_str());
    const std::vector<std::string> a = HeadlessObjectFields(model, id);
    const std::vector<std::string> b = HeadlessObjectFields(copy, id);
    std::string text = idText;
    bool named = false;
    // Runs to the longer list, so an extra field at the end is still found, set against "(none)".
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string left = i < a.size() ? a[i] : "(none)";
        const std::string right = i < b.size() ? b[i] : "(none)";
        if (left == right) continue;
        // The index counts from 0 and each side carries its name, as in "field 7: model Moves=12,
        // copy Moves=0".
        text += " field " + std::to_string(i) + ": model " + left + ", copy " + right;
        named = true;
        break;
    }
    if (!named) {
        // The fields read alike as text (identifiers that print the same, say): name the first byte
        // of the records that differs.
        const auto recordOf = [&idText](const std::vector<std::string>& records) {
            // The colon is part of the match, so an id that is only the beginning of a longer one
            // does not match.
            for (const std::string& record : records)
                if (record.compare(0, idText.size() + 1, idText + ":") == 0)
                    return record.substr(idText.size() + 1);
            return std::string("(none)");
        };
        const std::string left = recordOf(modelRecords);
        const std::string right = recordOf(copyRecords);
        // When one record is the beginning of the other, this ends at the shorter one's length,
        // and its excerpt below is empty.
        size_t at = 0;
        while (at < left.size() && at < right.size() && left[at] == right[at])
            ++at;
        // Two characters make a byte: a difference at character 5 is byte 2, and the excerpts
        // start at character 4, at most 8 bytes long.
        text += " byte " + std::to_string(at / 2) + " of the records (model " +
                std::to_string(left.size() / 2) + " bytes, copy " + std::to_string(right.size() / 2) +
                "): model " + left.substr(at & ~size_t(1), 16) + ", copy " +
                right.substr(at & ~size_t(1), 16);
    }
    std::vector<std::string> ids;
    for (const std::string& record : only) {
        const std::string other = record.substr(0, record.find(':'));
        // Keeps one entry per object, since a changed object appears twice in the list.
        if (std::find(ids.begin(), ids.end(), other) == ids.end()) ids.push_back(other);
    }
    text += "; objects that differ: " + std::to_string(ids.size()) + ":";
    // The total above counts all ids, but at most eight are listed: 11 objects give "11:", eight
    // ids and " ...".
    for (size_t i = 0; i < ids.size() && i < 8; ++i)
        text += " " + ids[i];
    return text + (ids.size() > 8 ? " ..." : "");
}
