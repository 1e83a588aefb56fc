/*
 * Composes the names of battle pictures from places, sizes, states and races, and loads them from
 * the battle pack. Fixed names go through BattleLoad, or through BattleMark where an animated form
 * may exist; dead bodies and death animations are first searched in the pack by the start of their
 * name. The tables tie place, status and effect numbers to names by position, so a row inserted in
 * the middle changes the meaning of every number after it.
 */
#include "ImgLib/Images/BattleImg/BattleImages.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "ImgLib/CImageLibrary.h"
#include "ImgLib/Images/ObjectImg/ImagePick.h"
#include "KyBase/KyRandom.h"
#include "KyBase/refcount_ptr.h"

#include <cstdio>
#include <iterator>

const char kBattleWordUnparalyze[] = "UPARALYZE";
const char kBattleWordUnpetrify[] = "UPETRIFY";
const char kBattleWordUntransform[] = "UTRANSF";

namespace {

struct BattlePlaceRow {
    const char* word;
    // The modulus for the random choice in GetBattleBackground: 3 stands for the pictures numbered
    // 0, 1 and 2.
    int32_t variants;
};

// Indexed by the place number, so 0 is CITY and 8 is NEUTRAL. A new place needs kBattlePlaceCount
// raised with it, as that constant also bounds the check in GetBattleBackground.
constexpr BattlePlaceRow kBattlePlaces[kBattlePlaceCount] = {
    {"CITY", 3},    {"RUIN", 3},   {"WATER", 1}, {"BOAT", 1},    {"HUMAN", 3},
    {"HERETIC", 3}, {"UNDEAD", 3}, {"DWARF", 3}, {"NEUTRAL", 3},
};

// Indexed by the status value: 0 gives FIBOOST1, 9 gives FIPARALYZE and 21, the last, gives
// FIDEFENDING.
constexpr const char* kFaceStatusIcons[] = {
    "FIBOOST1",        "FIBOOST2",        "FIBOOST3",      "FIBOOST4",    "FIDRAINLEVEL", "FIFROSTBITE",
    "FILOWER1",        "FILOWER2",        "FILOWERINIT",   "FIPARALYZE",  "FIPETRIFY",    "FIPOISON",
    "FIISOSPELLBOOST", "FIISOSPELLLOWER", "FIPOTIONBOOST", "FIRETREATLA", "FIRETREATLD",  "FIRETREATSA",
    "FIRETREATSD",     "FITRANSFORM",     "FIUPGRADE",     "FIDEFENDING",
};

// Large and small names of each effect, in the order of EBattleEffect. The paralysed still is the
// one effect whose large picture is the "S" name.
constexpr const char* kEffectAnimations[][2] = {
    {"POISONANIML", "POISONANIMS"},   {"FROSTBITEANIML", "FROSTBITEANIMS"},
    {"REVIVEANIML", "REVIVEANIMS"},   {"SUMMONANIML", "SUMMONANIMS"},
    {"USUMMONANIML", "USUMMONANIMS"}, {"PARALYZL", "PARALYZS"},
    {"PARASTILS", "PARASTILL"},       {"UNPARALYZL", "UNPARALYZS"},
    {"PETRIFYL", "PETRIFYS"},         {"PETRSTILL", "PETRSTILS"},
    {"UNPETRIFYL", "UNPETRIFYS"},     {"TRANSFL", "TRANSFS"},
    {"UTRANSFL", "UTRANSFS"},         {"DRAINLVLL", "DRAINLVLS"},
    {"UDRAINLVLL", "UDRAINLVLS"},     {"DOPPELL", "DOPPELS"},
    {"UDOPPELL", "UDOPPELS"},
};

CFFImgFactory* BattlePack() {
    return ImageLibraryPack(kImageSlotBattle);
}

IKyImage2* BattleLoad(const b_s& name) {
    return ImageLibraryLoadImage(BattlePack(), name.c_str(), false, false);
}

// The animated form (the name and "A") when asked and present, else the still form.
IKyImage2* BattleMark(const char* still, bool animated) {
    b_s name(still);
    if (animated) {
        b_s withA = name;
        withA += "A";
        // A missing animated picture is no failure: for "PLYLARGE" the name "PLYLARGEA" is tried
        // first, and the still "PLYLARGE" is loaded when that gives nothing.
        if (IKyImage2* image = BattleLoad(withA)) return image;
    }
    return BattleLoad(name);
}

// The word of a mark's size: small, large, all; none for another size.
const char* BattleSizeWord(int32_t size, const char* small, const char* large, const char* all) {
    return size == 0 ? small : size == 1 ? large : size == 2 ? all : "";
}

const IUsSoldier* BattleSoldier(const CNorvastID& unitType) {
    const CGlobalData* data = GlobalDataGet();
    const CUnitTypeTable* units = data ? data->GetUnits() : nullptr;
    return QueryIUsSoldier(units ? units->Find(unitType) : nullptr);
}

// A category outside the six tested here uses the neutral animation, so the answer is never null.
const char* DeathWord(const LDeathAnimCategory& category) {
    if (category == LDeathAnimCategory::L_HUMAN) return "HUMAN";
    if (category == LDeathAnimCategory::L_HERETIC) return "HERETIC";
    if (category == LDeathAnimCategory::L_DWARF) return "DWARF";
    if (category == LDeathAnimCategory::L_UNDEAD) return "UNDEAD";
    if (category == LDeathAnimCategory::L_DRAGON) return "DRAGON";
    if (category == LDeathAnimCategory::L_GHOST) return "GHOST";
    return "NEUTRAL";
}

} // namespace

