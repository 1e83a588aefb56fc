// Parses arbitrary bytes as the texts the game data reads from its tables and files: identifiers,
// amounts of currency, terrain and ground codes, and converts them between the code pages. Every
// text that parses must format back to a text that parses to the same value.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "GlobalData/OemAnsi.h"
#include "GlobalData/TerrainGroundCodes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size); // zero-terminated, may hold zeros

    CNorvastID id = CNorvastID::FromString(text.c_str());
    char idText[CNorvastID::kTextSize];
    id.ToString(idText);
    if (!id.IsInvalid() && CNorvastID::FromString(idText) != id) __builtin_trap();
    char part[8];
    for (int p = 0; p < 4; ++p)
        CNorvastID::ExtractTextPart(part, text.c_str(), p);
    CNorvastID::ParseCategory(text.c_str());
    CNorvastID::ParseNumber(text.c_str());
    CNorvastID::ParseTypeCode(text.c_str());
    CNorvastID::ParseCounter(text.c_str());
    int index = 0;
    CNorvastID::TypeIndexFromCode(text.c_str(), index);

    CCurrency amount(text.c_str());
    char amountText[CCurrency::kTextSize];
    amount.ToString(amountText);
    if (amount.IsValid() && CCurrency::Parse(amountText) != amount) __builtin_trap();

    TerrainFromCode(text.c_str());
    GroundFromCode(text.c_str());

    std::string converted = text;
    OemToAnsi(converted.data(), converted.size());
    AnsiToOem(converted.data(), converted.size());
    if (converted != text) __builtin_trap();
    return 0;
}
