#pragma once
// Profile (ini) files read and written the way the game's settings code expects: sections and keys
// compared without regard to letter case, the first of several equal ones counting; blanks around
// keys and values dropped, and one pair of quotes around a value; the caller's default when the
// file, the section or the key is missing. A write changes only the line of its key (or adds it at
// the end of its section, or the section at the end of the file), keeps every other line as it
// was, and creates the file when it does not exist. Paths are mapped by MapPath.
#include <cstdint>
#include <string>

namespace ky {

// The value, or `defaultValue` (null for ""), copied into `buffer` of `size` bytes, cut to size - 1
// characters and terminated; answers the number of characters copied. Nothing for a null buffer
// or a size of 0.
uint32_t GetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                          uint32_t size, const char* path);
// The value or the default, whole.
std::string ReadProfileString(const char* section, const char* key, const char* defaultValue,
                              const char* path);

// Sets the key of the section to `value`. A null value removes the key, a null key the whole
// section. The file is replaced as a whole (through a temporary file beside it), so a failed write
// leaves it as it was. False when the file cannot be written or a name is empty.
bool WriteProfileString(const char* section, const char* key, const char* value, const char* path);

} // namespace ky
