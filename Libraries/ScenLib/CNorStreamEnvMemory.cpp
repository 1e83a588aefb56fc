/*
 * Copies a scenario object by running its own stream routine twice over one environment: the first
 * pass appends each value to a vector, and after StartReading the second pass takes the values
 * back. Integers, bytes, bools, identifiers, counts and the lengths of binary fields share one
 * queue of numbers, while texts, amounts and raw bytes have queues of their own. Only kind and
 * order tie a value to its field, so both passes must make matching calls. The clone and restore
 * functions at the end try a direct plan copy first and fall back on streaming.
 */
#include "ScenLib/CNorStreamEnvMemory.h"

#include "GlobalData/CNorvastID.h"
#include "KyBase/os_exception.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CStreamRegistry.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenarioText.h"

#include <cstring>
#include <exception>
#include <memory>
#include <typeinfo>

namespace {

constexpr const char kNothingLeft[] = "StreamMemory: Nothing left to read";

// The next value of a kind: appended on writing, taken (and checked to be there) on reading.
template <class T>
void StreamMemoryValue(bool reading, std::vector<T>& values, size_t& at, const char* name, T& value) {
    if (!reading) {
        values.push_back(value);
        return;
    }
    // The name serves the error only, and the position moves only after this check, so a failed
    // read takes nothing.
    if (at >= values.size()) ThrowScenarioFieldError(name ? name : "", kNothingLeft);
    value = values[at++];
}

} // namespace

CNorStreamEnvMemory::CNorStreamEnvMemory() = default;

CNorStreamEnvMemory::~CNorStreamEnvMemory() = default;

// The vectors stay as they are and only the positions go back, so calling this again starts
// another reading of the same values.
void CNorStreamEnvMemory::StartReading() {
    m_reading = true;
    m_numberAt = m_textAt = m_amountAt = m_byteAt = 0;
}

// False while still writing. A value left over means that the reading pass made fewer calls of
// some kind than the writing pass.
bool CNorStreamEnvMemory::IsAllRead() const {
    return m_reading && m_numberAt == m_numbers.size() && m_textAt == m_texts.size() &&
           m_amountAt == m_amounts.size() && m_byteAt == m_bytes.size();
}

const char* CNorStreamEnvMemory::GetErrors() const {
    // Null, not an empty text, stands for no errors; StreamMemoryCopy relies on that.
    return m_errors.empty() ? nullptr : m_errors.c_str();
}

void CNorStreamEnvMemory::AddError(const char* text) {
    m_errors += text ? text : "";
    m_errors += "\n";
}

void CNorStreamEnvMemory::StreamNumber(const char* name, int32_t& value) {
    StreamMemoryValue(m_reading, m_numbers, m_numberAt, name, value);
}

void CNorStreamEnvMemory::StreamTextValue(const char* name, b_s& text) {
    StreamMemoryValue(m_reading, m_texts, m_textAt, name, text);
}

void CNorStreamEnvMemory::StreamString(const char* name, char* buffer, int32_t capacity) {
    if (!buffer || capacity < 1) ThrowScenarioFieldError(name, "CNorStreamEnvMemory::StreamString: parm");
    b_s text;
    // The limit keeps the scan inside a buffer that has no zero. Four characters filling a
    // capacity of 4 are stored whole, but reading them back into 4 throws, since the zero needs a
    // fifth place.
    if (!m_reading) text.assign(buffer, strnlen(buffer, static_cast<size_t>(capacity)));
    StreamTextValue(name, text);
    if (!m_reading) return;
    // The reader gives the writer's buffer: a longer text could only come from another routine.
    if (text.size() >= static_cast<size_t>(capacity)) ThrowScenarioFieldError(name, kNothingLeft);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
}

void CNorStreamEnvMemory::StreamInt(const char* name, int32_t* value) {
    if (!value) ThrowScenarioFieldError(name, "CNorStreamEnvMemory::StreamInt: parm");
    StreamNumber(name, *value);
}

void CNorStreamEnvMemory::StreamByte(const char* name, uint8_t* value) {
    if (!value) ThrowScenarioFieldError(name, "CNorStreamEnvMemory::StreamByte: parm");
    int32_t widened = *value;
    StreamNumber(name, widened);
    *value = static_cast<uint8_t>(widened);
}

void CNorStreamEnvMemory::StreamBool(const char* name, bool* value) {
    if (!value) ThrowScenarioFieldError(name, "CNorStreamEnvMemory::StreamBool: parm");
    int32_t widened = *value ? 1 : 0;
    StreamNumber(name, widened);
    *value = widened != 0;
}

