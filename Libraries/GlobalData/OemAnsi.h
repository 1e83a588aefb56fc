#pragma once
// Conversion of 8-bit texts between the data's OEM code page and the ANSI code page the programs
// show, through two fixed 128-entry tables for the bytes 0x80..0xFF (bytes below 0x80 stay as they
// are). The pair of code pages is chosen in one place, in OemAnsi.cpp.
//
// Bytes without a counterpart: the OEM bytes whose character the ANSI page lacks and the ANSI
// bytes whose character the OEM page lacks are equal in number; they are paired one to one in
// ascending byte order. The two tables are therefore inverse to each other: no byte is ever lost,
// and every text survives ANSI -> OEM -> ANSI and OEM -> ANSI -> OEM unchanged.
#include <cstddef>
#include <cstdint>

// The characters (Unicode code points) of the bytes 0x80..0xFF of a single-byte code page.
struct CodePageUpperHalf {
    const char* name;
    char16_t chars[128];
};

extern const CodePageUpperHalf g_codePage850;
extern const CodePageUpperHalf g_codePage1252;

// The code pages in use: CP850 (OEM) and CP1252 (ANSI) by default.
const CodePageUpperHalf& OemCodePage();
const CodePageUpperHalf& AnsiCodePage();

unsigned char OemToAnsiChar(unsigned char c);
unsigned char AnsiToOemChar(unsigned char c);

// In place, up to the terminating zero (a null text is left alone).
void OemToAnsi(char* text);
void AnsiToOem(char* text);
// From `source` into `destination` (which may be the same buffer), up to the terminating zero.
void OemToAnsi(const char* source, char* destination);
void AnsiToOem(const char* source, char* destination);
// A byte range, zeros included.
void OemToAnsi(char* bytes, size_t count);
void AnsiToOem(char* bytes, size_t count);
