#include "ImgLib/CImgMatcher.h"

#include "ImgLib/ImgFiles/ImgFiles.h"
#include "KyPack/CNamedRecordDb.h"

#include <cstring>
#include <strings.h>

bool CImgMatcher::Matches(const char* name, int32_t length, const char* prefix, int32_t minLength,
                          int32_t maxLength) {
    if (!name || length < minLength || length > maxLength) return false;
    const size_t k = prefix ? std::strlen(prefix) : 0;
    return k == 0 || strncasecmp(name, prefix, k) == 0;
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
