/*
 * Keeps loaded fonts in one list and counts the handles on them. LoadTextFont searches by path and
 * appends on a miss, while GetTextFont searches by name among what has been loaded already. Both
 * return a CTextFontRef, whose constructors, assignments and destructor adjust the count through
 * AddUse. The count does not unload anything.
 */
#include "Interface/CTextFontList.h"

#include <strings.h>

namespace {

bool SameNoCase(const b_s& a, const char* b) {
    return b && strcasecmp(a.c_str(), b) == 0;
}

} // namespace

// The pointer is into the vector, so it holds only until the next font is appended.
CTextFontList::CEntry* CTextFontList::FindByName(const char* name) {
    for (CEntry& entry : m_entries)
        if (SameNoCase(entry.name, name)) return &entry;
    return nullptr;
}

CTextFontList::CEntry* CTextFontList::FindByFile(const char* file) {
    for (CEntry& entry : m_entries)
        if (SameNoCase(entry.file, file)) return &entry;
    return nullptr;
}

const refcount_ptr<CTextFontList>& CTextFontList::Get() {
    // Lives until exit: fonts never unload.
    static const refcount_ptr<CTextFontList> list(new CTextFontList);
    return list;
}

CTextFontRef::CTextFontRef(CTextFont* font, refcount_ptr<CTextFontList> list)
    : m_font(font), m_list(std::move(list)) {
    AddUse(1);
}

CTextFontRef::CTextFontRef(const CTextFontRef& other)
    : m_font(other.m_font), m_list(other.m_list), m_entry(other.m_entry) {
    AddUse(1);
}

// The count stays as it is: the source is emptied, so its destructor finds no valid handle and
// removes nothing.
CTextFontRef::CTextFontRef(CTextFontRef&& other) noexcept
    : m_font(other.m_font), m_list(std::move(other.m_list)), m_entry(other.m_entry) {
    other.m_font = nullptr;
    other.m_list = refcount_ptr<CTextFontList>();
    other.m_entry = -1;
}

CTextFontRef& CTextFontRef::operator=(const CTextFontRef& other) {
    if (this == &other) return *this;
    // Adding the use first also stores the entry index in `other`, so the copy below takes it over
    // and need not search by name.
    other.AddUse(1);
    AddUse(-1);
    m_font = other.m_font;
    m_list = other.m_list;
    m_entry = other.m_entry;
    return *this;
}

CTextFontRef& CTextFontRef::operator=(CTextFontRef&& other) noexcept {
    if (this == &other) return *this;
    // Releases the old font while the members still name it.
    AddUse(-1);
    m_font = other.m_font;
    m_list = std::move(other.m_list);
    m_entry = other.m_entry;
    other.m_font = nullptr;
    other.m_list = refcount_ptr<CTextFontList>();
    other.m_entry = -1;
    return *this;
}

CTextFontRef::~CTextFontRef() {
    AddUse(-1);
}

// Uses are counted on the first entry of the font's name, as two fonts of one name share it.
void CTextFontRef::AddUse(int32_t delta) const {
    // Empty and moved-from handles end here, so callers need no test of their own.
    if (!IsValid()) return;
    std::vector<CTextFontList::CEntry>& entries = m_list->Entries();
    // Entries are only appended: the first entry of the name, once found, stays the first.
    if (m_entry < 0 || static_cast<size_t>(m_entry) >= entries.size()) {
        CTextFontList::CEntry* entry = m_list->FindByName(m_font->GetName().c_str());
        if (!entry) return;
        m_entry = static_cast<int32_t>(entry - entries.data());
    }
    entries[static_cast<size_t>(m_entry)].uses += delta;
}

CTextFontRef LoadTextFont(const char* path) {
    if (!path) return CTextFontRef();
    const refcount_ptr<CTextFontList>& list = CTextFontList::Get();
    if (CTextFontList::CEntry* entry = list->FindByFile(path)) return CTextFontRef(entry->font.get(), list);
    refcount_ptr<CTextFont> font(new CTextFont);
    if (!font->Load(path)) return CTextFontRef();
    // Starts at zero uses because the handle made on the next line adds the first. Appending may
    // move the entries, which is why handles keep an index and not a pointer.
    list->Entries().push_back({font->GetName(), b_s(path), font, 0});
    return CTextFontRef(font.get(), list);
}

CTextFontRef GetTextFont(const char* name) {
    const refcount_ptr<CTextFontList>& list = CTextFontList::Get();
    CTextFontList::CEntry* entry = list->FindByName(name);
    // The fallback works only once a font of that name has been loaded; nothing is loaded here.
    if (!entry) entry = list->FindByName("Normal");
    if (!entry) return CTextFontRef();
    return CTextFontRef(entry->font.get(), list);
}
