#pragma once
// The pictures of the battle screen and the unit panels, taken by name from the battle pack (never
// mirrored): backgrounds, slot and selection marks, status icons, upgrade pictures, dead bodies,
// death and effect animations. Each getter returns a new picture owned by the caller, or null when
// the pack (or the library) lacks it. A getter asked for the animated form of a mark (its name and
// "A") gives the still form when the pack lacks the animated one.
#include "Display2/IKyImage2.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/b_s.h"

#include <cstdint>
#include <memory>

class LRaceCategory;

// Words the battle screen builds its own names from.
extern const char kBattleWordUnparalyze[];  // "UPARALYZE"
extern const char kBattleWordUnpetrify[];   // "UPETRIFY"
extern const char kBattleWordUntransform[]; // "UTRANSF"

// The places of a battle; each has its own background variants.
enum EBattlePlace : int32_t {
    kBattlePlaceCity,
    kBattlePlaceRuin,
    kBattlePlaceWater,
    kBattlePlaceBoat,
    kBattlePlaceHuman,
    kBattlePlaceHeretic,
    kBattlePlaceUndead,
    kBattlePlaceDwarf,
    kBattlePlaceNeutral,
    kBattlePlaceCount,
};

// The effects with an animation of each size.
enum class EBattleEffect : int32_t {
    kPoison,
    kFrostbite,
    kRevive,
    kSummon,
    kUnsummon,
    kParalyse,
    kParalysedStill,
    kUnparalyse,
    kPetrify,
    kPetrifiedStill,
    kUnpetrify,
    kTransform,
    kUntransform,
    kDrainLevel,
    kUndrainLevel,
    kDoppelganger,
    kUndoppelganger,
};

IKyImage2* GetBattleImage(const char* name);

// The three layers of one background variant of the place, "%s_%d_%s" of the place's word, the
// variant (drawn by RandomModulo over the place's variant count) and "BG", "SHADOW" or "FG". A place
// outside the table gives three nulls and draws nothing.
void GetBattleBackground(int32_t place, std::unique_ptr<IKyImage2>& back, std::unique_ptr<IKyImage2>& shadow,
                         std::unique_ptr<IKyImage2>& front);
// The status icon of the index the pointer names (0..21); null for a null pointer or another index.
IKyImage2* GetFaceStatusIcon(const int32_t* status);

// Sizes 0 small, 1 large, 2 all; another size adds no word, so only "A" (animated) or nothing is
// looked up.
IKyImage2* GetUnitSelectionMark(int32_t size, bool heal, bool animated);
IKyImage2* GetTargetMark(int32_t size, bool heal, bool selectable, bool animated);
IKyImage2* GetPlayerMark(bool large, bool animated);
IKyImage2* GetSlotMark(bool large, bool animated);
IKyImage2* GetCurrentSlotMark(bool large, bool animated);
// Null for large, without looking at the pack.
IKyImage2* GetEmptySlotMark(bool large, bool animated);
IKyImage2* GetEmptySelectionMark(bool large, bool animated);

// "UPGRADE" + the race's code ("HU", "HE", "DW", "UN", else "NE") + "L" or "S".
b_s GetUpgradeImageName(bool large, const LRaceCategory& race);
IKyImage2* GetUpgradeImage(bool large, const LRaceCategory& race);

// A dead body of the unit type's size: one of the names "DEAD_HUMAN" + "_L" or "_S" + ("S" with
// `flagS`, else "A") and up to two more characters, drawn by RandomModulo; null for an unknown type
// or no name.
IKyImage2* GetDeadBodyImage(const CNorvastID& unitType, bool flagS);
// The first name "DEATH_" + the death animation word of the unit type + "_L" or "_S" and up to two
// more characters; `number` gets the value of the name's last two characters (0 when they are not
// digits). Null, `number` unchanged, for an unknown type or no name.
IKyImage2* GetDeathAnimation(const CNorvastID& unitType, int32_t* number);

IKyImage2* GetEffectAnimation(EBattleEffect effect, bool large);
