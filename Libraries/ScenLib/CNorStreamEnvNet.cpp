/*
 * Moves the fields of scenario objects into or out of one message's byte stream, with the same
 * calls serving both directions. An object gets the record stream from the environment and streams
 * its fields there; that stream forwards each call to the environment, which checks the pointer it
 * was given and hands the bytes to Transfer. Lengths, numbers, identifiers and amounts take the
 * way through TransferInt, which fixes their byte order. Field names do not travel, they serve the
 * texts of exceptions. The record and count streams point back at the environment that owns them,
 * so they must not outlive it.
 */
#include "ScenLib/CNorStreamEnvNet.h"

#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/CKyStream.h"
#include "PlatformBase/KyByteOrder.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/ScenarioText.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char kErrorInt[] = "StreamNet: Error reading int";
constexpr const char kErrorByte[] = "StreamNet: Error reading byte";
constexpr const char kErrorBool[] = "StreamNet: Error reading bool";
constexpr const char kErrorString[] = "StreamNet: Error reading string";
constexpr const char kErrorBinary[] = "StreamNet: Error reading binary";

// The parts of an amount in their order on the wire.
struct CurrencyPart {
    const char* name;
    int resource;
};
// The order is part of the message format: five plain integers look alike, so two ends with
// different orders would swap amounts without an error. StreamCurrency loops over exactly 5 parts,
// so a new part needs its loops and its array changed too.
constexpr CurrencyPart kCurrencyParts[] = {{"GOLD", CCurrency::kGold},
                                           {"YELLOW", CCurrency::kYellow},
                                           {"ORANGE", CCurrency::kOrange},
                                           {"WHITE", CCurrency::kWhite},
                                           {"RED", CCurrency::kRed}};

} // namespace

// ---- CNorStreamNet ----

CNorStreamNet::~CNorStreamNet() = default;

INorvastStreamEnv* CNorStreamNet::GetEnv() const {
    return m_env;
}

bool CNorStreamNet::IsWriting() const {
    return m_env->IsWriting();
}

bool CNorStreamNet::IsReading() const {
    return m_env->IsReading();
}

const char* CNorStreamNet::GetErrors() const {
    return m_env->GetErrors();
}

void CNorStreamNet::AddError(const char* text) {
    m_env->AddError(text);
}

void CNorStreamNet::BegRecord() {
    ++m_depth;
}

// The decrement comes before the test: ending at depth 1 returns to 0, ending at depth 0 gives -1
// and throws. Pinning the depth at -1 keeps repeated surplus ends from driving it further down.
void CNorStreamNet::EndRecord() {
    if (--m_depth < 0) {
        m_depth = -1;
        ThrowScenarioError("CNorStreamNet: Not in a record");
    }
}

void CNorStreamNet::StreamString(const char* name, char* buffer, int32_t capacity) {
    m_env->StreamString(name, buffer, capacity);
}

void CNorStreamNet::StreamInt(const char* name, int32_t* value) {
    m_env->StreamInt(name, value);
}

void CNorStreamNet::StreamByte(const char* name, uint8_t* value) {
    m_env->StreamByte(name, value);
}

void CNorStreamNet::StreamBool(const char* name, bool* value) {
    m_env->StreamBool(name, value);
}

void CNorStreamNet::StreamBinary(const char* name, void* bytes, int32_t* length, int32_t capacity) {
    m_env->StreamBinary(name, bytes, length, capacity);
}

void CNorStreamNet::StreamId(const char* name, CNorvastID* id) {
    m_env->StreamId(name, id);
}

void CNorStreamNet::StreamCurrency(const char* name, CCurrency* value) {
    m_env->StreamCurrency(name, value);
}

void CNorStreamNet::StreamText(const char* name, ScenarioText* text) {
    m_env->StreamText(name, text);
}

// ---- CNorStreamCountNet ----

CNorStreamCountNet::~CNorStreamCountNet() = default;

// Goes through StreamInt, so a null count or a failed move throws under the field name
// "StreamCount".
void CNorStreamCountNet::StreamCount(int32_t, const CNorvastID&, int32_t* count) {
    m_env->StreamInt("StreamCount", count);
}

// ---- CNorStreamEnvNet ----

