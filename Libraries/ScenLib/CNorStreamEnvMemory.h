#pragma once
// The memory stream environment: copies scenario objects within the process. It streams as a save
// file does (its type is the file's, so every field a file carries travels), but keeps the values
// themselves, back to back per kind, without names, records or limits on texts: what one stream
// routine writes, the same routine reads back in the same order into a new object. A value read
// where none of its kind is left throws "StreamMemory: Nothing left to read".
//
// CloneScenarioObject builds the copy: an empty object of the class from the stream registry, filled
// from the original's fields through its own stream routine. RestoreScenarioObject puts a copy's
// fields back into the object itself, so that every pointer to it sees it as the copy holds it.
#include "GlobalData/CCurrency.h"
#include "KyBase/b_s.h"
#include "KyBase/refcount_ptr.h"
#include "ScenLib/INorvastStream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class INorScenarioObject;
class INorvastObjectMap;

class CNorStreamEnvMemory final : public INorvastStreamEnv,
                                  public INorvastStream,
                                  public INorvastStreamCount {
public:
    // Writing, with nothing written yet.
    CNorStreamEnvMemory();
    ~CNorStreamEnvMemory() override;
    CNorStreamEnvMemory(const CNorStreamEnvMemory&) = delete;
    CNorStreamEnvMemory& operator=(const CNorStreamEnvMemory&) = delete;

    // Turns to reading what was written, from its start.
    void StartReading();
    // While reading: whether every value written has been read.
    bool IsAllRead() const;

    int GetEnvType() const override { return kStreamEnvFile; }
    bool IsWriting() const override { return !m_reading; }
    bool IsReading() const override { return m_reading; }
    const char* GetErrors() const override;
    void AddError(const char* text) override;
    INorvastStreamCount* GetCountStream() override { return this; }
    // One record stream serves every name and key list.
    INorvastStream* FindStream(const char*, const CStreamKeys&) override { return this; }
    void OpenStream(const char*, const CStreamKeys&) override {}
    void CloseStream(INorvastStream*, const char*, const CStreamKeys&) override {}
    void BegObject(const CNorvastID&) override {}
    void EndObject(const CNorvastID&) override {}

    INorvastStreamEnv* GetEnv() const override { return const_cast<CNorStreamEnvMemory*>(this); }
    void BegRecord() override {}
    void EndRecord() override {}
    // Every field a writer asks for is written, so a reader finds every one.
    bool HasField(const char*) override { return true; }
    void StreamString(const char* name, char* buffer, int32_t capacity) override;
    void StreamInt(const char* name, int32_t* value) override;
    void StreamByte(const char* name, uint8_t* value) override;
    void StreamBool(const char* name, bool* value) override;
    void StreamBinary(const char* name, void* bytes, int32_t* length, int32_t capacity) override;
    void StreamId(const char* name, CNorvastID* id) override;
    void StreamCurrency(const char* name, CCurrency* value) override;
    void StreamText(const char* name, ScenarioText* text) override;

    void StreamCount(int32_t type, const CNorvastID& owner, int32_t* count) override;
    bool HasCount(const CNorvastID&) override { return true; }

private:
    void StreamNumber(const char* name, int32_t& value);
    void StreamTextValue(const char* name, b_s& text);

    bool m_reading = false;
    b_s m_errors;
    std::vector<int32_t> m_numbers;
    std::vector<b_s> m_texts;
    std::vector<CCurrency> m_amounts;
    std::vector<uint8_t> m_bytes;
    size_t m_numberAt = 0;
    size_t m_textAt = 0;
    size_t m_amountAt = 0;
    size_t m_byteAt = 0;
};

// A new object of the same class and identifier holding the same fields, made through the class's
// registered factory and its stream routine; `map` is handed to both stream calls. Empty when the
// class is not registered or its fields cannot be streamed (an unresolved enumeration, no global
// data to read one back).
refcount_ptr<INorScenarioObject> CloneScenarioObject(const INorScenarioObject& object,
                                                     INorvastObjectMap* map);
// Streams the fields of `kept` into `object`, of the same class; false when the classes differ or
// streaming fails (the object may then hold some of the fields).
bool RestoreScenarioObject(INorScenarioObject& object, const INorScenarioObject& kept,
                           INorvastObjectMap* map);
