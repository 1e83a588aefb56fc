/*
 * Supplies the exceptions' messages and the throw functions, each of which raises one fixed class
 * and text.
 */
#include "KyBase/os_exception.h"

os_exception::~os_exception() = default;

const char* os_exception::what() const { return nullptr; }

// Null becomes the empty text, and the b_s keeps a copy that outlives the caller's.
os_logic_error::os_logic_error(const char* message) : m_message(message ? message : "") {}

os_logic_error::os_logic_error(const b_s& message) : m_message(message) {}

const char* os_logic_error::what() const { return m_message.c_str(); }

void ThrowOutOfRange() { throw os_out_of_range("out of range error"); }

void ThrowLengthError() { throw os_length_error("length error"); }

void ThrowKeyNotFound() { throw os_invalid_argument("key not found"); }
