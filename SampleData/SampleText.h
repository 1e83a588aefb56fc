#pragma once
// The sample sources are UTF-8 for readability; the tables hold texts in the data's own OEM code
// page. These convert between the two, refusing characters the code page lacks.
#include <string>
#include <string_view>

// False (with a note in `error`) for broken UTF-8 or a character the OEM code page lacks.
bool SampleUtf8ToOem(std::string_view utf8, std::string& out, std::string& error);
// Every OEM byte has a character, so this cannot fail.
std::string SampleOemToUtf8(std::string_view oem);
