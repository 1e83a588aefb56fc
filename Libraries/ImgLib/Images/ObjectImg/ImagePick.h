#pragma once
// The ways a picture is taken from the names a composed name matches in the image library's packs.
// A composed name is the start of the pack names it stands for; `extra` is how many characters a
// match may add to it (0 exact). Each rule loads a new picture owned by the caller, or answers null,
// and, when asked, appends the names it loaded to `chosen` (so that a caller can record what shows).
// An empty composed name matches nothing.
#include "Display2/IKyImage2.h"
#include "ImgLib/CImageLibrary.h"
#include "KyBase/KyList.h"
#include "KyBase/b_s.h"

#include <cstdint>

class CFFImgFactory;

using ImageNames = KyList<b_s>;

// The animated-map switch: off at program start; the map display set-up sets it from its setting.
// It chooses the animation pack or the still pack as the second pack of PickTwoPackImage.
bool IsAnimatedMap();
void SetAnimatedMap(bool on);

// The pack of the process's image library in the slot; null without a library or pack.
CFFImgFactory* ImageLibraryPack(LImageSlot slot);

// The names of the pack matching `name` with up to `extra` more characters, in the pack's order.
void MatchImageNames(ImageNames& result, const CFFImgFactory* pack, const b_s& name, int32_t extra);
// The same at exactly `extra` more characters.
void MatchImageNamesOfLength(ImageNames& result, const CFFImgFactory* pack, const b_s& name, int32_t extra);

// Exactly one match, else null.
IKyImage2* PickOneImage(CFFImgFactory* pack, const b_s& name, int32_t extra, bool randomFrame,
                        ImageNames* chosen);
// The first of the matches.
IKyImage2* PickFirstImage(CFFImgFactory* pack, const b_s& name, int32_t extra, bool randomFrame,
                          ImageNames* chosen);
// The matches sorted by their bytes (a shorter name before a longer one with the same start); the
// one at `n` modulo their count.
IKyImage2* PickSortedImage(CFFImgFactory* pack, const b_s& name, int32_t extra, uint32_t n, bool randomFrame,
                           ImageNames* chosen);
// One of the names, drawn by RandomModulo (never the game's generator); null for none.
IKyImage2* PickRandomImage(CFFImgFactory* pack, const ImageNames& names, bool randomFrame,
                           ImageNames* chosen);
// Exactly one exact match over the common pack and the animation pack (animated map) or the still
// pack, loaded from the pack it was found in, at a random frame. A name both packs hold gives none.
IKyImage2* PickTwoPackImage(const b_s& name, ImageNames* chosen);
// Every match of each name in turn (exact) from the pack: one picture as it is, several stacked as
// layers (centred), none null.
IKyImage2* PickLayeredImage(CFFImgFactory* pack, const ImageNames& names, bool randomFrame,
                            ImageNames* chosen);