CNorStreamEnvNet::CNorStreamEnvNet(CKyStream* stream)
    : m_stream(stream), m_count(this), m_record(std::make_unique<CNorStreamNet>(this)) {}

CNorStreamEnvNet::~CNorStreamEnvNet() = default;

// Without a byte stream the environment writes, and every write fails.
bool CNorStreamEnvNet::IsWriting() const {
    return !IsReading();
}

bool CNorStreamEnvNet::IsReading() const {
    return m_stream && m_stream->IsReading();
}

// Null, not an empty text, means that nothing was logged. The field operations below throw and add
// nothing to this log.
const char* CNorStreamEnvNet::GetErrors() const {
    return m_errors.empty() ? nullptr : m_errors.c_str();
}

void CNorStreamEnvNet::AddError(const char* text) {
    // A null text still adds its line break, so GetErrors is no longer null afterwards.
    m_errors += text ? text : "";
    m_errors += "\n";
}

// The stream's direction decides whether `bytes` is the source or the destination. A missing
// stream gives the same false as a failed move, so callers need one test for both.
bool CNorStreamEnvNet::Transfer(void* bytes, int32_t length) {
    return m_stream && m_stream->Stream(bytes, length);
}

// Encodes, moves and decodes in both directions: when reading, the moved bytes replace the encoded
// ones before the decode. The number 258 travels as the bytes 2, 1, 0, 0, and a negative number
// keeps its bits through the unsigned casts. The caller passes the error text, so a string whose
// length fails is reported as a string, not an int. On failure `value` keeps what it had.
void CNorStreamEnvNet::TransferInt(const char* name, int32_t& value, const char* error) {
    uint8_t bytes[4];
    ky::PutLe32(bytes, static_cast<uint32_t>(value));
    if (!Transfer(bytes, sizeof bytes)) ThrowScenarioFieldError(name, error);
    value = static_cast<int32_t>(ky::GetLe32(bytes));
}

void CNorStreamEnvNet::StreamString(const char* name, char* buffer, int32_t capacity) {
    // The capacity includes the closing zero; it must be at least 1 because reading stores a zero
    // at index 0 before anything else.
    if (!buffer || capacity < 1) ThrowScenarioFieldError(name, "CNorStreamEnvNet::StreamString: param");
    if (IsWriting()) {
        // strnlen stops at the capacity, so a buffer without a zero is not read past its end.
        int32_t length = static_cast<int32_t>(strnlen(buffer, static_cast<size_t>(capacity)));
        TransferInt(name, length, kErrorString);
        if (length > 0 && !Transfer(buffer, length)) ThrowScenarioFieldError(name, kErrorString);
        return;
    }
    // Emptied before the length is read, so a failure there leaves the caller an empty text, not
    // its old one.
    buffer[0] = '\0';
    int32_t length = 0;
    TransferInt(name, length, kErrorString);
    if (length <= 0) return;
    // The text and its zero must fit the caller's buffer.
    if (length >= capacity || !Transfer(buffer, length)) {
        // A failing Transfer may already have placed characters in the buffer, so it is emptied
        // again. With a capacity of 256, a length of 255 is accepted and 256 is refused before any
        // character moves.
        buffer[0] = '\0';
        ThrowScenarioFieldError(name, kErrorString);
    }
    buffer[length] = '\0';
}

void CNorStreamEnvNet::StreamInt(const char* name, int32_t* value) {
    if (!value) ThrowScenarioFieldError(name, "CNorStreamEnvNet::StreamInt: param");
    TransferInt(name, *value, kErrorInt);
}

void CNorStreamEnvNet::StreamByte(const char* name, uint8_t* value) {
    if (!value) ThrowScenarioFieldError(name, "CNorStreamEnvNet::StreamByte: param");
    if (!Transfer(value, 1)) ThrowScenarioFieldError(name, kErrorByte);
}

void CNorStreamEnvNet::WriteBytes(const char* name, std::vector<uint8_t>& bytes) {
    // Tested before the direction, so an empty run is accepted even by a reading environment.
    if (bytes.empty()) return;
    // Works for writing only, as reading would overwrite the caller's vector. The bytes must
    // already be laid out as the single field calls would send them, with integers little-endian.
    if (IsReading() || !Transfer(bytes.data(), static_cast<int32_t>(bytes.size())))
        ThrowScenarioFieldError(name, kErrorByte);
}

