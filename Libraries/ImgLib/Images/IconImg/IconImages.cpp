/*
 * Turns game values such as a race, an ability, an item type or a map cell into picture names and
 * loads those pictures from the image library. Most getters only compose a name and hand it to
 * IconMatched, which loads it when exactly one picture of the slot's pack answers to it; cursors,
 * the tile highlight and icons asked for by plain name go through the library's own loaders
 * instead. MakeCursor builds on GetCursorImage, and GetLeaderAbilityIcons on GetAbilityIconImage.
 * No state is kept between calls, so a wrong or unknown value simply ends as a null picture.
 */
#include "ImgLib/Images/IconImg/IconImages.h"

#include "FFImgFactory/CFFImgFactory.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/IItem.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/TItemTypeList.h"
#include "GlobalData/TLordType.h"
#include "GlobalData/TRaceType.h"
#include "ImgLib/CImageLibrary.h"
#include "ImgLib/CImgMatcher.h"
#include "Interface/CImage2Drawn.h"
#include "Interface/CImageLayer.h"
#include "KyBase/KyList.h"
#include "KyBase/b_s.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorTomb.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/CNorVillage.h"

#include <cstdio>
#include <string>

namespace {

// The one picture of the slot's pack whose name is `name` (in any letter case); null when the pack
// has none or several.
IKyImage2* IconMatched(LImageSlot slot, const std::string& name, bool mirrored = false) {
    // Callers rely on this to turn "no name for this value" into null, as the logo getter does for
    // a race without a logo.
    if (name.empty()) return nullptr;
    refcount_ptr<CImageLibrary> library;
    ImageLibraryAcquire(library);
    CFFImgFactory* pack = library ? library->GetPack(slot) : nullptr;
    if (!pack) return nullptr;
    const int32_t length = static_cast<int32_t>(name.size());
    KyList<b_s> names;
    // The name's length is both the least and the greatest length allowed, so a longer name with
    // the same start is no match: "LOCATION1" does not bring in "LOCATION10".
    CImgMatcher().MatchPack(names, *pack, name.c_str(), length, length);
    if (names.size() != 1) return nullptr;
    // Pictures of the common pack start at a random frame, so that copies of one picture on the
    // map need not move in step; those of other slots do not.
    return ImageLibraryLoadImage(pack, names.front().c_str(), mirrored, slot == kImageSlotIsoCmon);
}

// Formats one number into a name. The buffer holds 63 characters and a terminator; snprintf would
// cut a longer text rather than overrun it, so keep the formats short.
std::string IconText(const char* format, int32_t value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The two-letter tag of a playable race, empty for any other race.
std::string IconRaceTag(const LRaceCategory& race) {
    // These tags are parts of picture names, so changing one breaks the lookup of city, lord and
    // scroll icons alike. Callers test for the empty tag to recognise a race that has no such
    // pictures.
    if (race == LRaceCategory::L_HUMAN) return "HU";
    if (race == LRaceCategory::L_DWARF) return "DW";
    if (race == LRaceCategory::L_HERETIC) return "HE";
    if (race == LRaceCategory::L_UNDEAD) return "UN";
    return {};
}

// The position in this table is the cursor's index, so the order must not change: 0 is "DEFAULT",
// 5 is "ENTERCITY", 30 is "DYNLEVELINV". A new name needs kCursorCount raised with it; too few
// names would leave null entries at the end.
constexpr const char* kCursorNames[kCursorCount] = {
    "DEFAULT",    "WAIT",        "ALLIANCE",    "BATTLE",     "NEGO",      "ENTERCITY",  "MOVE",
    "SELECTUNIT", "SELECTCITY",  "VIEWCITY",    "MANAGESTK",  "SCROLLVAL", "SCROLLINV",  "SPELLVAL",
    "SPELLINV",   "TAKEBAG",     "EXCHANGE",    "VISIT",      "DROPBAG",   "DROPRODVAL", "DROPRODINV",
    "BREAKROD",   "NODRAGDROP",  "DISMISSVAL",  "DISMISSINV", "HEALVAL",   "HEALINV",    "REVIVEVAL",
    "REVIVEINV",  "DYNLEVELVAL", "DYNLEVELINV",
};

} // namespace

// The range is checked on both sides, so a negative index answers null instead of reading before
// the table.
const char* GetCursorName(int32_t index) {
    return index >= 0 && index < kCursorCount ? kCursorNames[index] : nullptr;
}

// Null means only a bad index here; a missing library or picture still gives something visible to
// point with.
IKyImage2* GetCursorImage(int32_t index) {
    const char* name = GetCursorName(index);
    if (!name) return nullptr;
    refcount_ptr<CImageLibrary> library;
    ImageLibraryAcquire(library);
    if (IKyImage2* image = library ? library->LoadIsoCursr(name) : nullptr) return image;
    auto* square = new CImage2Fill(32, 32);
    square->SetColor(0xFFFFFF);
    return square;
}

// Builds a one-picture layer. The hot spot is half the size in whole pixels, so the 32 x 32
// substitute square gets (16, 16) and a 25-pixel side gets 12.
refcount_ptr<CImageLayer> MakeCursor(int32_t index) {
    IKyImage2* image = GetCursorImage(index);
    // GetCursorImage answers null just for an index out of range, so this is the one way to an
    // empty cursor.
    if (!image) return {};
    refcount_ptr<CImageLayer> cursor(new CImageLayer);
    CKyPoint size;
    image->GetSize(&size);
    const CKyPoint hotSpot(size.x / 2, size.y / 2);
    cursor->AddImage(image, &hotSpot, nullptr, 0);
    return cursor;
}

// Asks the library's icon loader directly, without the single-match rule of IconMatched. A null
// name is accepted and gives null.
IKyImage2* GetIconsPackImage(const char* name) {
    refcount_ptr<CImageLibrary> library;
    ImageLibraryAcquire(library);
    return library && name ? library->LoadIcons(name) : nullptr;
}

// The logo names are spelled out rather than built from IconRaceTag because the undead differ:
// "LOGOUD" here, but "UN" as the tag elsewhere. Another race leaves the name empty, which
// IconMatched answers with null.
IKyImage2* GetIconsPackImage(const LRaceCategory& race) {
    const char* name = race == LRaceCategory::L_HUMAN     ? "LOGOHU"
                       : race == LRaceCategory::L_HERETIC ? "LOGOHE"
                       : race == LRaceCategory::L_DWARF   ? "LOGODW"
                       : race == LRaceCategory::L_UNDEAD  ? "LOGOUD"
                                                          : "";
    return IconMatched(kImageSlotIcons, name);
}

// Looks the ability up in a fixed table. "ABIL0005" has no row because it stands for no single
// ability; GetLeaderAbilityIcons adds it from the leader's movement.
IKyImage2* GetAbilityIconImage(const LLeaderAbility& ability) {
    struct Row {
        const LLeaderAbility& ability;
        const char* name;
    };
    const Row rows[] = {
        {LLeaderAbility::L_WAND_SCROLL_USE, "ABIL0001"}, {LLeaderAbility::L_WEAPON_ARMOR_USE, "ABIL0002"},
        {LLeaderAbility::L_BANNER_USE, "ABIL0003"},      {LLeaderAbility::L_ROD, "ABIL0004"},
        {LLeaderAbility::L_JEWELRY_USE, "ABIL0006"},     {LLeaderAbility::L_INCORRUPTIBLE, "ABIL0007"},
        {LLeaderAbility::L_WEAPON_MASTER, "ABIL0008"},   {LLeaderAbility::L_ORB_USE, "ABIL0009"},
        {LLeaderAbility::L_TALISMAN_USE, "ABIL0010"},    {LLeaderAbility::L_TRAVEL_ITEM_USE, "ABIL0011"},
    };
    for (const Row& row : rows)
        if (row.ability == ability) return IconMatched(kImageSlotIcons, row.name);
    return nullptr;
}

// The vector owns its pictures through plain pointers, so it must hold only pictures that may be
// deleted, and the caller must delete the ones it receives at the end.
void GetLeaderAbilityIcons(const IUsUnit* leader, std::vector<IKyImage2*>& icons) {
    for (IKyImage2* icon : icons)
        delete icon;
    // Emptied before the leader is examined: a unit that is no leader leaves an empty list, not
    // pointers to deleted pictures.
    icons.clear();
    const IUsStackLeader* view = QueryIUsStackLeader(leader);
    if (!view) return;
    // The abilities in the order of their table's rows.
    const CGlobalData* data = GlobalDataGet();
    const CEnumConstantTable<LLeaderAbility>* table = data ? data->GetLeaderAbilityTable() : nullptr;
    // A missing table ends the loop at once, and an ability without a picture is skipped, so the
    // list holds no null entries and its positions do not match the table's rows.
    for (size_t i = 0; table && i < table->GetCount(); ++i) {
        const LLeaderAbility ability = table->Find(table->GetRow(i).value);
        if (view->HasAbility(ability))
            if (IKyImage2* icon = GetAbilityIconImage(ability)) icons.push_back(icon);
    }
    // All three grounds are required; a leader that crosses water but not forest gets no movement
    // icon.
    if (view->CanMoveOn(LGroundCategory::L_PLAIN) && view->CanMoveOn(LGroundCategory::L_WATER) &&
        view->CanMoveOn(LGroundCategory::L_FOREST))
        if (IKyImage2* icon = GetIconsPackImage("ABIL0005")) icons.push_back(icon);
}

// A village is recognised by its class and named by size, so size 3 gives "CITY3". Any other
// fortification is named by its owner's race, "CITYDW" for a dwarf; with no owner race, or one
// without a tag, there is no icon.
IKyImage2* GetCityIconImage(const CFortification& fortification, const INorvastObjectMap* map) {
    if (const auto* village = dynamic_cast<const CNorVillage*>(&fortification))
        return IconMatched(kImageSlotIcons, IconText("CITY%d", village->GetSize()));
    const TRaceType* race = fortification.GetOwnerRace(map);
    const std::string tag = race ? IconRaceTag(race->GetCategory()) : std::string();
    return tag.empty() ? nullptr : IconMatched(kImageSlotIcons, "CITY" + tag);
}

IKyImage2* GetSymbolImage() {
    return IconMatched(kImageSlotIcons, "ICNSY001");
}

// Composes race tag, size letter and a two-digit number counted from 1: human lord 2, large, is
// "LORDHUL03".
IKyImage2* GetLordIconImage(const LRaceCategory& race, int32_t lord, bool large) {
    // The range is tested before the race, so a number such as 4 gives null even for a neutral
    // race, whose number is otherwise ignored.
    if (lord < 0 || lord > 3) return nullptr;
    std::string tag = IconRaceTag(race);
    // Neutral races share one portrait per size, "LORDNEL01" or "LORDNES01", whatever lord was
    // asked for.
    if (tag.empty() && IsNeutralRace(race)) {
        tag = "NE";
        lord = 0;
    }
    if (tag.empty()) return nullptr;
    return IconMatched(kImageSlotLords, "LORD" + tag + (large ? "L" : "S") + IconText("%02d", lord + 1));
}

// Only number 0 depends on the race: heretic 0 is "ALE0", as H is taken by the humans. Numbers 1
// to 5 use the letter N for every race, so 3 is "ALN3"; 0 for a race not listed is "ALN0".
IKyImage2* GetAllianceIconImage(const LRaceCategory& race, int32_t number) {
    if (number < 0 || number > 5) return nullptr;
    char letter = 'N';
    if (number == 0) {
        letter = race == LRaceCategory::L_HUMAN     ? 'H'
                 : race == LRaceCategory::L_UNDEAD  ? 'U'
                 : race == LRaceCategory::L_HERETIC ? 'E'
                 : race == LRaceCategory::L_DWARF   ? 'D'
                                                    : 'N';
    }
    return IconMatched(kImageSlotCity, std::string("AL") + letter + IconText("%d", number));
}

// The action's identifier is itself the picture name, with "_BIG" added for the large one. The
// exact-length match keeps the small name from also finding its "_BIG" companion, which would make
// two matches and so no picture.
IKyImage2* GetNobleActionImage(const CNorvastID& action, bool big) {
    if (action.IsEmpty()) return nullptr;
    return IconMatched(kImageSlotThief, std::string(action.ToString().c_str()) + (big ? "_BIG" : ""));
}

IKyImage2* GetDefaultNobleActionImage(bool big) {
    return IconMatched(kImageSlotThief, big ? "G000NA9999_BIG" : "G000NA9999");
}

// The ground of the cell picks the picture. GetGround must succeed before `ground` is read;
// otherwise the answer is null.
IKyImage2* GetTombImageAt(const INorvastObjectMap* map, const CKyPoint& cell) {
    const CNorvastMap* scenarioMap = map ? GetNorvastMap(map) : nullptr;
    LGroundCategory ground;
    if (!scenarioMap || !scenarioMap->GetGround(ground, cell, map)) return nullptr;
    return IconMatched(kImageSlotIsoCmon, ground == LGroundCategory::L_WATER ? "G000TB0000W" : "G000TB0000G");
}

// Resolves the identifier to an object and continues with its cell. An unknown identifier and an
// object of another class both fail the cast and give null.
IKyImage2* GetTombImage(const INorvastObjectMap* map, const CNorvastID& tomb) {
    const auto* object = map ? dynamic_cast<const CNorTomb*>(map->FindObject(tomb)) : nullptr;
    return object ? GetTombImageAt(map, object->GetPosition()) : nullptr;
}

// The diameter goes into the name unchecked; one without a picture simply finds no match. Diameter
// 3 gives "LOCATIONT3" for the top picture and "LOCATION3" otherwise.
IKyImage2* GetLocationImage(int32_t diameter, bool top) {
    return IconMatched(kImageSlotIsoCmon, IconText(top ? "LOCATIONT%d" : "LOCATION%d", diameter));
}

IKyImage2* GetObjectiveImage(int32_t width) {
    return IconMatched(kImageSlotIsoCmon, IconText("OBJECTIVE%d", width));
}

IKyImage2* GetSpellAreaImage(int32_t digit) {
    // One digit: a value of two or more digits names no picture.
    if (digit < 0 || digit > 9) return nullptr;
    return IconMatched(kImageSlotIsoCmon, IconText("SPLAREA%1d", digit));
}

IKyImage2* GetSpellAreaFogImage(bool flag) {
    return IconMatched(kImageSlotIsoCmon, flag ? "SPLAREAFOG" : "SPLAREAFOGN");
}

IKyImage2* GetTileHighlightImage() {
    refcount_ptr<CImageLibrary> library;
    ImageLibraryAcquire(library);
    return library ? library->LoadIsoCmon("TILE_HIGHLIGHT", true) : nullptr;
}

IKyImage2* GetBuildingHighlightImage() {
    return GetIconsPackImage("BUILDING_HIGHLIGHT");
}

namespace {

// The icon name of an item type: a scroll's is "SCROLL" and the tag of the first race, of human,
// undead, heretic and dwarf, one of whose lords researches its spell (human when none does); any
// other item's is its identifier.
std::string ItemIconName(const CNorvastID& itemType) {
    const CGlobalData* data = GlobalDataGet();
    const TItemTypeList* items = data ? data->GetItemTypes() : nullptr;
    const IItem* item = items ? items->Find(itemType) : nullptr;
    // Stays null for an item that is unknown, not a scroll or without a spell part. When it is
    // set, `data` was found too, which is why the lines below use `data` without testing it.
    const IItemExSpell* scroll =
        item && item->GetCategory() == LItemCategory::L_SCROLL ? QueryIItemExSpell(item) : nullptr;
    if (!scroll) return itemType.ToString().c_str();
    const CGlobalObjectTable* lords = data->GetLords();
    const CGlobalObjectTable* races = data->GetRaces();
    if (!lords || !races) return "SCROLLHU";
    // Races are the outer loop, so their order decides ties: a spell researched by both a human
    // and a dwarf lord gives "SCROLLHU", however the lords are ordered in their table.
    for (const LRaceCategory* race : {&LRaceCategory::L_HUMAN, &LRaceCategory::L_UNDEAD,
                                      &LRaceCategory::L_HERETIC, &LRaceCategory::L_DWARF}) {
        const TRaceType* raceType = races->FindRaceByCategory(*race);
        if (!raceType) continue;
        for (const CGlobalObjectTable::Pair& pair : *lords) {
            const auto* lord = dynamic_cast<const TLordType*>(pair.second);
            // A lord counts only if it belongs to the race being tried and has a research list
            // that contains the spell.
            if (lord && lord->GetRaceId() == raceType->GetId() && lord->GetSpellResearch() &&
                lord->GetSpellResearch()->Contains(scroll->GetSpellId()))
                return "SCROLL" + IconRaceTag(*race);
        }
    }
    return "SCROLLHU";
}

} // namespace

// The flag is turned round for IconMatched, which takes "mirrored". The fallback covers a name
// with several matches as well as none, and can itself answer null.
IKyImage2* GetItemIconImage(const CNorvastID& itemType, bool unmirrored) {
    if (itemType.IsEmpty()) return nullptr;
    if (IKyImage2* icon = IconMatched(kImageSlotIconItem, ItemIconName(itemType), !unmirrored)) return icon;
    return IconMatched(kImageSlotIconItem, g_emptyNorvastId.ToString().c_str(), false);
}

IKyImage2* GetSpellIconImage(const CNorvastID& spell) {
    if (spell.IsEmpty()) return nullptr;
    return IconMatched(kImageSlotIconSpel, spell.ToString().c_str());
}
