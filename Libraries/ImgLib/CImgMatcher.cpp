/*
 * Filters the name lists of a picture pack or a record database with one shared test of prefix and
 * length, and loads race pictures by such a match. Each pack search goes through MatchPack, which
 * empties its result before it gathers names. The race picture functions at the end compose a
 * complete name, demand exactly one hit in the common pack and load it. The matcher keeps no state
 * between calls, so one object can serve unrelated searches.
 */
#include "ImgLib/CImgMatcher.h"

#include "FFImgFactory/CFFImgFactory.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/TRaceType.h"
#include "ImgLib/CImageLibrary.h"
#include "ImgLib/ImgFiles/ImgFiles.h"
#include "KyPack/CNamedRecordDb.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <strings.h>

// The length comes from the caller instead of being measured here, which lets MatchRecords test a
// name as if its extension were cut off. Both bounds are inclusive, and a null or empty prefix
// leaves only the length test.
bool CImgMatcher::Matches(const char* name, int32_t length, const char* prefix, int32_t minLength,
                          int32_t maxLength) {
    if (!name || length < minLength || length > maxLength) return false;
    const size_t k = prefix ? std::strlen(prefix) : 0;
    // A name shorter than the prefix fails here, because the comparison meets its terminator
    // before k characters are equal.
    return k == 0 || strncasecmp(name, prefix, k) == 0;
}

namespace {

// Appends without clearing, so that MatchPack can gather two name lists in one result.
void ImgMatcherAppend(KyList<b_s>& result, const std::vector<std::string>& names, const char* prefix,
                      int32_t minLength, int32_t maxLength) {
    for (const std::string& name : names)
        if (CImgMatcher::Matches(name.c_str(), static_cast<int32_t>(name.size()), prefix, minLength,
                                 maxLength))
            result.push_back(b_s(name.data(), name.size()));
}

} // namespace

void CImgMatcher::MatchPack(KyList<b_s>& result, const CFFImgFactory& pack, const char* prefix,
                            int32_t minLength, int32_t maxLength) {
    result.clear();
    ImgMatcherAppend(result, pack.GetImageNames(), prefix, minLength, maxLength);
    ImgMatcherAppend(result, pack.GetAnimationNames(), prefix, minLength, maxLength);
}

void CImgMatcher::MatchTwoPacks(KyList<PackHit>& result, const CFFImgFactory& firstPack,
                                const CFFImgFactory& secondPack, const char* prefix, int32_t minLength,
                                int32_t maxLength) {
    result.clear();
    KyList<b_s> hits;
    MatchPack(hits, firstPack, prefix, minLength, maxLength);
    for (const b_s& name : hits)
        result.push_back(PackHit(name, 0));
    // This search empties hits again, so the first pack's names must already have been copied into
    // the result.
    MatchPack(hits, secondPack, prefix, minLength, maxLength);
    for (const b_s& name : hits)
        result.push_back(PackHit(name, 1));
}

// With "X", "HIT", flagS, digit 1 and flagA the prefix is "XHITS1A", 7 characters, and only names
// of 9 characters match. If there are none, the search is repeated with "XHITS1B".
void CImgMatcher::MatchBattleAnimation(KyList<b_s>& result, const CFFImgFactory& pack, const char* identifier,
                                       const char* kind, bool flagS, int32_t digit, bool flagA) {
    char digitText[16];
    // The 1 in the format is a minimum width, so a number of two or more digits is written in full
    // and lengthens the name.
    std::snprintf(digitText, sizeof digitText, "%1d", digit);
    b_s stem(identifier ? identifier : "");
    stem += kind ? kind : "";
    stem += flagS ? "S" : "A";
    stem += digitText;
    b_s name = stem;
    name += flagA ? "A" : "D";
    MatchPack(result, pack, name.c_str(), name.length() + 2, name.length() + 2);
    if (!result.empty()) return;
    name = stem;
    name += "B";
    MatchPack(result, pack, name.c_str(), name.length() + 2, name.length() + 2);
}

void CImgMatcher::MatchRecords(KyList<b_s>& result, const CNamedRecordDb& db, const char* prefix,
                               int32_t minLength, int32_t maxLength) {
    result.clear();
    KyList<b_s> names;
    db.ListNames(names);
    for (const b_s& name : names) {
        if (!IsPngRecordName(name.c_str())) continue;
        if (Matches(name.c_str(), name.length() - 4, prefix, minLength, maxLength)) result.push_back(name);
    }
}

namespace {

bool ImgMatcherIsNeutral(const LRaceCategory& category) {
    for (const LRaceCategory& neutral :
         {LRaceCategory::L_NEUTRAL, LRaceCategory::L_NEUTRAL_HUMAN, LRaceCategory::L_NEUTRAL_ELF,
          LRaceCategory::L_NEUTRAL_GREEN_SKIN, LRaceCategory::L_NEUTRAL_DRAGON,
          LRaceCategory::L_NEUTRAL_MARSH, LRaceCategory::L_NEUTRAL_WATER, LRaceCategory::L_NEUTRAL_BARBARIAN,
          LRaceCategory::L_NEUTRAL_WOLF})
        if (category == neutral) return true;
    return false;
}

// The one picture of the common pack whose name is the race's identifier and the suffix; null when
// there is not exactly one.
IKyImage2* ImgMatcherRaceImage(const LRaceCategory& category, const char* suffix, const char* neutralName) {
    // This reference is held until the function returns, because the pack pointer below is
    // obtained from the library.
    refcount_ptr<CImageLibrary> library;
    ImageLibraryAcquire(library);
    CFFImgFactory* common = library ? library->GetIsoCmon() : nullptr;
    if (!common) return nullptr;
    b_s name;
    // Only the village shield passes a neutral name; for the other pictures a neutral race is
    // looked up in the race table like the rest.
    if (neutralName && ImgMatcherIsNeutral(category)) {
        name = neutralName;
    } else {
        const CGlobalData* data = GlobalDataGet();
        const CGlobalObjectTable* races = data ? data->GetRaces() : nullptr;
        const TRaceType* race = races ? races->FindRaceByCategory(category) : nullptr;
        if (!race) return nullptr;
        name = race->GetId().ToString();
    }
    name += suffix;
    CImgMatcher matcher;
    KyList<b_s> found;
    // Equal bounds turn the prefix search into a match of the whole name, letter case aside. A
    // name listed both as an image and as an animation counts twice and so gives null.
    matcher.MatchPack(found, *common, name.c_str(), name.length(), name.length());
    if (found.size() != 1) return nullptr;
    return ImageLibraryLoadImage(common, found.front().c_str(), false, true);
}

} // namespace

IKyImage2* GetRodImage(const LRaceCategory& category) {
    return ImgMatcherRaceImage(category, "RROD8", nullptr);
}

IKyImage2* GetCapitalShieldImage(const LRaceCategory& category) {
    return ImgMatcherRaceImage(category, "SHLC8", nullptr);
}

IKyImage2* GetVillageShieldImage(const LRaceCategory& category) {
    return ImgMatcherRaceImage(category, "SHLV8", "G000RR8888");
}

IKyImage2* GetFlagImage(const LRaceCategory& category) {
    return ImgMatcherRaceImage(category, "FLAG8", nullptr);
}
