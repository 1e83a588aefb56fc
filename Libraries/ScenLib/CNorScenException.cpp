/*
 * Carries an error text in an exception and offers throwers with fixed message patterns. Most of
 * them pass through ThrowScenarioFormatted, which builds the whole message before it throws;
 * ThrowScenarioError throws its text directly, so percent signs in it are not read as format
 * directives.
 */
#include "ScenLib/CNorScenException.h"

#include "KyBase/KyStrUtil.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Passing null for %s is undefined in printf formatting, so the throwers send their string
// arguments through here.
const char* Text(const char* s) {
    return s ? s : "";
}

} // namespace

CNorScenException::CNorScenException(const char* text) : m_message(Text(text)) {}

CNorScenException::CNorScenException(const CNorScenException& other)
    : os_exception(other), m_message(other.m_message) {}

CNorScenException& CNorScenException::operator=(const CNorScenException& other) {
    m_message = other.m_message;
    return *this;
}

CNorScenException::~CNorScenException() = default;

const char* CNorScenException::what() const {
    return m_message.c_str();
}

b_s ScenarioFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    b_s message = FormatArgs(format, args);
    va_end(args);
    return message;
}

void ThrowScenarioFormatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    b_s message = FormatArgs(format, args);
    // The argument list is closed before the throw, since nothing after the throw would run.
    va_end(args);
    throw CNorScenException(message.c_str());
}

void ThrowScenarioError(const char* text) {
    if (!text || !*text) throw CNorScenException("Scenario: Unknown error");
    throw CNorScenException(text);
}

void ThrowScenarioFieldError(const char* name, const char* text) {
    ThrowScenarioFormatted("Scenario: '%s' %s", Text(name), Text(text));
}

void ThrowInvalidStream(const char* name) {
    ThrowScenarioFormatted("Scenario: '%s' Invalid Stream", Text(name));
}

void ThrowInvalidValue(const char* field, const char* value) {
    // The message names the value before the field, the reverse of the parameter order.
    ThrowScenarioFormatted("Scenario: Error invalid value '%s' in field '%s'", Text(value), Text(field));
}

void ThrowInvalidIntValue(const char* field, int32_t value) {
    ThrowScenarioFormatted("Scenario: Error invalid value '%d' in field '%s'", value, Text(field));
}

void ThrowValueOutOfBound(const char* name, int32_t value, int32_t low, int32_t high) {
    // The plus flag prints the sign of the bounds: 12 against 0 to 10 ends in [+0:+10].
    ThrowScenarioFormatted("Scenario: Value '%d' from '%s' is out of bound [%+d:%+d]", value, Text(name), low,
                           high);
}
