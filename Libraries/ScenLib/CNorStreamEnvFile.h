#pragma once
// The file stream environment: saved games and scenario files (".sg"). After the fixed header
// (ScenarioFileHeader.h) the file is one flat sequence of fields in the order the objects stream
// them, each the field name's characters (no terminator) followed by its value, little-endian:
//   StreamString   int32 L = length + 1, then the characters and the zero
//   StreamInt      int32;  StreamByte: int32 holding the byte;  StreamBool: one byte, 0 or 1
//   StreamBinary   int32 length, then that many bytes
//   StreamId       as a string of the identifier's ten characters
//   StreamCurrency as a string of the amount's text;  StreamText: as a string of the text
//   BegObject / EndObject   "BEGOBJECT" / "ENDOBJECT" and a zero, without a name
//   StreamCount    a field named by the owner identifier's text, holding an int32 count
// Stream names, key lists and records leave no bytes.
//
// Reading translates identifiers of category S to the target scenario's number, so objects saved
// under one scenario number load into a map of another. Opening errors do not throw: they show in
// GetErrors. Field errors throw CNorScenException. Every length read is checked against the bytes
// left and the caller's buffer before anything is copied.
//
// A writing environment writes into "<path>.tmp" and moves it over the path when it is closed
// without errors, so a save that fails leaves the previous file as it was.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyRandom.h"
#include "KyBase/b_s.h"
#include "KyBase/refcount_ptr.h"
#include "KyFile/CStdFile.h"
#include "ScenLib/CStreamKeys.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/StreamOpener.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CKyStream;
class CNorStreamEnvFile;
class SaveSummary;

// A record stream of the file environment: checks that fields lie inside a record and hands them to
// the environment.
class CNorStreamFile final : public INorvastStream {
public:
    explicit CNorStreamFile(CNorStreamEnvFile* env) : m_env(env) {}
    ~CNorStreamFile() override;
    // A stream taken up again for another (name, keys) starts outside a record, as a new one does.
    void Reopen() { m_inRecord = false; }

    INorvastStreamEnv* GetEnv() const override;
    bool IsWriting() const override;
    bool IsReading() const override;
    const char* GetErrors() const override;
    void AddError(const char* text) override;
    // "CNorStreamFile: Already in a record" / "CNorStreamFile: Not in a record".
    void BegRecord() override;
    void EndRecord() override;
    // Works outside records as well.
    bool HasField(const char* name) override;
    void StreamString(const char* name, char* buffer, int32_t capacity) override;
    void StreamInt(const char* name, int32_t* value) override;
    void StreamByte(const char* name, uint8_t* value) override;
    void StreamBool(const char* name, bool* value) override;
    void StreamBinary(const char* name, void* bytes, int32_t* length, int32_t capacity) override;
    void StreamId(const char* name, CNorvastID* id) override;
    void StreamCurrency(const char* name, CCurrency* value) override;
    void StreamText(const char* name, ScenarioText* text) override;

    // Reading, outside a record: the record of an object's class and identifier (the string field
    // "WHAT" and the identifier field "OBJ_ID") in the form every writer gives it, when the bytes
    // read ahead hold it whole. The class's name, of fewer than `capacity` characters and no zero
    // inside, goes into `what` with its zero and its length into `length`; the identifier, as
    // StreamId reads it, into `id`. False, having read nothing, for anything else, which the record's
    // field by field read then takes with its errors.
    bool TryReadObjectRecord(char* what, size_t capacity, size_t& length, CNorvastID& id);

private:
    void RequireRecord() const;
    // The field operations past their fast read: kept out of line, so that the read, which nearly
    // every field of a load takes, does not save and restore the registers the rest needs.
    [[gnu::noinline]] void StreamIntRest(const char* name, int32_t* value);
    [[gnu::noinline]] void StreamByteRest(const char* name, uint8_t* value);
    [[gnu::noinline]] void StreamBoolRest(const char* name, bool* value);
    [[gnu::noinline]] void StreamIdRest(const char* name, CNorvastID* id);

    CNorStreamEnvFile* m_env;
    bool m_inRecord = false;
};

// The count stream of the file environment: one record of the stream "FCount" per count.
class CNorStreamCountFile final : public INorvastStreamCount {
public:
    explicit CNorStreamCountFile(CNorStreamEnvFile* env);
    ~CNorStreamCountFile() override;

    void StreamCount(int32_t type, const CNorvastID& owner, int32_t* count) override;
    bool HasCount(const CNorvastID& owner) override;

private:
    CNorStreamEnvFile* m_env;
    StreamOpener m_opener;
};

class CNorStreamEnvFile final : public INorvastStreamEnv {
public:
    static constexpr const char* kCountStreamName = "FCount";

    // Writing: creates the file and writes its header. The block's server-data length must match
    // `serverData`.
    CNorStreamEnvFile(const char* path, const CNorvastID& scenarioId, const SaveSummary& block,
                      CKyStream* serverData = nullptr);
    // Reading: opens the file and reads its header, whose scenario identifier must be `scenarioId`.
    // Identifiers read are translated to `targetId` (by default `scenarioId`).
    CNorStreamEnvFile(const char* path, const CNorvastID& scenarioId, const CNorvastID* targetId = nullptr);
    // Closes (see Close) when that has not happened.
    ~CNorStreamEnvFile() override;
    CNorStreamEnvFile(const CNorStreamEnvFile&) = delete;
    CNorStreamEnvFile& operator=(const CNorStreamEnvFile&) = delete;

