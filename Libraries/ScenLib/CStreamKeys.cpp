#include "ScenLib/CStreamKeys.h"

#include "GlobalData/CNorvastID.h"

void CStreamKeys::AddId(const char* name, const CNorvastID& id) {
    // The identifier's text is written in place: it is always ten characters.
    CStreamKey& key = AppendKey();
    key.name.Assign(name);
    static_assert(CNorvastID::kTextSize - 1 <= CStreamKey::kMaxValue);
    id.ToString(key.value.Prepare(CNorvastID::kTextSize - 1));
}

namespace {

// At most this many free blocks are kept per thread: a save holds the key list of each stream it
// opened (about 5,000 for a large scenario) until it closes, and the next save takes them again.
constexpr size_t kKeptKeyBlocks = 8192;
// Set once the thread's free blocks are gone (key lists of static storage may end after them);
// a plain flag, so that it outlives them.
thread_local bool t_keyBlocksGone = false;
thread_local CStreamKeys::FreeBlocks* t_keyBlocks = nullptr;

} // namespace

struct CStreamKeys::FreeBlocks {
    // The room is made whole at first, so that keeping a block allocates nothing.
    std::vector<Entries*> blocks;
    FreeBlocks() { blocks.reserve(kKeptKeyBlocks); }
    ~FreeBlocks() {
        for (Entries* entries : blocks)
            delete entries;
        t_keyBlocksGone = true;
        t_keyBlocks = nullptr;
    }
};

CStreamKeys::Entries* CStreamKeys::TakeEntries() {
    if (t_keyBlocks && !t_keyBlocks->blocks.empty()) {
        Entries* entries = t_keyBlocks->blocks.back();
        t_keyBlocks->blocks.pop_back();
        entries->shares = 1;
        entries->count = 0;
        return entries;
    }
    return new Entries();
}

void CStreamKeys::Recycle(Entries* entries) {
    if (!t_keyBlocks && !t_keyBlocksGone) {
        thread_local FreeBlocks blocks;
        t_keyBlocks = &blocks;
    }
    if (t_keyBlocksGone || t_keyBlocks->blocks.size() == kKeptKeyBlocks) {
        delete entries;
        return;
    }
    entries->more.clear();
    t_keyBlocks->blocks.push_back(entries);
}

CStreamKey& CStreamKeys::AppendKey() {
    if (!m_keys) m_keys = TakeEntries();
    CStreamKey* key = &m_keys->first;
    if (m_keys->count > 0) key = &m_keys->more.emplace_back();
    ++m_keys->count;
    return *key;
}

void CStreamKeys::AddString(const char* name, const char* value) {
    CStreamKey& key = AppendKey();
    key.name.Assign(name);
    key.value.Assign(value);
}

bool CStreamKeys::SameEntries(const CStreamKeys& other) const {
    const int32_t count = GetCount();
    if (count != other.GetCount()) return false;
    for (int32_t i = 0; i < count; ++i) {
        const CStreamKey* a = GetKey(i);
        const CStreamKey* b = other.GetKey(i);
        if (a->name.view() != b->name.view() || a->value.view() != b->value.view()) return false;
    }
    return true;
}

b_s CStreamKeys::ToText() const {
    std::string text;
    AppendText(text);
    return b_s(text);
}

void CStreamKeys::AppendText(std::string& text) const {
    for (int32_t i = 0; i < GetCount(); ++i) {
        const CStreamKey* key = GetKey(i);
        text.append(key->name.c_str(), key->name.size());
        text += '=';
        text.append(key->value.c_str(), key->value.size());
        text += ' ';
    }
}
