#pragma once
// The seven fonts of the interface, loaded once at start-up from the interface folder and kept
// until exit.
#include "Interface/CTextFontList.h"
#include "KyBase/refcount_ptr.h"

class CInterfFontSet {
public:
    // In the order of the file names: small, normal, medium, large, vlarge, medbold, menu.
    static constexpr int kCount = 7;
    static constexpr const char* kNames[kCount] = {"small",  "normal",  "medium", "large",
                                                   "vlarge", "medbold", "menu"};

    CTextFontRef fonts[kCount];
};

// Loads "<folder>/<name>.mft" for each of the seven names and makes the set of the process. False
// when the set exists already (it stays) or a font does not load (no set is made).
bool LoadFonts(const char* folder);
// A counted copy of the set; empty before LoadFonts.
refcount_ptr<CInterfFontSet> GetFonts();
CTextFontRef GetSmallFont(const refcount_ptr<CInterfFontSet>& set);
CTextFontRef GetNormalFont(const refcount_ptr<CInterfFontSet>& set);
// Drops the process's set, for the end of the program (and of each test).
void ReleaseFonts();