    int GetEnvType() const override { return kStreamEnvFile; }
    bool IsWriting() const override { return !m_reading; }
    bool IsReading() const override { return m_reading; }
    const char* GetErrors() const override;
    void AddError(const char* text) override;
    INorvastStreamCount* GetCountStream() override;
    INorvastStream* FindStream(const char* name, const CStreamKeys& keys) override;
    void OpenStream(const char* name, const CStreamKeys& keys) override;
    void CloseStream(INorvastStream* stream, const char* name, const CStreamKeys& keys) override;
    INorvastStream* FindOrOpenStream(const char* name, const CStreamKeys& keys, bool& opened) override;
    INorvastStream* FindOrOpenShort(const char* name, const uint64_t (&words)[2], const CStreamKeys& keys,
                                    bool& opened) override;
    void CloseShort(INorvastStream* stream, const char* name, const uint64_t (&words)[2],
                    const CStreamKeys& keys) override;
    void BegObject(const CNorvastID& id) override;
    void EndObject(const CNorvastID& id) override;

    // Ends the transfer: writes what is pending and, when writing without errors, moves the file
    // into place; a failure there becomes an error. Answers whether the environment ends without
    // errors. Nothing can be streamed afterwards.
    bool Close();

    const CNorvastID& GetScenarioId() const { return m_scenarioId; }
    // Reading: the modulo generator's state the file's header holds, for a load to restore beside
    // R250's (RestoreRandomState); the start state when the header was refused.
    const RandomModuloState& GetSavedModuloState() const { return m_savedModulo; }
    const CNorvastID& GetTargetId() const { return m_targetId; }
    // Category S identifiers with the target's number; others as they are.
    CNorvastID TranslateId(const CNorvastID& id) const;

    // The field operations, reached through CNorStreamFile.
    bool HasField(const char* name);
    void StreamString(const char* name, char* buffer, int32_t capacity);
    void StreamInt(const char* name, int32_t* value);
    void StreamByte(const char* name, uint8_t* value);
    void StreamBool(const char* name, bool* value);
    void StreamBinary(const char* name, void* bytes, int32_t* length, int32_t capacity);
    void StreamId(const char* name, CNorvastID* id);
    void StreamCurrency(const char* name, CCurrency* value);
    void StreamText(const char* name, ScenarioText* text);

    // Writing: bytes laid out as the field operations write them, for records of many small fields
    // written in one move. Reading, or after an error that closed the file, it throws as a field
    // write does.
    void WriteFieldBytes(const void* bytes, size_t count);

    // The count stream's identifiers are translated to the scenario's own number, the one the file
    // was written under.
    CNorvastID TranslateCountId(const CNorvastID& id) const;

private:
    // The record stream writes identifier fields through TryWriteIdField without a second call.
    friend class CNorStreamFile;

    // Writes the field of a valid identifier straight into the buffer when the environment is
    // writable and the buffer has room; false, having written nothing, otherwise.
    bool TryWriteIdField(const char* name, const CNorvastID& id);
    // The same for a field of a number: its name and the value's low `size` bytes (4 or 1).
    bool TryWriteNumberField(const char* name, uint32_t value, size_t size);
    // The same for a string field: its name and the characters of `text` up to the first zero or
    // the limit, as a string value.
    bool TryWriteStringField(const char* name, const char* text, size_t limit);
    void OpenForReading();
    void FailOpen();
    // The environment's buffer: the one its thread kept from the transfer before, or a new one;
    // given back when the environment closes.
    void TakeBuffer();
    void GiveBackBuffer();
    void StreamFieldId(const char* name);
    // Reading: the identifier field `name` into `id` (not null), translated to the target.
    void ReadIdField(const char* name, CNorvastID* id);
    // Reading, the fast paths of the record stream: a field of a name of at most 15 characters
    // that the bytes read ahead hold whole, with a number of `size` bytes (4 or 1), or with an
    // identifier's text in the form every writer gives it (as ReadIdField reads it). False, having
    // read nothing, for anything else, which the full read then takes with its errors.
    bool TryReadNumberField(const char* name, uint32_t& value, size_t size);
    bool TryReadWrittenIdField(const char* name, CNorvastID& id);
    // The identifier of a text in the form every writer gives it, translated to the target; false
    // for any other text.
    bool ParseTargetId(const char* text, CNorvastID& id);
    // Reading: steps over the object marker (with its zero) when the buffer holds it whole; false,
    // having read nothing, otherwise.
    bool SkipMarker(const char* marker);
    // Reading: the work of CNorStreamFile::TryReadObjectRecord.
    bool TryReadObjectRecord(char* what, size_t capacity, size_t& length, CNorvastID& id);
    void StreamFieldIdSlow(const char* name);
    void StreamStringValue(const char* name, char* buffer, int32_t capacity);
    // A string value's length, characters up to the first zero or the limit, and its zero.
    void WriteStringValue(const char* text, size_t limit);
    void StreamInt32(int32_t& value);
    void WriteBytes(const void* bytes, size_t count);
    void WriteBytesSlow(const void* bytes, size_t count);
    void ReadBytes(void* bytes, size_t count);
    void ReadBytesSlow(void* bytes, size_t count);
    // Makes `count` bytes (at most the buffer's size) readable at the read position.
    void Fill(size_t count);
    // The same on an open file, answering whether it could, without throwing.
    bool ReadAhead(size_t count);
    uint64_t BytesLeft() const;
    void Flush();
    bool OnlyCountStreamOpen() const;
    // A stream's name as the slots hold it: up to 15 characters as their two words
    // (StreamNameWords), so that two short names are the same exactly when their words are; a
    // longer name by its text, with the words {0, kLongName}, which no short name has (its last
    // byte is a zero).
    static constexpr uint64_t kLongName = ~uint64_t{0};
    struct SlotName {
        uint64_t words[2] = {0, 0};
        std::string_view longName;
    };
    static SlotName SlotNameOf(const char* name);
    // The index in m_slots of the open stream of (name, keys), or m_openCount when none is open.
    size_t FindOpen(const SlotName& name, const CStreamKeys& keys) const;
    // The same for a short name's words.
    size_t FindOpenShort(const uint64_t (&words)[2], const CStreamKeys& keys) const;
    // Opens the stream of (name, keys), known not to be open, in the next slot; `longName` is the
    // text of a long name.
    void OpenInSlot(const uint64_t (&words)[2], std::string_view longName, const CStreamKeys& keys);
    // Closes the open stream in slot `at`.
    void CloseSlot(size_t at);
    // The same for one that is not the newest: kept out of line, as an opener closes the newest.
    [[gnu::noinline]] void CloseOlderSlot(size_t at);

