#pragma once
// Chat codes of single-player and hot-seat games: a typed line that equals one of them changes the
// sender's game (a full bank, full movement, a revealed map, ...). The texts are kept scrambled so
// that the program's bytes do not give them away; every comparison unscrambles a fresh copy and
// ignores letter case. The last entry is a prefix followed by a number of turns to skip.
#include "GlobalData/CNorvastID.h"

#include <cstdint>
#include <optional>
#include <string>

class INorMsgSender;
class INorvastObjectMap;

inline constexpr int kCheatCodeCount = 17;
inline constexpr int kCheatPrefixEntry = 16;
// The largest turn the scenario model keeps.
inline constexpr int32_t kCheatLastTurn = 999;

// The unscrambled text of the entry (0..16); empty outside.
std::string CheatCodeText(int entry);

// True when the text equals an entry, or is longer than the prefix entry and begins with it.
bool IsCheatCode(const std::string& text);

// The number after the prefix as the C library reads it (blanks, a sign, the leading digits; 0
// without digits), held to the int range; nothing when the text is no prefix code.
std::optional<int64_t> CheatPrefixNumber(const std::string& text);

// Runs the effect of the first whole code the text equals, else the prefix effect, for `player`;
// `firstPlayer` is the player of the first seat, the only one the winning code works for. False when
// the text is no code.
bool ApplyCheatCode(INorvastObjectMap& map, INorMsgSender& sender, const CNorvastID& firstPlayer,
                    const std::string& text, const CNorvastID& player);