void CNorStreamEnvNet::StreamBool(const char* name, bool* value) {
    if (!value) ThrowScenarioFieldError(name, "CNorStreamEnvNet::StreamBool: param");
    // A separate byte makes the wire independent of how a bool is stored. When read, any value but
    // 0 counts as true.
    uint8_t byte = *value ? 1 : 0;
    if (!Transfer(&byte, 1)) ThrowScenarioFieldError(name, kErrorBool);
    *value = byte != 0;
}

void CNorStreamEnvNet::StreamBinary(const char* name, void* bytes, int32_t* length, int32_t capacity) {
    // Null `bytes` is accepted where none can move: writing a length of 0 or below, or reading
    // with a capacity of 0. `length` is tested first because the rest of the condition reads it.
    if (!length || (!bytes && (IsReading() ? capacity > 0 : *length > 0)))
        ThrowScenarioFieldError(name, "CNorStreamEnvNet::StreamBinary: param");
    if (IsWriting()) {
        int32_t stored = *length;
        TransferInt(name, stored, kErrorBinary);
        if (stored > 0 && !Transfer(bytes, stored)) ThrowScenarioFieldError(name, kErrorBinary);
        return;
    }
    int32_t stored = 0;
    TransferInt(name, stored, kErrorBinary);
    // A length of 0 or below carries no bytes; the caller gets 0, never a negative length.
    *length = 0;
    if (stored <= 0) return;
    // The capacity is tested before any byte moves. There is no closing zero here, so with a
    // capacity of 16 a length of 16 fits, while 17 throws and leaves the caller's length at 0.
    if (stored > capacity || !Transfer(bytes, stored)) ThrowScenarioFieldError(name, kErrorBinary);
    *length = stored;
}

void CNorStreamEnvNet::StreamId(const char* name, CNorvastID* id) {
    if (!id) ThrowScenarioFieldError(name, "CNorStreamEnvNet::StreamId: param");
    int32_t raw = static_cast<int32_t>(id->GetRaw());
    TransferInt(name, raw, kErrorInt);
    // Validity is tested on reading alone; writing sends the raw value as it is.
    if (IsWriting()) return;
    const CNorvastID read = CNorvastID::FromRaw(static_cast<uint32_t>(raw));
    // Tested on a local, so the caller's identifier keeps its old value when this throws.
    if (read.IsInvalid()) ThrowInvalidIntValue(name, raw);
    *id = read;
}

void CNorStreamEnvNet::StreamCurrency(const char* name, CCurrency* value) {
    if (!value) ThrowScenarioFieldError(name, "CNorStreamEnvNet::StreamCurrency: param");
    // The parts gather here first, so a read that fails at the third one leaves the caller's
    // amount whole. Such a failure is reported under the part's name, such as ORANGE, not under
    // `name`.
    int32_t parts[5] = {};
    for (size_t i = 0; i < 5; ++i) {
        if (IsWriting()) parts[i] = value->Get(kCurrencyParts[i].resource);
        TransferInt(kCurrencyParts[i].name, parts[i], kErrorInt);
    }
    if (IsWriting()) return;
    value->Clear();
    for (size_t i = 0; i < 5; ++i)
        value->Set(kCurrencyParts[i].resource, parts[i]);
}

void CNorStreamEnvNet::StreamText(const char* name, ScenarioText* text) {
    if (!text) ThrowScenarioFieldError(name, "CNorStreamEnvNet::StreamText: param");
    char buffer[kMaxText + 1] = {};
    if (IsWriting()) {
        const b_s& value = text->GetText();
        // The buffer starts zeroed and has one place more than kMaxText, so the copy is closed by
        // a zero: of 300 characters, 255 are kept and index 255 stays 0.
        std::memcpy(buffer, value.c_str(), std::min<size_t>(value.size(), kMaxText));
        StreamString(name, buffer, sizeof buffer);
        return;
    }
    StreamString(name, buffer, sizeof buffer);
    text->SetText(buffer);
}
