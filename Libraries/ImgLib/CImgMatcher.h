#pragma once
// Turns a composed picture name into the full names that start with it: a composed name is only
// the start of a picture's name in a pack, whose variants go on with a frame, direction or variant
// number. Names are compared without regard to letter case over the prefix's length, and a name
// must have a length inside [minLength, maxLength]. Results keep the order in which names were found.
#include "KyBase/KyList.h"
#include "KyBase/b_s.h"

#include <cstdint>
#include <utility>

class CNamedRecordDb;

class CImgMatcher {
public:
    virtual ~CImgMatcher() = default;

    // The ".PNG" records of the database (any letter case), in its order; the lengths count the
    // name without its four-character extension.
    void MatchRecords(KyList<b_s>& result, const CNamedRecordDb& db, const char* prefix, int32_t minLength,
                      int32_t maxLength);

    // Whether a name passes the test of the matches.
    static bool Matches(const char* name, int32_t length, const char* prefix, int32_t minLength,
                        int32_t maxLength);
};