void CNorStreamEnvMemory::StreamBinary(const char* name, void* bytes, int32_t* length, int32_t capacity) {
    // A null pointer passes when no bytes can move: on reading with no capacity, on writing with a
    // length of zero or less.
    if (!length || (!bytes && (m_reading ? capacity > 0 : *length > 0)))
        ThrowScenarioFieldError(name, "CNorStreamEnvMemory::StreamBinary: parm");
    // A negative length is written as 0. On reading, this start value is simply replaced by the
    // stored one.
    int32_t stored = *length > 0 ? *length : 0;
    StreamNumber(name, stored);
    if (!m_reading) {
        const auto* from = static_cast<const uint8_t*>(bytes);
        m_bytes.insert(m_bytes.end(), from, from + stored);
        return;
    }
    // m_byteAt never passes the vector's size, so the subtraction cannot wrap. With 10 bytes kept,
    // 6 of them read and 5 asked for, 4 < 5 throws before anything is copied.
    if (stored > capacity || m_bytes.size() - m_byteAt < static_cast<size_t>(stored))
        ThrowScenarioFieldError(name, kNothingLeft);
    if (stored > 0) std::memcpy(bytes, m_bytes.data() + m_byteAt, static_cast<size_t>(stored));
    m_byteAt += static_cast<size_t>(stored);
    *length = stored;
}

void CNorStreamEnvMemory::StreamId(const char* name, CNorvastID* id) {
    if (!id) ThrowScenarioFieldError(name, "CNorStreamEnvMemory::StreamId: parm");
    // Identifiers travel as raw bits, so none is translated to another scenario number; one with
    // the top bit set is held as a negative number and cast back.
    auto raw = static_cast<int32_t>(id->GetRaw());
    StreamNumber(name, raw);
    *id = CNorvastID::FromRaw(static_cast<uint32_t>(raw));
}

void CNorStreamEnvMemory::StreamCurrency(const char* name, CCurrency* value) {
    if (!value) ThrowScenarioFieldError(name, "CNorStreamEnvMemory::StreamCurrency: parm");
    StreamMemoryValue(m_reading, m_amounts, m_amountAt, name, *value);
}

void CNorStreamEnvMemory::StreamText(const char* name, ScenarioText* text) {
    if (!text) ThrowScenarioFieldError(name, "CNorStreamEnvMemory::StreamText: parm");
    b_s value = text->GetText();
    StreamTextValue(name, value);
    // Runs in both directions: on writing, the object gets back the text it just gave.
    text->SetText(value);
}

// Type and owner are not kept; a count is just the next number among the fields around it.
void CNorStreamEnvMemory::StreamCount(int32_t, const CNorvastID&, int32_t* count) {
    if (!count) ThrowScenarioFieldError("StreamCount", "CNorStreamEnvMemory::StreamCount: parm");
    StreamNumber("StreamCount", *count);
}

namespace {

// Streams the fields of `from` into `to` through one memory environment; false when streaming
// throws, adds an error or leaves values unread.
bool StreamMemoryCopy(const INorScenarioObject& from, INorScenarioObject& to, INorvastObjectMap* map) {
    try {
        CNorStreamEnvMemory env;
        // Writing only reads the object's fields; the routine serves both directions, hence not const.
        const_cast<INorScenarioObject&>(from).Stream(map, &env);
        env.StartReading();
        to.Stream(map, &env);
        // One environment serves both passes, so an error added while writing fails the copy too.
        return env.IsAllRead() && !env.GetErrors();
    } catch (const os_exception&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

// The copy of a plan without the records: every changed stack copies the whole plan to be able to
// put it back. False where only the streamed copy would do.
bool DirectPlanCopy(const INorScenarioObject& from, INorScenarioObject& to) {
    const auto* source = dynamic_cast<const CNorvastPlan*>(&from);
    auto* target = dynamic_cast<CNorvastPlan*>(&to);
    // The casts also accept derived classes, whose extra fields a plain plan copy could miss,
    // hence the exact type checks. The null tests come first because typeid of a dereferenced null
    // pointer throws.
    return source && target && typeid(*source) == typeid(CNorvastPlan) &&
           typeid(*target) == typeid(CNorvastPlan) && target->CopyFrom(*source);
}

} // namespace

refcount_ptr<INorScenarioObject> CloneScenarioObject(const INorScenarioObject& object,
                                                     INorvastObjectMap* map) {
    b_s name;
    std::unique_ptr<INorScenarioObject> copy;
    // The order matters: the name is needed to create the object, and the object must exist before
    // it is filled. On any failure the unique_ptr deletes the copy, so a half-filled one never
    // reaches the caller.
    if (!GetStreamClassName(&object, name) || !CreateStreamObject(name.c_str(), object.GetId(), &copy) ||
        !(DirectPlanCopy(object, *copy) || StreamMemoryCopy(object, *copy, map)))
        return refcount_ptr<INorScenarioObject>();
    return refcount_ptr<INorScenarioObject>(copy.release());
}

bool RestoreScenarioObject(INorScenarioObject& object, const INorScenarioObject& kept,
                           INorvastObjectMap* map) {
    // Class and identifier are compared before any field is touched, so a mismatch leaves the
    // object unchanged.
    return typeid(object) == typeid(kept) && object.GetId() == kept.GetId() &&
           (DirectPlanCopy(kept, object) || StreamMemoryCopy(kept, object, map));
}
