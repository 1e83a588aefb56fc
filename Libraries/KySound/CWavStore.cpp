/*
 * Turns a sound name into a playing sample in three steps: the index maps the name to a record
 * key, Load copies that record into a pool block, and Start hands the block to the sample player.
 * m_loaded holds the blocks by name, and m_playing ties each play id to its sound's name, which
 * keeps Unload and Trim away from blocks in use. Ends come back through a shared Link to OnEnd,
 * which forgets the play and then calls the caller's callback.
 */
#include "KySound/CWavStore.h"
#include "PlatformBase/KyByteOrder.h"

#include "KyBase/KyStrUtil.h"
#include "KyKernel/CUIManager.h"
#include "KyPack/CKyDb.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// The buffer has one character more than the limit, for the closing zero. With a length of 16,
// "explosion_large_01" becomes "EXPLOSION_LARGE_", and so does "explosion_large_02": names that
// differ only after the cut share one key.
std::string CutUpper(const char* name, size_t length) {
    std::vector<char> buffer(length + 1);
    StrCopyN(buffer.data(), name, buffer.size());
    StrUpper(buffer.data());
    return std::string(buffer.data());
}

} // namespace

// ---- CWavStoreIndex ----

CWavStoreIndex::CWavStoreIndex(const char* path) : m_db(std::make_unique<CKyDb>()) {
    // ReadIndex may fail after it has added some entries, so the index is cleared along with the
    // database. IsValid tests only m_db.
    if (!path || !m_db->Open(path) || !ReadIndex()) {
        m_db.reset();
        m_index.clear();
    }
}

// Defined here because the header only declares CKyDb, and the unique_ptr needs the full type to
// delete it.
CWavStoreIndex::~CWavStoreIndex() = default;

std::string CWavStoreIndex::IndexName(const char* name) {
    return CutUpper(name, kNameLength);
}

// The record is a 4-byte tag, a 4-byte version and then 24-byte entries, each a 4-byte key
// followed by a 20-byte name. A record of 80 bytes therefore holds (80 - 8) / 24 = 3 entries.
bool CWavStoreIndex::ReadIndex() {
    uint32_t size = 0;
    if (!m_db->GetSize(kIndexKey, size)) return false;
    // The first test must come first: with a size below 8 the unsigned subtraction would wrap
    // around.
    if (size < 8 || (size - 8) % kEntrySize != 0) return false;
    std::vector<uint8_t> record(size);
    if (!m_db->Read(kIndexKey, record.data(), size)) return false;
    // Four bytes are compared, so the zero after "WDB" is part of the tag.
    if (std::memcmp(record.data(), "WDB", 4) != 0) return false;
    if (ky::GetLe32(record.data() + 4) != kVersion) return false;
    const uint32_t count = (size - 8) / kEntrySize;
    m_index.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = record.data() + 8 + kEntrySize * i;
        char name[kNameLength + 1];
        // The 20-byte name field need not end with a zero: at most 16 characters are read from it.
        StrCopyN(name, reinterpret_cast<const char*>(entry + 4), sizeof name);
        Entry e{name, ky::GetLe32(entry)};
        // Each entry goes in at its sorted place, whatever order the pack has, because Find
        // searches by halves. Two names that are equal after the cut make the whole index fail.
        auto at = std::lower_bound(m_index.begin(), m_index.end(), e.name,
                                   [](const Entry& a, const std::string& b) { return a.name < b; });
        if (at != m_index.end() && at->name == e.name) return false;
        m_index.insert(at, std::move(e));
    }
    return true;
}

const CWavStoreIndex::Entry* CWavStoreIndex::Find(const char* name) const {
    if (!m_db) return nullptr;
    const std::string key = IndexName(name);
    auto at = std::lower_bound(m_index.begin(), m_index.end(), key,
                               [](const Entry& a, const std::string& b) { return a.name < b; });
    return at != m_index.end() && at->name == key ? &*at : nullptr;
}

bool CWavStoreIndex::Has(const char* name) const {
    return Find(name) != nullptr;
}

int32_t CWavStoreIndex::GetSize(const char* name) const {
    const Entry* e = Find(name);
    uint32_t size = 0;
    // Sizes above INT32_MAX count as failures, since the result is signed and -1 marks an error.
    if (!e || !m_db->GetSize(e->key, size) || size > uint32_t(INT32_MAX)) return -1;
    return int32_t(size);
}

bool CWavStoreIndex::Read(const char* name, void* buffer) const {
    const Entry* e = Find(name);
    uint32_t size = 0;
    if (!e || !buffer || !m_db->GetSize(e->key, size)) return false;
    return m_db->Read(e->key, buffer, size);
}

// ---- CWavStore ----

CWavStore::CWavStore(const refcount_ptr<CWavStoreIndex>& index)
    : m_player(CSoundSystemSample::GetRef()), m_index(index), m_link(std::make_shared<Link>()) {
    m_pool.Create(65536, 65536, 0);
    m_link->store = this;
    std::shared_ptr<Link> link = m_link;
    // The functor captures the link and not the store, so a callback that comes after the
    // destructor finds a null pointer and does nothing.
    m_endHandler = MakeFunctorFn<KySampleEndFunctor>([link](uint32_t playId) {
        if (link->store) link->store->OnEnd(playId);
    });
}

CWavStore::~CWavStore() {
    // The link is cut first, so no end callback enters a store that is being taken down. The plays
    // stop before the blocks are freed, because the sample player was given pointers to those
    // blocks.
    m_link->store = nullptr;
    StopAll();
    for (auto& [key, sound] : m_loaded)
        m_pool.Free(sound.block);
    m_loaded.clear();
}

