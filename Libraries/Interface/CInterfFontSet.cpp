/*
 * Fills a font set in a local pointer and stores it in the process-wide slot only after each font
 * has loaded, so GetFonts never hands out a half-filled set.
 */
#include "Interface/CInterfFontSet.h"

#include "KyBase/b_s.h"

namespace {

refcount_ptr<CInterfFontSet>& FontSet() {
    static refcount_ptr<CInterfFontSet> set;
    return set;
}

} // namespace

bool LoadFonts(const char* folder) {
    if (FontSet()) return false;
    refcount_ptr<CInterfFontSet> set(new CInterfFontSet);
    for (int i = 0; i < CInterfFontSet::kCount; ++i) {
        b_s path(folder ? folder : "");
        // Both "ui" and "ui/" give "ui/small.mft"; an empty or null folder gives plain
        // "small.mft", without a leading slash.
        if (!path.empty() && path.data()[path.size() - 1] != '/' && path.data()[path.size() - 1] != '\\')
            path += "/";
        path += CInterfFontSet::kNames[i];
        path += ".mft";
        set->fonts[i] = LoadTextFont(path.data());
        if (!set->fonts[i].IsValid()) return false;
    }
    FontSet() = set;
    return true;
}

refcount_ptr<CInterfFontSet> GetFonts() {
    return FontSet();
}

CTextFontRef GetSmallFont(const refcount_ptr<CInterfFontSet>& set) {
    return set ? set->fonts[0] : CTextFontRef();
}

CTextFontRef GetNormalFont(const refcount_ptr<CInterfFontSet>& set) {
    return set ? set->fonts[1] : CTextFontRef();
}

// Copies from GetFonts keep the old set alive; LoadFonts can then run again.
void ReleaseFonts() {
    FontSet().reset();
}
