#pragma once
// The network stream environment: scenario objects inside one message. It has no tables, names or
// records on the wire: one permanent record stream, and every value goes to or comes from the
// message's byte stream back to back, in the order the stream routines ask for them, little-endian:
//   StreamInt       4 bytes;  StreamByte, StreamBool: 1 byte;  StreamCount: 4 bytes
//   StreamString    int32 length, then the characters (none for a length of 0; a length of 0 or
//                   below reads as the empty text);  StreamText: the same, of at most 255 characters
//   StreamId        the raw 32-bit value;  StreamCurrency: five int32, gold, yellow, orange, white, red
//   StreamBinary    int32 length, then the bytes
// Writer and reader must make the same calls; HasField is always true so every optional field
// travels. A length beyond the caller's buffer or the bytes left is a read error: nothing is copied.
#include "KyBase/b_s.h"
#include "ScenLib/INorvastStream.h"

#include <cstdint>
#include <memory>
#include <vector>

class CKyStream;
class CNorStreamEnvNet;

// The one record stream of the network environment: records only count their nesting.
class CNorStreamNet : public INorvastStream {
public:
    explicit CNorStreamNet(CNorStreamEnvNet* env) : m_env(env) {}
    ~CNorStreamNet() override;

    INorvastStreamEnv* GetEnv() const override;
    bool IsWriting() const override;
    bool IsReading() const override;
    const char* GetErrors() const override;
    void AddError(const char* text) override;
    void BegRecord() override;
    // More records ended than began: "CNorStreamNet: Not in a record" (the depth stays at -1 until
    // the next BegRecord).
    void EndRecord() override;
    bool HasField(const char*) override { return true; }
    void StreamString(const char* name, char* buffer, int32_t capacity) override;
    void StreamInt(const char* name, int32_t* value) override;
    void StreamByte(const char* name, uint8_t* value) override;
    void StreamBool(const char* name, bool* value) override;
    void StreamBinary(const char* name, void* bytes, int32_t* length, int32_t capacity) override;
    void StreamId(const char* name, CNorvastID* id) override;
    void StreamCurrency(const char* name, CCurrency* value) override;
    void StreamText(const char* name, ScenarioText* text) override;

    int32_t GetDepth() const { return m_depth; }

private:
    CNorStreamEnvNet* m_env;
    int32_t m_depth = 0;
};

// Counts travel as plain integers: their type and owner are not on the wire.
class CNorStreamCountNet : public INorvastStreamCount {
public:
    explicit CNorStreamCountNet(CNorStreamEnvNet* env) : m_env(env) {}
    ~CNorStreamCountNet() override;

    void StreamCount(int32_t type, const CNorvastID& owner, int32_t* count) override;
    bool HasCount(const CNorvastID&) override { return true; }

private:
    CNorStreamEnvNet* m_env;
};

class CNorStreamEnvNet : public INorvastStreamEnv {
public:
    // A text longer than this is cut when written.
    static constexpr int32_t kMaxText = 255;

    // Over the message's byte stream, which stays its owner's; its direction is the environment's.
    explicit CNorStreamEnvNet(CKyStream* stream);
    ~CNorStreamEnvNet() override;
    CNorStreamEnvNet(const CNorStreamEnvNet&) = delete;
    CNorStreamEnvNet& operator=(const CNorStreamEnvNet&) = delete;

    int GetEnvType() const override { return kStreamEnvNetwork; }
    bool IsWriting() const override;
    bool IsReading() const override;
    const char* GetErrors() const override;
    void AddError(const char* text) override;
    INorvastStreamCount* GetCountStream() override { return &m_count; }
    // The one record stream, whatever the name and keys.
    INorvastStream* FindStream(const char*, const CStreamKeys&) override { return m_record.get(); }
    void OpenStream(const char*, const CStreamKeys&) override {}
    void CloseStream(INorvastStream*, const char*, const CStreamKeys&) override {}
    void BegObject(const CNorvastID&) override {}
    void EndObject(const CNorvastID&) override {}

    // The field operations, reached through the record stream. Failures throw CNorScenException
    // "Scenario: '<field>' StreamNet: Error reading <kind>" in both directions.
    void StreamString(const char* name, char* buffer, int32_t capacity);
    void StreamInt(const char* name, int32_t* value);
    void StreamByte(const char* name, uint8_t* value);
    void StreamBool(const char* name, bool* value);
    void StreamBinary(const char* name, void* bytes, int32_t* length, int32_t capacity);
    void StreamId(const char* name, CNorvastID* id);
    void StreamCurrency(const char* name, CCurrency* value);
    void StreamText(const char* name, ScenarioText* text);
    // Writes in one move the bytes a run of fields would write one by one (a long list of small
    // records); a failure throws as the field `name` of kind byte would.
    void WriteBytes(const char* name, std::vector<uint8_t>& bytes);

private:
    // Moves `length` (at least 1) bytes; false when the stream cannot.
    bool Transfer(void* bytes, int32_t length);
    void TransferInt(const char* name, int32_t& value, const char* error);

    CKyStream* m_stream;
    b_s m_errors;
    CNorStreamCountNet m_count;
    std::unique_ptr<CNorStreamNet> m_record;
};