IKyImage2* GetBattleImage(const char* name) {
    return name ? BattleLoad(b_s(name)) : nullptr;
}

void GetBattleBackground(int32_t place, std::unique_ptr<IKyImage2>& back, std::unique_ptr<IKyImage2>& shadow,
                         std::unique_ptr<IKyImage2>& front) {
    // Cleared before the range check, so a bad place leaves all three empty instead of keeping the
    // pictures of an earlier battle.
    back.reset();
    shadow.reset();
    front.reset();
    if (place < 0 || place >= kBattlePlaceCount) return;
    const BattlePlaceRow& row = kBattlePlaces[place];
    // Drawn once for all three names, so that the layers belong together: place 0 with variant 2
    // gives CITY_2_BG, CITY_2_SHADOW and CITY_2_FG.
    const int variant = static_cast<int>(RandomModulo(static_cast<uint32_t>(row.variants)));
    char name[64];
    std::snprintf(name, sizeof name, "%s_%d_%s", row.word, variant, "BG");
    back.reset(BattleLoad(b_s(name)));
    std::snprintf(name, sizeof name, "%s_%d_%s", row.word, variant, "SHADOW");
    shadow.reset(BattleLoad(b_s(name)));
    std::snprintf(name, sizeof name, "%s_%d_%s", row.word, variant, "FG");
    front.reset(BattleLoad(b_s(name)));
}

IKyImage2* GetFaceStatusIcon(const int32_t* status) {
    // Taken from the table itself, so the range check follows when icons are appended.
    constexpr int32_t count = static_cast<int32_t>(std::size(kFaceStatusIcons));
    if (!status || *status < 0 || *status >= count) return nullptr;
    return BattleLoad(b_s(kFaceStatusIcons[*status]));
}

IKyImage2* GetUnitSelectionMark(int32_t size, bool heal, bool animated) {
    return BattleMark(heal ? BattleSizeWord(size, "HEASMALL", "HEALARGE", "HEAALL")
                           : BattleSizeWord(size, "SELSMALL", "SELLARGE", "SELALL"),
                      animated);
}

// Being unselectable outranks healing: heal is looked at only for a selectable target. The healing
// words are the same as in GetUnitSelectionMark, while the other two sets belong to target marks
// alone.
IKyImage2* GetTargetMark(int32_t size, bool heal, bool selectable, bool animated) {
    const char* word = !selectable ? BattleSizeWord(size, "INOSELSMALL", "INOSELLARGE", "INOSELALL")
                       : heal      ? BattleSizeWord(size, "HEASMALL", "HEALARGE", "HEAALL")
                                   : BattleSizeWord(size, "ISELSMALL", "ISELLARGE", "ISELALL");
    return BattleMark(word, animated);
}

