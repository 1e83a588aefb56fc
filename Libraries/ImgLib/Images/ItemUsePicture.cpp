/*
 * Finds the animation shown when an item is used in battle, and holds a small table of squares.
 * GetItemUsePicture maps the item type to a family, collects that family's pictures from the
 * battle items pack in two lists, draws one at random and stacks the pair into one layered
 * picture. The table is shared state of this module and independent of the pictures: FillSquares
 * must run before GetSquare gives useful values.
 */
#include "ImgLib/Images/ItemUsePicture.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/IItem.h"
#include "GlobalData/LEnumerations.h"
#include "GlobalData/TItemTypeList.h"
#include "ImgLib/CImageLibrary.h"
#include "ImgLib/CImgMatcher.h"
#include "ImgLib/CMultiLayerImg.h"
#include "ImgLib/Images/ObjectImg/ImagePick.h"
#include "KyBase/KyRandom.h"

#include <array>

namespace {

// All zero until FillSquares has run.
std::array<int32_t, 256> g_squares{};

// The number written in a name from position 15 on: at most three characters, read as decimal
// digits up to the first other character.
int32_t ItemUseNumber(const b_s& name) {
    // "07A" at position 15 reads as 7 and "1234" as 123. A name that ends before that position, or
    // has no digit there, gives 0, unlike the 1 that stands for no picture.
    int32_t value = 0;
    for (int32_t i = 15; i < name.length() && i < 18; ++i) {
        const char c = name.c_str()[i];
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

// Groups item categories by the animation they share: four potion categories fall into one family.
// An empty result makes GetItemUsePicture stop without a picture.
CNorvastID GetItemUseFamily(const CNorvastID& itemTypeId) {
    const CGlobalData* data = GlobalDataGet();
    const TItemTypeList* items = data ? data->GetItemTypes() : nullptr;
    const IItem* item = items ? items->Find(itemTypeId) : nullptr;
    if (!item) return CNorvastID();
    const LItemCategory& category = item->GetCategory();
    if (category == LItemCategory::L_POTION_HEAL || category == LItemCategory::L_POTION_BOOST ||
        category == LItemCategory::L_POTION_REVIVE || category == LItemCategory::L_POTION_PERMANENT)
        return CNorvastID("G000IG1111");
    if (category == LItemCategory::L_ORB) return CNorvastID("G000IG2222");
    if (category == LItemCategory::L_TALISMAN) return CNorvastID("G000IG3333");
    return CNorvastID();
}

std::unique_ptr<IKyImage2> GetItemUsePicture(const CNorvastID& itemTypeId, bool attackerSide,
                                             int32_t* number) {
    // Set before any early return, so the caller's number is defined even when null comes back.
    if (number) *number = 1;
    const CNorvastID family = GetItemUseFamily(itemTypeId);
    CFFImgFactory* pack = ImageLibraryPack(kImageSlotBatItems);
    if (family.IsEmpty() || !pack) return nullptr;
    const b_s identifier = family.ToString();
    KyList<b_s> first, second;
    CImgMatcher matcher;
    matcher.MatchBattleAnimation(first, *pack, identifier.c_str(), "HMOV", false, 1, attackerSide);
    matcher.MatchBattleAnimation(second, *pack, identifier.c_str(), "HMOV", false, 2, attackerSide);
    // Must come before the draw, which needs a count above zero. The first list is the required
    // one; the second only adds a layer.
    if (first.empty()) return nullptr;
    // One draw serves both lists, so the two layers are partners by position; separate draws would
    // mix pictures of different animations.
    const uint32_t index = RandomModulo(static_cast<uint32_t>(first.size()));
    auto pick = [](const KyList<b_s>& list, uint32_t at) {
        auto it = list.begin();
        // Stops at the end of a shorter list. With three names in the first list, two in the
        // second and index 2, there is no partner and only the chosen picture is layered.
        for (uint32_t i = 0; i < at && it != list.end(); ++i)
            ++it;
        return it;
    };
    const auto chosen = pick(first, index);
    if (number) *number = ItemUseNumber(*chosen);
    auto picture = std::make_unique<CMultiLayerImg>();
    // The partner is added before the chosen picture so that it lies underneath; swapping the two
    // calls would cover the chosen one.
    if (!second.empty()) {
        const auto other = pick(second, index);
        if (other != second.end())
            picture->AddLayer(
                refcount_ptr<IKyImage2>(ImageLibraryLoadImage(pack, other->c_str(), false, false)),
                CMultiLayerImg::kCentred, CMultiLayerImg::kCentred);
    }
    picture->AddLayer(refcount_ptr<IKyImage2>(ImageLibraryLoadImage(pack, chosen->c_str(), false, false)),
                      CMultiLayerImg::kCentred, CMultiLayerImg::kCentred);
    return picture;
}

void FillSquares() {
    for (int32_t i = 0; i < 256; ++i)
        g_squares[static_cast<size_t>(i)] = i * i;
}

// The 8-bit argument cannot leave the 256 entries, so no range check is needed. The largest entry
// is 255 x 255 = 65025.
int32_t GetSquare(uint8_t i) {
    return g_squares[i];
}
