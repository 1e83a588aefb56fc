#pragma once
// The throws of the strings and containers on misuse. Declared apart from the exception family
// (os_exception.h, which defines them) because the exceptions carry their message in a b_s: the
// string throws through these without knowing the classes built on it.

// Throws os_out_of_range("out of range error").
[[noreturn]] void ThrowOutOfRange();
// Throws os_length_error("length error").
[[noreturn]] void ThrowLengthError();
// Throws os_invalid_argument("key not found"), for look-ups that require the key.
[[noreturn]] void ThrowKeyNotFound();
