#pragma once
// Icons and mouse cursors: each getter composes a picture's name, finds it in its pack of the image
// library and hands out a new picture owned by the caller, or null when the pack has no single
// picture of that name (or there is no library).
#include "Display2/IKyImage2.h"
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>
#include <vector>

class CFortification;
class CImageLayer;
class INorvastObjectMap;
class IUsUnit;

// The number of map cursors; indexes run 0 .. kCursorCount - 1.
inline constexpr int32_t kCursorCount = 31;
// The name of a map cursor in the cursor pack, null outside 0..30.
const char* GetCursorName(int32_t index);
// The cursor's picture; a 32 x 32 white square when the pack lacks it, null for an index outside 0..30.
IKyImage2* GetCursorImage(int32_t index);
// A cursor of that picture with its hot spot at the picture's centre; empty for a bad index.
refcount_ptr<CImageLayer> MakeCursor(int32_t index);

// The picture of the icon pack of exactly that name ("BUILDING_HIGHLIGHT").
IKyImage2* GetIconsPackImage(const char* name);
// The race's logo ("LOGOHU", "LOGOHE", "LOGODW", "LOGOUD"); null for other races.
IKyImage2* GetIconsPackImage(const LRaceCategory& race);
IKyImage2* GetAbilityIconImage(const LLeaderAbility& ability);
// Replaces the pictures of `icons` (deleting the old ones) by the icons of the abilities the leader
// has, in table order, then "ABIL0005" when it moves on plain, water and forest.
void GetLeaderAbilityIcons(const IUsUnit* leader, std::vector<IKyImage2*>& icons);
// The city icon of a village ("CITY" and its size) or a capital ("CITY" and its owner's race tag).
IKyImage2* GetCityIconImage(const CFortification& fortification, const INorvastObjectMap* map);
IKyImage2* GetSymbolImage();
// The lord icons of the lords pack, small or large, for lord number 0 to 3 (neutral races: "NE", 0).
IKyImage2* GetLordIconImage(const LRaceCategory& race, int32_t lord, bool large);
// The alliance icon of the city pack, number 0 to 5.
IKyImage2* GetAllianceIconImage(const LRaceCategory& race, int32_t number);
IKyImage2* GetNobleActionImage(const CNorvastID& action, bool big);
IKyImage2* GetDefaultNobleActionImage(bool big);
// Pictures of the common pack, at a random start frame.
// The tomb of a cell, "G000TB0000W" on water and "G000TB0000G" elsewhere; null for a cell off the map.
IKyImage2* GetTombImageAt(const INorvastObjectMap* map, const CKyPoint& cell);
// The tomb picture of a tomb object's cell; null for anything but a tomb.
IKyImage2* GetTombImage(const INorvastObjectMap* map, const CNorvastID& tomb);
IKyImage2* GetLocationImage(int32_t diameter, bool top);
IKyImage2* GetObjectiveImage(int32_t width);
IKyImage2* GetSpellAreaImage(int32_t digit);
IKyImage2* GetSpellAreaFogImage(bool flag);
IKyImage2* GetTileHighlightImage();
IKyImage2* GetBuildingHighlightImage();
// The icon of an item type, mirrored unless `unmirrored`; without an icon of its own the icon of the
// empty item identifier, unmirrored; null for the empty identifier itself.
IKyImage2* GetItemIconImage(const CNorvastID& itemType, bool unmirrored);
IKyImage2* GetSpellIconImage(const CNorvastID& spell);