IKyImage2* GetPlayerMark(bool large, bool animated) {
    return BattleMark(large ? "PLYLARGE" : "PLYSMALL", animated);
}

IKyImage2* GetSlotMark(bool large, bool animated) {
    return BattleMark(large ? "MRKLARGE" : "MRKSMALL", animated);
}

IKyImage2* GetCurrentSlotMark(bool large, bool animated) {
    return BattleMark(large ? "MRKCURLARGE" : "MRKCURSMALL", animated);
}

IKyImage2* GetEmptySlotMark(bool large, bool animated) {
    // Only the small size has a name here; a large slot gives null without a look into the pack,
    // so callers must expect it.
    return large ? nullptr : BattleMark("MRKEMPTYSMALL", animated);
}

IKyImage2* GetEmptySelectionMark(bool large, bool animated) {
    return large ? nullptr : BattleMark("EMPTYSELSMALL", animated);
}

// A race other than the four tested gets "NE". A large dwarf upgrade is "UPGRADEDWL", a small
// neutral one "UPGRADENES".
b_s GetUpgradeImageName(bool large, const LRaceCategory& race) {
    b_s name("UPGRADE");
    name += race == LRaceCategory::L_HUMAN     ? "HU"
            : race == LRaceCategory::L_HERETIC ? "HE"
            : race == LRaceCategory::L_DWARF   ? "DW"
            : race == LRaceCategory::L_UNDEAD  ? "UN"
                                               : "NE";
    name += large ? "L" : "S";
    return name;
}

IKyImage2* GetUpgradeImage(bool large, const LRaceCategory& race) {
    return BattleLoad(GetUpgradeImageName(large, race));
}

IKyImage2* GetDeadBodyImage(const CNorvastID& unitType, bool flagS) {
    const IUsSoldier* soldier = BattleSoldier(unitType);
    if (!soldier) return nullptr;
    // Dead bodies look alike whatever the race: the human word stands for every one.
    b_s name("DEAD_HUMAN");
    name += soldier->IsSizeSmall() ? "_S" : "_L";
    // A second letter follows the size letter: a small soldier gives "DEAD_HUMAN_SS" with flagS
    // and "DEAD_HUMAN_SA" without it.
    name += flagS ? "S" : "A";
    ImageNames found;
    MatchImageNames(found, BattlePack(), name, 2);
    // Several bodies may share the composed start, so one of the names found is picked instead of
    // the first.
    return PickRandomImage(BattlePack(), found, false, nullptr);
}

// Unlike the dead body, the animation is the first name found, so the choice does not vary by
// chance. The number is written only when an image is returned; on null the caller's variable
// keeps its old value.
IKyImage2* GetDeathAnimation(const CNorvastID& unitType, int32_t* number) {
    const IUsSoldier* soldier = BattleSoldier(unitType);
    if (!soldier) return nullptr;
    b_s name("DEATH_");
    name += DeathWord(soldier->GetDeathAnim());
    name += soldier->IsSizeSmall() ? "_S" : "_L";
    ImageNames found;
    MatchImageNames(found, BattlePack(), name, 2);
    if (found.empty()) return nullptr;
    const b_s& first = found.front();
    IKyImage2* image = BattleLoad(first);
    if (image && number) {
        // The number is read from the last two characters of the name: "DEATH_GHOST_L07" gives 7,
        // and a tail that is not two digits gives 0.
        const char* tail = first.c_str() + first.length() - 2;
        const bool digits = tail[0] >= '0' && tail[0] <= '9' && tail[1] >= '0' && tail[1] <= '9';
        *number = digits ? (tail[0] - '0') * 10 + (tail[1] - '0') : 0;
    }
    return image;
}

IKyImage2* GetEffectAnimation(EBattleEffect effect, bool large) {
    const auto index = static_cast<size_t>(effect);
    // The unsigned index lets one comparison refuse values on both sides, since a negative one
    // would turn into a very large number.
    if (index >= std::size(kEffectAnimations)) return nullptr;
    // Column 0 holds the large picture and column 1 the small one, whatever letter the name ends
    // in.
    return BattleLoad(b_s(kEffectAnimations[index][large ? 0 : 1]));
}
