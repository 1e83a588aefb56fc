#pragma once
// String helpers every subsystem uses: placeholder replacement for interface texts ("%NAME%" is
// replaced by a value), a tokeniser, trimming, upper-casing and a bounded copy.
#include "KyBase/b_s.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// The decimal text of a signed 32-bit value.
b_s IntToString(int32_t value);

// Replaces the first occurrence of `tag` in `text` (exact byte comparison) by `value`. False, with
// the text unchanged, when the tag does not occur; an empty tag never occurs. Call again to fill a
// tag that occurs several times.
bool ReplaceTag(b_s& text, const b_s& tag, const b_s& value);
// ReplaceTag with the decimal text of `value` ("-1" for -1).
bool ReplaceTagInt(b_s& text, const b_s& tag, int32_t value);

// Skips white space from `position`, then takes the characters up to the first one found in
// `delimiters` or up to the end. The position moves past that delimiter, or stays at the end; the
// token comes back without the delimiter (empty at the end of the text). A position outside the
// text counts as the end (negative: the start).
b_s NextToken(const b_s& text, const char* delimiters, int32_t& position);

// Remove the leading / trailing characters that belong to `set`.
void StrTrimLeft(b_s& text, const char* set);
void StrTrimRight(b_s& text, const char* set);

// Upper-cases every character in place by the C library's rules (bytes above 127 stay as they are).
void StrUpper(b_s& text);
void StrUpper(char* text);

// Copies at most size - 1 characters of `source` and zero-fills the rest of the `size` bytes, so the
// destination always ends with a zero at size - 1; a null source zero-fills all of it.
void StrCopyN(char* destination, const char* source, size_t size);

// The text that ends a line: "\n".
const char* NewlineString();

// The text printf would write for the format and arguments, of any length (measured first, then
// formatted into exactly that room). Empty on a format error. The arguments are not consumed.
b_s FormatArgs(const char* format, va_list args);
