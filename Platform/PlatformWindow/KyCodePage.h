#pragma once
// The program's 8-bit text is Windows-1252; the display system speaks UTF-8. Text crosses between
// them only through these routines.
#include <cstdint>
#include <string>
#include <string_view>

namespace ky {

// The Windows-1252 byte of a Unicode code point; 0 when the code page has none (and for 0).
uint8_t Cp1252FromCodePoint(uint32_t codePoint);
// The code point of a Windows-1252 byte; the five unassigned bytes stand for themselves.
uint32_t CodePointFromCp1252(uint8_t byte);
// UTF-8 to Windows-1252; characters the code page lacks, and malformed sequences, are dropped.
std::string Cp1252FromUtf8(std::string_view utf8);
std::string Utf8FromCp1252(std::string_view text);

} // namespace ky
