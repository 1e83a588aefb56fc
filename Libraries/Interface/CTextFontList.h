#pragma once
// The process-wide font registry: each font is loaded once, by path, and found by the name stored
// in its file. Fonts stay loaded until the registry goes away at exit, whatever their use counts.
#include "Interface/CTextFont.h"
#include "KyBase/refcount_ptr.h"

#include <vector>

class CTextFontList {
public:
    struct CEntry {
        b_s name; // the name stored in the font file
        b_s file; // the path it was loaded from
        refcount_ptr<CTextFont> font;
        int32_t uses = 0;
    };

    // Entries are only ever appended, so an entry keeps its index for the registry's life.
    std::vector<CEntry>& Entries() { return m_entries; }
    // The first entry of the name, or of the file, compared without regard to case; null when none.
    CEntry* FindByName(const char* name);
    CEntry* FindByFile(const char* file);

    // The registry of the process; made on first use, never empty before exit.
    static const refcount_ptr<CTextFontList>& Get();

private:
    std::vector<CEntry> m_entries;
};

// A handle on a registered font. Copies add a use to the font's entry, releases remove one.
class CTextFontRef {
public:
    CTextFontRef() = default;
    // A handle on a font of `list`, adding one use.
    CTextFontRef(CTextFont* font, refcount_ptr<CTextFontList> list);
    CTextFontRef(const CTextFontRef& other);
    // A move hands the use over: the source is left empty.
    CTextFontRef(CTextFontRef&& other) noexcept;
    CTextFontRef& operator=(const CTextFontRef& other);
    CTextFontRef& operator=(CTextFontRef&& other) noexcept;
    ~CTextFontRef();

    bool IsValid() const { return m_font && m_list.get(); }
    CTextFont* Get() const { return m_font; }
    CTextFont* operator->() const { return m_font; }
    CTextFont& operator*() const { return *m_font; }

private:
    void AddUse(int32_t delta) const;

    CTextFont* m_font = nullptr;
    refcount_ptr<CTextFontList> m_list;
    // The index of the entry that counts the uses, once found: copies are made per text element.
    mutable int32_t m_entry = -1;
};

// The font of the file (compared without regard to case) with one more use, loading and
// registering it on first use; empty when it does not load.
CTextFontRef LoadTextFont(const char* path);
// The first font of the name (without regard to case), else "Normal", else an empty handle.
CTextFontRef GetTextFont(const char* name);
