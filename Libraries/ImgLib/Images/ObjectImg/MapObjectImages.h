#pragma once
// The pictures of the objects on the map, found by name in the image library's packs: each getter
// composes a name from the object's data, matches it and takes a picture by its rule (ImagePick.h).
// Each returns a new picture owned by the caller, or null when the data name nothing, nothing or
// too much matches, or the picture does not load; the caller then leaves the picture out. With
// `chosen` the loaded names are appended to it. The Name functions answer the composed name alone
// ("" when the data name nothing).
#include "ImgLib/Images/ObjectImg/ImagePick.h"

#include <cstdint>

class CFortification;
class CNorBag;
class CNorCrystal;
class CNorLandmark;
class CNorRoad;
class CNorRod;
class CNorRuin;
class CNorSite;
class CNorStack;
class CNorVillage;
class INorvastObjectMap;
class LRaceCategory;
struct CMountainPiece;

// Two letters of the four playable races and L_NEUTRAL; "" for any other category.
const char* RaceTag(const LRaceCategory& race);

// "G000FT0000" + the owner's race tag + "C" when the owner is captured + "0" (+ "S").
b_s CapitalImageName(const CFortification& capital, const INorvastObjectMap* map, bool shadow);
IKyImage2* GetCapitalImage(const CFortification& capital, const INorvastObjectMap* map, bool shadow,
                           ImageNames* chosen = nullptr);
// "G000FT0000NE" + the size digit (+ "S"), whatever the owner.
b_s VillageImageName(const CNorVillage& village, bool shadow);
IKyImage2* GetVillageImage(const CNorVillage& village, bool shadow, ImageNames* chosen = nullptr);
IKyImage2* GetRiotImage(ImageNames* chosen = nullptr);
// The race type identifier of the race + "FLAG8", from the common pack.
IKyImage2* GetFlagImage(const LRaceCategory& race, ImageNames* chosen = nullptr);
// The race type identifier + "SHLC8" for a capital's garrison; + "SHLV8" for a village's, whose
// neutral races all show "G000RR8888SHLV8".
IKyImage2* GetShieldImage(const LRaceCategory& race, bool capital, ImageNames* chosen = nullptr);
// The race type identifier of the race category of the rod owner + "RROD8"; null when the owner is
// no player.
IKyImage2* GetRodImage(const CNorRod& rod, const INorvastObjectMap* map, ImageNames* chosen = nullptr);

// The stack's picture on the map: a boat (with the dead-leader layer when the leader is dead) on
// water under a leader that cannot enter it or is dead; else the leader's standing or moving
// picture in the stack's facing, with its second layers for the types that have them and the
// dead-leader layer on top. `moving` asks for the picture of a stack moving on the map. The names
// composed, in layer order, go to `names`.
void StackImageNames(ImageNames& names, const CNorStack& stack, const INorvastObjectMap* map, bool moving);
IKyImage2* GetStackImage(const CNorStack& stack, const INorvastObjectMap* map, bool moving = false,
                         ImageNames* chosen = nullptr);
// The shadow: a boat's only when the cells right, below and right-below are water too; the leader's
// when its type is not water-only or those cells are water. A moving stack always has its shadow
// (a moving boat's falls back on the standing boat's). "" for none.
b_s StackShadowName(const CNorStack& stack, const INorvastObjectMap* map, bool moving);
IKyImage2* GetStackShadowImage(const CNorStack& stack, const INorvastObjectMap* map, bool moving = false,
                               ImageNames* chosen = nullptr);
// "STACK_BANNER_" + the sub-race's banner as two digits and up to two more characters, picked by
// the counter of the stack's identifier.
IKyImage2* GetStackBannerImage(const CNorStack& stack, const INorvastObjectMap* map,
                               ImageNames* chosen = nullptr);
// Map animations of stacks: creation, death (a summoned leader type has its own) and a change of
// owner ("F" when the two identifiers are equal, else "E").
IKyImage2* GetStackCreationImage(ImageNames* chosen = nullptr);
IKyImage2* GetStackDeathImage(bool summonedLeader, ImageNames* chosen = nullptr);
IKyImage2* GetOwnerChangeImage(bool sameOwner, ImageNames* chosen = nullptr);

// "ROAD" + INDEX as two digits and up to two more characters, picked by VAR; no random frame.
IKyImage2* GetRoadImage(const CNorRoad& road, ImageNames* chosen = nullptr);
IKyImage2* GetLandmarkImage(const CNorLandmark& landmark, bool shadow, ImageNames* chosen = nullptr);
// "G000BG0000" + '0' on water, else '1' + IMAGE as two digits (none for -1).
b_s BagImageName(const CNorBag& bag, const INorvastObjectMap* map);
IKyImage2* GetBagImage(const CNorBag& bag, const INorvastObjectMap* map, ImageNames* chosen = nullptr);
IKyImage2* GetSiteImage(const CNorSite& site, ImageNames* chosen = nullptr);
IKyImage2* GetSiteIconImage(const CNorSite& site, ImageNames* chosen = nullptr);
IKyImage2* GetRuinImage(const CNorRuin& ruin, ImageNames* chosen = nullptr);
IKyImage2* GetRuinIconImage(const CNorRuin& ruin, ImageNames* chosen = nullptr);
IKyImage2* GetCrystalImage(const CNorCrystal& crystal, ImageNames* chosen = nullptr);
// "MOM" + race tag (else "NE") + width and IMAGE as two digits each, from the terrain pack.
IKyImage2* GetMountainImage(const CMountainPiece& mountain, ImageNames* chosen = nullptr);
// One of the animation pack's "WATERBKGND" pictures with one more character, at random.
IKyImage2* GetWaterBackgroundImage(ImageNames* chosen = nullptr);
// The common pack's cloud names, "CLOUDI" (images) or "CLOUDS" (shadows) and two more characters.
void MatchCloudNames(ImageNames& result, bool images);
// "RMVMOUNTAIN" + 3 for sizes 1 to 3, 5 for 4 or 5, 7 for any other.
IKyImage2* GetMountainRemovalImage(int32_t size, ImageNames* chosen = nullptr);
