#pragma once
// Short sounds packed by name into sound packs (".wdb" files: packed containers whose record 1 is
// a wave index). CWavStoreIndex reads a pack's index and reads sounds from it by name; CWavStore
// is a cache over one index: it loads sounds on demand into a memory pool, plays them through the
// sample player, keeps track of what plays, delivers the end callbacks and can drop the least
// recently played sounds to stay under a size. Names are compared upper-cased and cut to 16
// characters. UI thread only.
#include "KyBase/PoolHeap.h"
#include "KyBase/refcount_ptr.h"
#include "KySound/CSoundSystemSample.h"
#include "KySound/TSoundParams.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CKyDb;

class CWavStoreIndex {
public:
    // The index record's key, tag and version.
    static constexpr uint32_t kIndexKey = 1;
    static constexpr uint32_t kVersion = 2;
    static constexpr uint32_t kEntrySize = 24;
    static constexpr size_t kNameLength = 16;

    // Opens the pack and reads its index; on any failure the index is not valid.
    explicit CWavStoreIndex(const char* path);
    ~CWavStoreIndex();
    CWavStoreIndex(const CWavStoreIndex&) = delete;
    CWavStoreIndex& operator=(const CWavStoreIndex&) = delete;

    bool IsValid() const { return m_db != nullptr; }
    bool Has(const char* name) const;
    // The sound's size in bytes; -1 when the name is missing or the size cannot be had.
    int32_t GetSize(const char* name) const;
    // Reads the whole sound into `buffer` (at least GetSize bytes); false when missing or on a
    // failed read.
    bool Read(const char* name, void* buffer) const;

    // A name as the index compares it: cut to 16 characters and upper-cased ("" for null).
    static std::string IndexName(const char* name);

private:
    struct Entry {
        std::string name;
        uint32_t key = 0;
    };
    bool ReadIndex();
    const Entry* Find(const char* name) const;

    std::unique_ptr<CKyDb> m_db;
    std::vector<Entry> m_index; // ascending by unsigned bytes, each name once
};

class CWavStore {
public:
    explicit CWavStore(const refcount_ptr<CWavStoreIndex>& index);
    // Stops every sound this store plays and frees every loaded sound.
    ~CWavStore();
    CWavStore(const CWavStore&) = delete;
    CWavStore& operator=(const CWavStore&) = delete;

    // Ensures the sound is in memory.
    bool Load(const char* name);
    // Plays the sound once; the play id, 0 when nothing plays (the callback is then not called).
    uint32_t Play(const char* name, const TSoundParams& params, const KySampleEndCallback& callback);
    // The same with a loop count; 0 plays until stopped and takes no callback.
    uint32_t PlayLooped(const char* name, const TSoundParams& params, int32_t loopCount,
                        const KySampleEndCallback& callback);
    // Stops a play of this store; its callback is not called.
    bool Stop(uint32_t playId);
    void StopAll();
    // Frees a loaded sound that is not playing.
    bool Unload(const char* name);
    // Unloads the least recently played sounds that do not play until at most `limit` bytes stay
    // loaded; answers the bytes that stay.
    uint32_t Trim(uint32_t limit);

    // Whether the pack was opened and its index read.
    bool IsOpen() const { return m_index && m_index->IsValid(); }
    // Whether the store can play a sound of that name (loading it on first use).
    bool HasSound(const char* name) { return Load(name); }
    bool IsLoaded(const char* name) const;
    size_t GetPlayingCount() const { return m_playing.size(); }
    // The memory pool's figures (bytes held and in use).
    PoolHeapStats GetPoolStats() const { return m_pool.GetStats(); }

private:
    struct Loaded {
        void* block = nullptr;
        uint32_t size = 0;
        uint32_t lastPlay = 0;
    };
    struct Playing {
        std::string key;
        KySampleEndCallback callback;
    };
    // Lets the end callback given to the sample player find the store while it lives: a refused
    // play's callback may come after the store is gone.
    struct Link {
        CWavStore* store = nullptr;
    };

    uint32_t Start(const char* name, const TSoundParams& params, int32_t loopCount,
                   const KySampleEndCallback& callback, bool once);
    void OnEnd(uint32_t playId);
    static std::string KeyName(const char* name);

    refcount_ptr<CSoundSystemSample> m_player;
    PoolHeap m_pool;
    refcount_ptr<CWavStoreIndex> m_index;
    std::map<std::string, Loaded> m_loaded;
    std::map<uint32_t, Playing> m_playing;
    std::shared_ptr<Link> m_link;
    KySampleEndCallback m_endHandler;
};

// A wave store over the pack at `path`, held by a counted handle; a pack that does not open gives
// a store without sounds.
refcount_ptr<CWavStore> WaveStoreCreate(const char* path);
// Whether the store's pack was opened and read; false for an empty handle.
bool WaveStoreIsOpen(const refcount_ptr<CWavStore>& store);