std::string CWavStore::KeyName(const char* name) {
    // The same 16 characters the index keeps, so that every name of the index can be played.
    return CWavStoreIndex::IndexName(name);
}

bool CWavStore::IsLoaded(const char* name) const {
    return name && m_loaded.count(KeyName(name)) != 0;
}

bool CWavStore::Load(const char* name) {
    if (!name || !m_pool.IsCreated() || !m_index || !m_index->IsValid()) return false;
    const std::string key = KeyName(name);
    if (m_loaded.count(key)) return true;
    if (!m_index->Has(key.c_str())) return false;
    const int32_t size = m_index->GetSize(key.c_str());
    // Rejects a failed size query (-1) and an empty sound alike, so each loaded block has at least
    // one byte.
    if (size <= 0) return false;
    void* block = m_pool.Alloc(size_t(size));
    if (!block) return false;
    if (!m_index->Read(key.c_str(), block)) {
        m_pool.Free(block);
        return false;
    }
    // lastPlay starts at 0, so a sound that was loaded but not yet played is among the first that
    // Trim drops.
    return m_loaded.emplace(key, Loaded{block, uint32_t(size), 0}).second;
}

uint32_t CWavStore::Start(const char* name, const TSoundParams& params, int32_t loopCount,
                          const KySampleEndCallback& callback, bool once) {
    if (!name || !m_player || !Load(name)) return 0;
    const std::string key = KeyName(name);
    // Load has just succeeded, so the key exists and this adds no empty entry.
    Loaded& sound = m_loaded[key];
    // An endless loop gets no end handler. Its m_playing entry therefore stays until Stop or
    // StopAll, and the sound cannot be unloaded before that.
    const uint32_t playId =
        once ? m_player->PlayOnce(sound.block, params, m_endHandler, false, sound.size)
             : m_player->Play(sound.block, params, loopCount,
                              loopCount == 0 ? KySampleEndCallback() : m_endHandler, false, sound.size);
    if (playId == 0) return 0;
    if (refcount_ptr<CUIManager> ui = CUIManager::GetRef()) sound.lastPlay = ui->GetLoopTime();
    const bool added =
        m_playing.emplace(playId, Playing{key, loopCount == 0 ? KySampleEndCallback() : callback}).second;
    return added ? playId : 0;
}

uint32_t CWavStore::Play(const char* name, const TSoundParams& params, const KySampleEndCallback& callback) {
    return Start(name, params, 1, callback, true);
}

uint32_t CWavStore::PlayLooped(const char* name, const TSoundParams& params, int32_t loopCount,
                               const KySampleEndCallback& callback) {
    return Start(name, params, loopCount, callback, false);
}

// The callback is copied and the entry erased before the call, so the callback already sees the
// sound as ended and may start, stop or unload sounds without disturbing this lookup.
void CWavStore::OnEnd(uint32_t playId) {
    auto it = m_playing.find(playId);
    if (it == m_playing.end()) return;
    KySampleEndCallback callback = it->second.callback;
    m_playing.erase(it);
    if (callback) (*callback)(playId);
}

bool CWavStore::Stop(uint32_t playId) {
    auto it = m_playing.find(playId);
    // When the sample player refuses to stop the id, the entry stays, and the sound still counts
    // as playing for Unload.
    if (it == m_playing.end() || !m_player || !m_player->Stop(playId)) return false;
    m_playing.erase(it);
    return true;
}

void CWavStore::StopAll() {
    while (!m_playing.empty()) {
        const uint32_t playId = m_playing.begin()->first;
        // An entry the player cannot stop is dropped all the same, so the walk ends.
        if (!Stop(playId)) m_playing.erase(playId);
    }
}

bool CWavStore::Unload(const char* name) {
    if (!name || !*name) return false;
    const std::string key = KeyName(name);
    auto it = m_loaded.find(key);
    if (it == m_loaded.end()) return false;
    // Several plays can share one block, so every play is checked before the block is freed.
    for (const auto& [id, playing] : m_playing)
        if (playing.key == key) return false;
    m_pool.Free(it->second.block);
    m_loaded.erase(it);
    return true;
}

// Take sounds of 40000, 50000 and 30000 bytes, last played at 100, 200 and 300, and a limit of
// 60000. The sum of 120000 falls to 80000 and then to 30000, where the walk stops. Sounds that are
// playing are passed over, so the answer can stay above the limit.
uint32_t CWavStore::Trim(uint32_t limit) {
    m_pool.Shrink();
    uint64_t sum = 0;
    for (const auto& [key, sound] : m_loaded)
        sum += sound.size;
    if (sum <= limit) return uint32_t(sum);
    struct Item {
        std::string key;
        uint32_t size;
        uint32_t lastPlay;
    };
    // A separate list is needed, because Unload erases from m_loaded during the walk.
    std::vector<Item> items;
    for (const auto& [key, sound] : m_loaded)
        items.push_back(Item{key, sound.size, sound.lastPlay});
    // Sounds with equal times keep the map's name order, so the choice between them is repeatable.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.lastPlay < b.lastPlay; });
    for (const Item& item : items) {
        if (sum <= limit) break;
        if (Unload(item.key.c_str())) sum -= item.size;
    }
    return uint32_t(sum);
}

refcount_ptr<CWavStore> WaveStoreCreate(const char* path) {
    return refcount_ptr<CWavStore>(new CWavStore(refcount_ptr<CWavStoreIndex>(new CWavStoreIndex(path))));
}

bool WaveStoreIsOpen(const refcount_ptr<CWavStore>& store) {
    return store && store->IsOpen();
}