    CNorvastID m_scenarioId;
    bool m_reading;
    CStdFile m_file;
    b_s m_path;
    b_s m_writePath; // the temporary file a writing environment fills
    CNorvastID m_targetId;
    RandomModuloState m_savedModulo;
    b_s m_errors;
    bool m_closed = false;
    std::unique_ptr<CNorStreamCountFile> m_count;
    // The streams: the first m_openCount slots are open, the rest closed and kept for reuse. Few are
    // open at a time, but every object opens and closes its own, so a close keeps the slot's key
    // storage and stream for the next open instead of freeing them.
    struct StreamSlot {
        uint64_t words[2] = {0, 0};
        std::string longName; // the name when it is long
        CStreamKeys keys;     // shares the opener's list; emptied at the close
        std::unique_ptr<CNorStreamFile> stream;
        bool count = false; // the count stream's
    };
    std::vector<StreamSlot> m_slots;
    size_t m_openCount = 0;

    bool m_writable = false;       // a writing environment whose file is open
    std::vector<uint8_t> m_buffer; // pending writes (the first m_writeEnd bytes), or bytes read ahead
    bool m_keptBuffer = false;     // m_buffer is the one the thread keeps
    size_t m_writeEnd = 0;
    size_t m_readPos = 0;
    size_t m_readEnd = 0;
    uint64_t m_bufferOffset = 0; // the file offset of m_buffer[0] while reading
    uint64_t m_fileSize = 0;
    // Reading: identifier texts parsed in the usual form (their ten characters as two words) and the
    // identifiers they gave, by a hash of the text. A file names the same few identifiers again and
    // again (an object's own, its owner's, the global types of its pieces). `tail` holds the last
    // two characters and kKnownIdFilled, so that an empty entry matches no text.
    static constexpr uint32_t kKnownIdFilled = 0x10000;
    struct KnownId {
        uint64_t head = 0;
        uint32_t tail = 0;
        CNorvastID id;
    };
    static constexpr int kKnownIdBits = 10;
    KnownId m_knownIds[size_t{1} << kKnownIdBits];
    // Reading: the raw bits that the first six characters of a text in the usual form give
    // (category, number translated to the target, and type), by a hash of those characters. A
    // file's identifiers are of a few types: most texts met for the first time only need their
    // counter parsed. A key of six characters leaves the top bits clear, so kNoPrefix matches none.
    static constexpr uint64_t kNoPrefix = uint64_t{1} << 63;
    struct KnownPrefix {
        uint64_t prefix = kNoPrefix;
        uint32_t high = 0;
    };
    static constexpr int kKnownPrefixBits = 4;
    KnownPrefix m_knownPrefixes[size_t{1} << kKnownPrefixBits];
    // The entry of a text of the usual form, by its first eight characters (`head`) and `tail`.
    KnownId& KnownSlot(const char* text, uint64_t& head, uint32_t& tail);
    // A text of the usual form read as ParseTargetId does, answered from the entries when a text
    // parsed before; false (nothing kept) where ParseTargetId answers false.
    bool ParseKnownId(const char* text, CNorvastID& id);
    // Keeps `id` as what `text` reads as.
    void KeepKnownId(const char* text, const CNorvastID& id);
};
