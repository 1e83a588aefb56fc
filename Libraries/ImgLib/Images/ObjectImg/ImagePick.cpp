/*
 * Selects pictures by name from the image library's packs under several rules: the only match, the
 * first, the one at a sorted position, a random one, the only one across two packs, or all of them
 * layered. The rules gather candidate names through MatchImageNames or CImgMatcher, or receive
 * them from the caller, and then load through ImagePickLoad, which also records what was loaded.
 * The only state kept here is the animated-map switch, read anew on each two-pack lookup.
 */
#include "ImgLib/Images/ObjectImg/ImagePick.h"

#include "FFImgFactory/CFFImgFactory.h"
#include "ImgLib/CImageLibrary.h"
#include "ImgLib/CImgMatcher.h"
#include "ImgLib/CMultiLayerImg.h"
#include "KyBase/KyRandom.h"
#include "KyBase/refcount_ptr.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

uint8_t g_animatedMap = 0;

// Records a name only after its picture loaded, so `chosen` never lists something that is not
// shown. Names are appended; clearing the list is the caller's task.
IKyImage2* ImagePickLoad(CFFImgFactory* pack, const b_s& name, bool randomFrame, ImageNames* chosen) {
    IKyImage2* image = ImageLibraryLoadImage(pack, name.c_str(), false, randomFrame);
    if (image && chosen) chosen->push_back(name);
    return image;
}

} // namespace

CFFImgFactory* ImageLibraryPack(LImageSlot slot) {
    refcount_ptr<CImageLibrary> library;
    ImageLibraryAcquire(library);
    // The process's handle keeps the library and its packs while the UI thread asks for pictures.
    return library ? library->GetPack(slot) : nullptr;
}

bool IsAnimatedMap() {
    return g_animatedMap != 0;
}

void SetAnimatedMap(bool on) {
    g_animatedMap = on ? 1 : 0;
}

// The result is emptied first, so bad arguments leave no names from an earlier call. Because a
// null pack gives an empty list, the rules built on this need no pack check of their own. A
// 4-character name with `extra` 2 accepts names of 4 to 6 characters.
void MatchImageNames(ImageNames& result, const CFFImgFactory* pack, const b_s& name, int32_t extra) {
    result.clear();
    if (!pack || name.empty() || extra < 0) return;
    CImgMatcher().MatchPack(result, *pack, name.c_str(), name.length(), name.length() + extra);
}

void MatchImageNamesOfLength(ImageNames& result, const CFFImgFactory* pack, const b_s& name, int32_t extra) {
    result.clear();
    if (!pack || name.empty() || extra < 0) return;
    // Both bounds are the same: a 4-character name with `extra` 2 accepts names of 6 characters
    // only.
    CImgMatcher().MatchPack(result, *pack, name.c_str(), name.length() + extra, name.length() + extra);
}

// Several matches count as failure, so an ambiguous name shows nothing rather than an arbitrary
// picture.
IKyImage2* PickOneImage(CFFImgFactory* pack, const b_s& name, int32_t extra, bool randomFrame,
                        ImageNames* chosen) {
    ImageNames found;
    MatchImageNames(found, pack, name, extra);
    return found.size() == 1 ? ImagePickLoad(pack, found.front(), randomFrame, chosen) : nullptr;
}

IKyImage2* PickFirstImage(CFFImgFactory* pack, const b_s& name, int32_t extra, bool randomFrame,
                          ImageNames* chosen) {
    ImageNames found;
    MatchImageNames(found, pack, name, extra);
    return found.empty() ? nullptr : ImagePickLoad(pack, found.front(), randomFrame, chosen);
}

IKyImage2* PickSortedImage(CFFImgFactory* pack, const b_s& name, int32_t extra, uint32_t n, bool randomFrame,
                           ImageNames* chosen) {
    ImageNames found;
    MatchImageNames(found, pack, name, extra);
    if (found.empty()) return nullptr;
    std::vector<std::string> sorted;
    for (const b_s& each : found)
        sorted.push_back(each.str());
    // Sorting makes the choice independent of the pack's order: the same `n` gives the same
    // picture as long as the matching names stay the same.
    std::sort(sorted.begin(), sorted.end());
    // Any `n` is valid, since it wraps: with three matches, 7 takes the one at index 1. The empty
    // case has already returned, so the modulo never divides by zero.
    const std::string& pick = sorted[n % sorted.size()];
    return ImagePickLoad(pack, b_s(pick.data(), pick.size()), randomFrame, chosen);
}

IKyImage2* PickRandomImage(CFFImgFactory* pack, const ImageNames& names, bool randomFrame,
                           ImageNames* chosen) {
    if (names.empty()) return nullptr;
    uint32_t pick = RandomModulo(static_cast<uint32_t>(names.size()));
    // The list is walked while the drawn number counts down: a draw of 2 passes two names and
    // loads the third.
    for (const b_s& name : names)
        if (pick-- == 0) return ImagePickLoad(pack, name, randomFrame, chosen);
    return nullptr;
}

IKyImage2* PickTwoPackImage(const b_s& name, ImageNames* chosen) {
    CFFImgFactory* common = ImageLibraryPack(kImageSlotIsoCmon);
    CFFImgFactory* second = ImageLibraryPack(IsAnimatedMap() ? kImageSlotIsoAnim : kImageSlotIsoStill);
    // Both packs must be present, even if the name would be found in only one of them.
    if (!common || !second || name.empty()) return nullptr;
    KyList<CImgMatcher::PackHit> hits;
    CImgMatcher().MatchTwoPacks(hits, *common, *second, name.c_str(), name.length(), name.length());
    if (hits.size() != 1) return nullptr;
    const CImgMatcher::PackHit& hit = hits.front();
    // The second part of a hit tells its pack, 0 for the common one; the picture must be loaded
    // from there, as the other pack lacks the name.
    return ImagePickLoad(hit.second == 0 ? common : second, hit.first, true, chosen);
}

// Matches are collected over all names before anything loads, because their total decides between
// a plain picture and a stack. Order is kept, so earlier names become earlier layers, and a name
// passed twice is matched twice.
IKyImage2* PickLayeredImage(CFFImgFactory* pack, const ImageNames& names, bool randomFrame,
                            ImageNames* chosen) {
    ImageNames all;
    for (const b_s& name : names) {
        ImageNames found;
        MatchImageNames(found, pack, name, 0);
        for (const b_s& each : found)
            all.push_back(each);
    }
    if (all.empty()) return nullptr;
    if (all.size() == 1) return ImagePickLoad(pack, all.front(), randomFrame, chosen);
    auto layered = std::make_unique<CMultiLayerImg>();
    bool any = false;
    for (const b_s& name : all) {
        IKyImage2* layer = ImagePickLoad(pack, name, randomFrame, chosen);
        // A layer that fails to load is left out and the rest still show. If none loads, the
        // answer is null and the unique_ptr frees the empty stack.
        if (!layer) continue;
        layered->AddLayer(refcount_ptr<IKyImage2>(layer));
        any = true;
    }
    return any ? layered.release() : nullptr;
}
