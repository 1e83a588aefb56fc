#pragma once
// The exception of the scenario model and its throwers. Stream routines throw it; the routine that
// streams a whole scenario catches it and keeps its text as an error of the stream environment.
// Every message is formatted whole, whatever its length.
#include "KyBase/b_s.h"
#include "KyBase/os_exception.h"

#include <cstdint>

class CNorScenException : public os_exception {
public:
    // A null text becomes the empty text.
    explicit CNorScenException(const char* text);
    CNorScenException(const CNorScenException& other);
    CNorScenException& operator=(const CNorScenException& other);
    ~CNorScenException() override;
    // The message, "" when it has none.
    const char* what() const override;

private:
    b_s m_message;
};

// Formats like printf into a string of the whole length.
b_s ScenarioFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats like printf and throws the result.
[[noreturn]] void ThrowScenarioFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text itself; "Scenario: Unknown error" for a null or empty text.
[[noreturn]] void ThrowScenarioError(const char* text);
// "Scenario: '%s' %s" (field or stream name, detail).
[[noreturn]] void ThrowScenarioFieldError(const char* name, const char* text);
// "Scenario: '%s' Invalid Stream"
[[noreturn]] void ThrowInvalidStream(const char* name);
// "Scenario: Error invalid value '%s' in field '%s'" (value text, field).
[[noreturn]] void ThrowInvalidValue(const char* field, const char* value);
// "Scenario: Error invalid value '%d' in field '%s'" (value, field).
[[noreturn]] void ThrowInvalidIntValue(const char* field, int32_t value);
// "Scenario: Value '%d' from '%s' is out of bound [%+d:%+d]" (value, name, low, high).
[[noreturn]] void ThrowValueOutOfBound(const char* name, int32_t value, int32_t low, int32_t high);
