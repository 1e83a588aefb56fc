#pragma once
// The stream family through which every scenario object reads and writes its fields: an
// environment for one whole transfer (a save file, the scenario tables, one network message), the
// record streams opened in it by name and key list, and its count stream for the lengths of lists.
// One stream routine per object serves both directions: on writing every Stream operation takes
// the value from its argument, on reading it overwrites the argument.
#include <cstdint>

class CCurrency;
class CNorvastID;
class CStreamKeys;
class INorvastStream;
class INorvastStreamCount;
class ScenarioText;

// The values of GetEnvType.
inline constexpr int kStreamEnvNetwork = 0;
inline constexpr int kStreamEnvFile = 1;
inline constexpr int kStreamEnvDatabase = 2;

// The buffer every text field is read into holds at least this many bytes: 256 characters and the
// terminating zero.
inline constexpr int32_t kStreamStringBuffer = 257;

class INorvastStreamEnv {
public:
    virtual ~INorvastStreamEnv();
    virtual int GetEnvType() const = 0;
    // Exactly one of the two holds for the environment's whole life.
    virtual bool IsWriting() const = 0;
    virtual bool IsReading() const = 0;
    // True for the schema-recording environment: a write that keeps only the fields' names and
    // kinds, and so takes any value; the checks that keep a value that could never be read back
    // from being written skip it.
    virtual bool IsRecordingSchema() const { return false; }
    // The error text collected so far; null while no error was added.
    virtual const char* GetErrors() const = 0;
    // Appends the text and "\n" to the error text.
    virtual void AddError(const char* text) = 0;
    // Owned by the environment.
    virtual INorvastStreamCount* GetCountStream() = 0;
    // The stream open under this name and key list, or null.
    virtual INorvastStream* FindStream(const char* name, const CStreamKeys& keys) = 0;
    // Opens the stream for this name and key list; the caller fetches it with FindStream.
    virtual void OpenStream(const char* name, const CStreamKeys& keys) = 0;
    virtual void CloseStream(INorvastStream* stream, const char* name, const CStreamKeys& keys) = 0;
    // The stream open under this name and key list; when there is none, opens it and sets `opened`.
    virtual INorvastStream* FindOrOpenStream(const char* name, const CStreamKeys& keys, bool& opened);
    // FindOrOpenStream and CloseStream for a name of at most 15 characters, which `words` also holds
    // as two words: its characters, the first in the lowest byte, then zeros (as an opener keeps
    // it). An environment that compares names a word at a time takes them from there; by default
    // they are FindOrOpenStream and CloseStream.
    virtual INorvastStream* FindOrOpenShort(const char* name, const uint64_t (&words)[2],
                                            const CStreamKeys& keys, bool& opened);
    virtual void CloseShort(INorvastStream* stream, const char* name, const uint64_t (&words)[2],
                            const CStreamKeys& keys);
    // Mark the start and the end of one object's fields.
    virtual void BegObject(const CNorvastID& id) = 0;
    virtual void EndObject(const CNorvastID& id) = 0;
};

// A record stream. A field is addressed by its name (the scenario table's column name); every field
// lies between BegRecord and EndRecord. Value pointers must not be null: a null one is an error of
// the field.
class INorvastStream {
public:
    virtual ~INorvastStream();
    virtual INorvastStreamEnv* GetEnv() const = 0;
    virtual bool IsWriting() const = 0;
    virtual bool IsReading() const = 0;
    virtual const char* GetErrors() const = 0;
    virtual void AddError(const char* text) = 0;
    virtual void BegRecord() = 0;
    virtual void EndRecord() = 0;
    // Whether the field is present; guards the fields that older files lack.
    virtual bool HasField(const char* name) = 0;
    // A zero-terminated text in a buffer of `capacity` bytes; reading never writes past it.
    virtual void StreamString(const char* name, char* buffer, int32_t capacity) = 0;
    virtual void StreamInt(const char* name, int32_t* value) = 0;
    virtual void StreamByte(const char* name, uint8_t* value) = 0;
    virtual void StreamBool(const char* name, bool* value) = 0;
    // A block of bytes and its length; on reading the length is read too, and at most `capacity`
    // bytes are stored.
    virtual void StreamBinary(const char* name, void* bytes, int32_t* length, int32_t capacity) = 0;
    virtual void StreamId(const char* name, CNorvastID* id) = 0;
    virtual void StreamCurrency(const char* name, CCurrency* value) = 0;
    virtual void StreamText(const char* name, ScenarioText* text) = 0;
};

// The lengths of the lists that objects stream in streams of their own.
class INorvastStreamCount {
public:
    virtual ~INorvastStreamCount();
    // Writes or reads the number of entries of the list `owner` streams; `type` is a count type of
    // CStreamCountTypes.
    virtual void StreamCount(int32_t type, const CNorvastID& owner, int32_t* count) = 0;
    // Whether a count for this owner is present.
    virtual bool HasCount(const CNorvastID& owner) = 0;
};
