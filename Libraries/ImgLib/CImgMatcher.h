#pragma once
// Turns a composed picture name into the full names that start with it: a composed name is only
// the start of a picture's name in a pack, whose variants go on with a frame, direction or variant
// number. Names are compared without regard to letter case over the prefix's length, and a name
// must have a length inside [minLength, maxLength]. Results keep the order in which names were found.
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyList.h"
#include "KyBase/b_s.h"

#include <cstdint>
#include <utility>

class CFFImgFactory;
class CNamedRecordDb;
class IKyImage2;

class CImgMatcher {
public:
    // A two-pack result: the name with the index of its pack (0 the first, 1 the second).
    using PackHit = std::pair<b_s, int32_t>;

    virtual ~CImgMatcher() = default;

    // The pack's image names (in their sorted order), then its animation names.
    void MatchPack(KyList<b_s>& result, const CFFImgFactory& pack, const char* prefix, int32_t minLength,
                   int32_t maxLength);
    // The hits of the first pack, then those of the second; a name in both gives two hits.
    void MatchTwoPacks(KyList<PackHit>& result, const CFFImgFactory& firstPack,
                       const CFFImgFactory& secondPack, const char* prefix, int32_t minLength,
                       int32_t maxLength);

    // The ".PNG" records of the database (any letter case), in its order; the lengths count the
    // name without its four-character extension.
    void MatchRecords(KyList<b_s>& result, const CNamedRecordDb& db, const char* prefix, int32_t minLength,
                      int32_t maxLength);

    // The battle animation identifier + kind + ("S" with flagS, else "A") + digit + ("A" with flagA,
    // else "D") and two more characters; when the pack has none, the same name ending in "B".
    void MatchBattleAnimation(KyList<b_s>& result, const CFFImgFactory& pack, const char* identifier,
                              const char* kind, bool flagS, int32_t digit, bool flagA);

    // Whether a name passes the test of the matches.
    static bool Matches(const char* name, int32_t length, const char* prefix, int32_t minLength,
                        int32_t maxLength);
};

// The race's pictures in the common pack of the image library ("IsoCmon.ff"): the race type's
// identifier followed by "RROD8" (rod), "SHLC8" (capital shield), "SHLV8" (village shield;
// "G000RR8888SHLV8" for the neutral races, L_NEUTRAL and the L_NEUTRAL_ ones) or "FLAG8" (flag). A new
// picture owned by the caller, with a random start frame, when exactly one name matches; null otherwise, or
// without a library or a race of that category.
IKyImage2* GetRodImage(const LRaceCategory& category);
IKyImage2* GetCapitalShieldImage(const LRaceCategory& category);
IKyImage2* GetVillageShieldImage(const LRaceCategory& category);
IKyImage2* GetFlagImage(const LRaceCategory& category);
