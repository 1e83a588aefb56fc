#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/Common/iterator_omap.h"

#include "KyBase/KyHeap.h"
#include "KyBase/KyTreeCore.h"
#include "PlatformBase/KyByteOrder.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorStreamEnvFile.h"
#include "ScenLib/CNorStreamEnvMemory.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/CStreamRegistry.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamOpener.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <vector>

namespace {

// The nodes of the map's change sets. A load adds every object it reads to the added set and the
// map's end drops them all again: tens of thousands of small blocks, which the C allocator makes and
// frees one by one at a high price once its per-thread cache is full. Here they come from a free
// list of the thread that makes or drops them, refilled a block of nodes at a time. The blocks are
// kept for the process's life, listed (so that they remain reachable), and serve every map: a node
// dropped on another thread than the one that made it joins that thread's list. A thread that drops
// more than it makes (maps made on one thread and ended on another) hands the surplus back to a
// shared list, which refills come from first, so the blocks held stay bounded by the nodes alive at
// once. Larger requests (the tree's header) take the program heap. Under AddressSanitizer every node
// takes the program heap, so that a node used after its set dropped it is still caught.
class CIdSetNodeAllocator final : public IKyAllocator {
public:
    void* Allocate(size_t size) override {
        if (kPlainHeap || size > kNodeSize) return KyDefaultAllocator()->Allocate(size);
        if (!t_free) Refill();
        FreeNode* node = t_free;
        t_free = node->next;
        --t_count;
        return node;
    }
    void Deallocate(void* block, size_t size) override {
        if (kPlainHeap || size > kNodeSize) {
            KyDefaultAllocator()->Deallocate(block, size);
            return;
        }
        FreeNode* node = static_cast<FreeNode*>(block);
        node->next = t_free;
        t_free = node;
        if (++t_count >= 2 * kNodesPerBlock) GiveBack();
    }

private:
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool kPlainHeap = true;
#else
    static constexpr bool kPlainHeap = false;
#endif
    // A set's node: the tree's links and colour, and one identifier.
    static constexpr size_t kNodeSize = 48;
    static constexpr size_t kNodesPerBlock = 256;
    struct FreeNode {
        FreeNode* next;
    };
    static_assert(sizeof(KyTreeNode) + sizeof(CNorvastID) <= kNodeSize);

    struct Shared {
        std::mutex lock;
        std::vector<std::unique_ptr<unsigned char[]>> blocks;
        // Runs of kNodesPerBlock free nodes handed back by threads, each chained through `next`.
        std::vector<FreeNode*> runs;
    };
    static Shared& Common() {
        static auto* shared = new Shared();
        return *shared;
    }

    static void Refill() {
        Shared& shared = Common();
        {
            std::lock_guard<std::mutex> hold(shared.lock);
            if (!shared.runs.empty()) {
                t_free = shared.runs.back();
                shared.runs.pop_back();
                t_count = kNodesPerBlock;
                return;
            }
        }
        auto block = std::make_unique<unsigned char[]>(kNodeSize * kNodesPerBlock);
        unsigned char* bytes = block.get();
        {
            std::lock_guard<std::mutex> hold(shared.lock);
            shared.blocks.push_back(std::move(block));
        }
        for (size_t i = kNodesPerBlock; i-- > 0;) {
            FreeNode* node = reinterpret_cast<FreeNode*>(bytes + i * kNodeSize);
            node->next = t_free;
            t_free = node;
        }
        t_count = kNodesPerBlock;
    }

    // Keeps one block's worth of nodes and hands the other run of kNodesPerBlock to the shared list.
    static void GiveBack() {
        FreeNode* run = t_free;
        FreeNode* last = run;
        for (size_t i = 1; i < kNodesPerBlock; ++i)
            last = last->next;
        t_free = last->next;
        last->next = nullptr;
        t_count -= kNodesPerBlock;
        Shared& shared = Common();
        std::lock_guard<std::mutex> hold(shared.lock);
        shared.runs.push_back(run);
    }

    static thread_local FreeNode* t_free;
    static thread_local size_t t_count;
};

thread_local CIdSetNodeAllocator::FreeNode* CIdSetNodeAllocator::t_free = nullptr;
thread_local size_t CIdSetNodeAllocator::t_count = 0;

// Never destroyed: maps of static storage may drop their nodes at the process's end.
IKyAllocator* IdSetNodes() {
    static auto* allocator = new CIdSetNodeAllocator();
    return allocator;
}

// Asks for the first lines of an object to be fetched ahead of its use; most objects' fields lie
// within them.
inline void PrefetchObject(const void* object) {
    constexpr size_t kLine = 64;
    constexpr size_t kLines = 4;
    const auto* bytes = static_cast<const char*>(object);
    for (size_t line = 0; line < kLines; ++line)
        __builtin_prefetch(bytes + line * kLine);
}

// The buffer the class name of a record is read into.
constexpr int32_t kWhatBuffer = 256;

// Sorts identifiers by their number a byte at a time (least significant first): a load's many
// identifiers sort in a few linear passes. Passes whose byte all identifiers share are skipped.
void SortLoadedIds(CNorvastID* ids, size_t size) {
    constexpr size_t kSmall = 64;
    if (size < kSmall) {
        std::sort(ids, ids + size);
        return;
    }
    // The counts of all four bytes come from one pass: a pass moves the identifiers but changes
    // none of them.
    uint32_t counts[4][257] = {};
    for (size_t i = 0; i < size; ++i) {
        const uint32_t raw = ids[i].GetRaw();
        for (int byte = 0; byte < 4; ++byte)
            ++counts[byte][((raw >> (8 * byte)) & 0xFF) + 1];
    }
    // The passes go back and forth between the identifiers and one other array.
    std::vector<CNorvastID> other;
    CNorvastID* from = ids;
    CNorvastID* to = nullptr;
    for (int byte = 0; byte < 4; ++byte) {
        const int shift = 8 * byte;
        uint32_t* count = counts[byte];
        if (count[((ids[0].GetRaw() >> shift) & 0xFF) + 1] == size) continue;
        for (size_t i = 1; i < 257; ++i)
            count[i] += count[i - 1];
        if (other.empty()) other.resize(size);
        to = from == ids ? other.data() : ids;
        for (size_t i = 0; i < size; ++i)
            to[count[(from[i].GetRaw() >> shift) & 0xFF]++] = from[i];
        from = to;
    }
    if (from != ids) std::copy(from, from + size, ids);
}

// Walks every object, or with a type of 0..63 the objects of that type.
class CScenarioMapIterator : public INorvastObjectMap::Iterator {
public:
    CScenarioMapIterator(const CScenarioObjectTable& table, const CScenarioObjectTable::Node* node,
                         int type = -1)
        : m_table(table), m_node(node), m_type(type) {}

    bool Equals(const Iterator& other) const override {
        const auto* o = dynamic_cast<const CScenarioMapIterator*>(&other);
        return o && &o->m_table == &m_table && o->m_node == m_node;
    }
    const CNorvastID* GetCurrentId() const override { return m_node ? &m_node->id : nullptr; }
    Iterator& Next() override {
        m_node = m_type < 0 ? m_table.Next(m_node) : m_table.NextOfType(m_node, m_type);
        return *this;
    }

private:
    const CScenarioObjectTable& m_table;
    const CScenarioObjectTable::Node* m_node;
    int m_type;
};

bool IsType(int type) {
    return type >= 0 && type < CNorvastID::kTypeCount;
}

b_s TextOf(const CNorvastID& id) {
    char text[CNorvastID::kTextSize];
    return b_s(id.ToString(text));
}

} // namespace

INorvastObjectMap::Iterator::~Iterator() = default;

INorvastObjectMap::~INorvastObjectMap() = default;

CNorvastScenarioMap::CNorvastScenarioMap(const CNorvastID& scenarioId)
    : m_scenarioId(scenarioId), m_added(IdSetNodes()), m_changed(IdSetNodes()), m_erased(IdSetNodes()) {}

CNorvastScenarioMap::~CNorvastScenarioMap() = default;

INorvastObjectMap::IteratorPtr CNorvastScenarioMap::Begin() const {
    return IteratorPtr(new CScenarioMapIterator(m_table, m_table.First()));
}

INorvastObjectMap::IteratorPtr CNorvastScenarioMap::End() const {
    return IteratorPtr(new CScenarioMapIterator(m_table, nullptr));
}

INorvastObjectMap::IteratorPtr CNorvastScenarioMap::BeginOfType(int type) const {
    if (type < 0 || type >= CScenarioObjectTable::kKinds) return IteratorPtr();
    return IteratorPtr(new CScenarioMapIterator(m_table, m_table.FirstOfType(type), type));
}

// A typed walk: the scenario map walks the objects of the type at their own cost; other maps filter
// a walk over every object. Defined here so that the walk need not include the map class.
iterator_omap::iterator_omap(const INorvastObjectMap* map, int type) : m_map(map), m_type(type) {
    if (const auto* scenario = dynamic_cast<const CNorvastScenarioMap*>(map))
        m_it = scenario->BeginOfType(type);
    if (!m_it) {
        m_it = map->Begin();
        SkipOthers();
    }
}

INorScenarioObject* CNorvastScenarioMap::FindObject(const CNorvastID& id) const {
    const CScenarioObjectTable::Node* node = m_table.Find(id);
    return node ? node->object.get() : nullptr;
}

INorScenarioObject* CNorvastScenarioMap::FindObjectForChange(const CNorvastID& id) {
    const CScenarioObjectTable::Node* node = m_table.Find(id);
    if (!node || !KeepForBatch(*node)) return nullptr;
    ChangeSet(m_changed, id, true);
    return node->object.get();
}

bool CNorvastScenarioMap::KeepForBatch(const CScenarioObjectTable::Node& node) {
    if (m_batches.empty()) return true;
    Batch& batch = m_batches.back();
    if (batch.copied.find(node.id) != batch.copied.end()) return true;
    refcount_ptr<INorScenarioObject> copy = CloneScenarioObject(*node.object, this);
    if (!copy) return false;
    m_kept.push_back({node.id, node.object, copy, false});
    batch.copied.insert(node.id);
    return true;
}

void CNorvastScenarioMap::ChangeSet(IdSet& set, const CNorvastID& id, bool insert) {
    const bool changed = insert ? set.insert(id).second : set.erase(id) > 0;
    if (changed && !m_batches.empty()) m_setChanges.push_back({&set, id, insert});
}

void CNorvastScenarioMap::BeginBatch() {
    Batch batch;
    batch.objects = m_kept.size();
    batch.sets = m_setChanges.size();
    std::copy(std::begin(m_counters), std::end(m_counters), std::begin(batch.counters));
    batch.changeCount = m_changeCount;
    m_batches.push_back(std::move(batch));
    m_table.BeginJournal();
}

void CNorvastScenarioMap::CommitBatch() {
    if (m_batches.empty()) return;
    Batch batch = std::move(m_batches.back());
    m_batches.pop_back();
    m_table.CommitJournal();
    if (m_batches.empty()) {
        m_kept.clear();
        m_setChanges.clear();
        return;
    }
    // The copies this batch kept hold the state the outer one began with, for every object the
    // outer one had not fetched itself.
    m_batches.back().copied.insert(batch.copied.begin(), batch.copied.end());
}

void CNorvastScenarioMap::RollBackBatch() {
    if (m_batches.empty()) return;
    const Batch& batch = m_batches.back();
    m_table.RollBackJournal();
    // The table holds the nodes of the batch's beginning again. Each object takes back the fields of
    // its oldest copy, in place, so that pointers held to it stay good; should that fail, the copy
    // takes its place. A copy of an object that came and went within the batch finds another
    // object under its identifier and is dropped.
    while (m_kept.size() > batch.objects) {
        const Kept& kept = m_kept.back();
        CScenarioObjectTable::Node* node = m_table.Find(kept.id);
        if (node && node->object == kept.source &&
            (kept.replaced || !RestoreScenarioObject(*node->object, *kept.object, this)))
            node->object = kept.object;
        m_kept.pop_back();
    }
    while (m_setChanges.size() > batch.sets) {
        const SetChange& change = m_setChanges.back();
        if (change.inserted)
            change.set->erase(change.id);
        else
            change.set->insert(change.id);
        m_setChanges.pop_back();
    }
    std::copy(std::begin(batch.counters), std::end(batch.counters), std::begin(m_counters));
    m_changeCount = batch.changeCount;
    m_batches.pop_back();
}

std::unique_ptr<CNorvastScenarioMap> CNorvastScenarioMap::Clone() const {
    auto copy = std::make_unique<CNorvastScenarioMap>(m_scenarioId);
    // The stream routines take the map without changing it.
    auto* source = const_cast<CNorvastScenarioMap*>(this);
    if (!copy->m_table.CopyFrom(m_table, [source](const INorScenarioObject& object) {
            return CloneScenarioObject(object, source);
        }))
        return nullptr;
    std::copy(std::begin(m_counters), std::end(m_counters), std::begin(copy->m_counters));
    copy->m_added = m_added;
    copy->m_changed = m_changed;
    copy->m_erased = m_erased;
    copy->m_changeCount = m_changeCount;
    return copy;
}

bool CNorvastScenarioMap::EraseObject(const CNorvastID& id) {
    refcount_ptr<INorScenarioObject> object;
    return TakeObject(id, object);
}

bool CNorvastScenarioMap::InsertObject(INorScenarioObject* object) {
    if (!object || m_table.Find(object->GetId())) return false;
    return InsertObjectShared(refcount_ptr<INorScenarioObject>(object));
}

CNorvastID CNorvastScenarioMap::CreateId(int type) {
    if (!IsType(type)) return CNorvastID::MakeInvalid();
    const int32_t counter = m_counters[type]++;
    return CNorvastID::FromParts(kIdCategoryScenario, m_scenarioId.GetNumber(), type, counter);
}

CNorvastID CNorvastScenarioMap::GetNextId(int type) const {
    if (!IsType(type)) return CNorvastID::MakeInvalid();
    return CNorvastID::FromParts(kIdCategoryScenario, m_scenarioId.GetNumber(), type, m_counters[type]);
}

void CNorvastScenarioMap::SetIdCounter(int type, int32_t counter) {
    if (IsType(type)) m_counters[type] = counter;
}

int32_t CNorvastScenarioMap::GetIdCounter(int type) const {
    return IsType(type) ? m_counters[type] : 0;
}

refcount_ptr<INorScenarioObject> CNorvastScenarioMap::FindObjectShared(const CNorvastID& id) const {
    const CScenarioObjectTable::Node* node = m_table.Find(id);
    return node ? node->object : refcount_ptr<INorScenarioObject>();
}

bool CNorvastScenarioMap::TakeObject(const CNorvastID& id, refcount_ptr<INorScenarioObject>& object) {
    if (id.IsInvalid() || !m_table.Find(id)) return false;
    if (m_added.find(id) == m_added.end()) ChangeSet(m_erased, id, true);
    ChangeSet(m_changed, id, false);
    ChangeSet(m_added, id, false);
    object = m_table.Remove(id);
    ++m_changeCount;
    return true;
}

bool CNorvastScenarioMap::InsertObjectShared(const refcount_ptr<INorScenarioObject>& object) {
    if (!object) return false;
    const CNorvastID id = object->GetId();
    if (!m_table.Insert(id, object)) return false;
    ChangeSet(m_added, id, true);
    ++m_changeCount;
    return true;
}

bool CNorvastScenarioMap::ReplaceObject(const refcount_ptr<INorScenarioObject>& object) {
    if (!object) return false;
    CScenarioObjectTable::Node* node = m_table.Find(object->GetId());
    if (!node) return false;
    if (!m_batches.empty()) {
        // The share replaced is what a rollback puts back; later fetches need no copy of their own.
        m_kept.push_back({node->id, object, node->object, true});
        m_batches.back().copied.insert(node->id);
    }
    node->object = object;
    return true;
}

void CNorvastScenarioMap::ResetChanges() {
    for (IdSet* set : {&m_added, &m_changed, &m_erased}) {
        if (m_batches.empty()) {
            set->clear();
            continue;
        }
        while (!set->empty()) {
            // A copy: erasing frees the element the set's first position refers to.
            const CNorvastID id = *set->begin();
            ChangeSet(*set, id, false);
        }
    }
}

void CNorvastScenarioMap::GetChangedIds(IdSet& ids) const {
    ids.insert(m_changed.begin(), m_changed.end());
    ids.insert(m_added.begin(), m_added.end());
}

void CNorvastScenarioMap::GetErasedIds(IdSet& ids) const {
    ids.insert(m_erased.begin(), m_erased.end());
}

bool CNorvastScenarioMap::RebuildIdCounters(CNorvastID* firstInvalid) {
    // The counters do not depend on the order of the walk, and when every object is valid neither
    // does the answer: a table holding the nodes it made (a loaded map) is walked in the order of
    // its node blocks. An invalid object sends the rebuild down the walk in map order, which names
    // the first one and leaves the counters as that walk does.
    // Raises a type's counter past `id`'s.
    const auto raise = [&](int32_t* counters, const CNorvastID& id) {
        const int type = id.GetType();
        if (IsType(type) && id.GetCounter() >= counters[type]) counters[type] = id.GetCounter() + 1;
    };
    int32_t counters[CNorvastID::kTypeCount] = {};
    bool allValid = true;
    const bool walked = m_table.VisitAllInMadeOrder([&](const CScenarioObjectTable::Node& node) {
        raise(counters, node.id);
        allValid = node.object->IsValid(this);
        return allValid;
    });
    if (walked && allValid) {
        std::copy(std::begin(counters), std::end(counters), std::begin(m_counters));
        return true;
    }
    for (int32_t& counter : m_counters)
        counter = 0;
    for (const CScenarioObjectTable::Node* node = m_table.First(); node; node = m_table.Next(node)) {
        raise(m_counters, node->id);
        if (!node->object->IsValid(this)) {
            if (firstInvalid) *firstInvalid = node->id;
            return false;
        }
    }
    return true;
}

CNorvastID CNorvastScenarioMap::GetObjectCountId() const {
    return CNorvastID::FromParts(kIdCategoryScenario, m_scenarioId.GetNumber(), kIdTypeObjectMap, 0);
}

bool CNorvastScenarioMap::StreamObjects(INorvastStreamEnv* env) {
    KyVector<CNorvastID> inserted;
    return StreamObjectsInto(env, inserted);
}

bool CNorvastScenarioMap::LoadScenario(INorvastStreamEnv* env) {
    if (!env || env->IsWriting()) return false;
    int32_t counters[CNorvastID::kTypeCount];
    std::copy(std::begin(m_counters), std::end(m_counters), std::begin(counters));
    KyVector<CNorvastID> inserted;
    if (!StreamObjectsInto(env, inserted)) return false;
    CNorvastID invalid;
    if (RebuildIdCounters(&invalid)) return true;
    TakeBackInserted(inserted);
    std::copy(std::begin(counters), std::end(counters), std::begin(m_counters));
    env->AddError(ScenarioFormat("Scenario: '%s' CNorvastScenarioMap::LoadObjects: Invalid object",
                                 TextOf(invalid).c_str())
                      .c_str());
    return false;
}

void CNorvastScenarioMap::TakeBackInserted(const KyVector<CNorvastID>& inserted) {
    for (const CNorvastID& id : inserted) {
        m_table.Remove(id);
        ChangeSet(m_added, id, false);
    }
}

bool CNorvastScenarioMap::StreamObjectsInto(INorvastStreamEnv* env, KyVector<CNorvastID>& inserted) {
    if (!env || env->GetErrors()) return false;
    b_s error;
    try {
        StreamOpener opener(env, scenstream::kObjectMap, CStreamKeys());
        if (opener.HasFailed()) {
            opener.Close();
            return false;
        }
        INorvastStreamCount* counts = env->GetCountStream();
        if (!counts) ThrowInvalidStream("");
        int32_t count = env->IsWriting() ? GetObjectCount() : 0;
        counts->StreamCount(kCountMapObject, GetObjectCountId(), &count);
        if (env->IsWriting())
            SaveObjects(*opener, count);
        else
            LoadObjectsInto(*opener, count, inserted);
        opener.Close();
        return true;
    } catch (const os_exception& e) {
        error = e.what() ? e.what() : "";
    } catch (const std::exception& e) {
        error = e.what();
    }
    // A failed load leaves the map as it was: the objects it inserted go again.
    TakeBackInserted(inserted);
    inserted.clear();
    env->AddError(error.c_str());
    return false;
}

void CNorvastScenarioMap::SaveObjects(INorvastStream& stream, int32_t) {
    INorvastStreamEnv* env = stream.GetEnv();
    // Objects of one class mostly come in runs, and the classes of one identifier type alternate
    // among a few: the classes met last are tried before the registry is searched. A class has one
    // type_info object in this statically linked program, so its address names it.
    constexpr size_t kKnownClasses = 8;
    const std::type_info* knownTypes[kKnownClasses] = {};
    const char* knownNames[kKnownClasses] = {};
    size_t nextKnown = 0;
    const std::type_info* lastType = nullptr;
    const char* lastName = nullptr;
    size_t lastLength = 0;
    // The file environment takes each object's record of its class and identifier as the bytes the
    // two field writes would lay out: the class's part is made once per change of class, and only
    // the identifier's text is written for each object.
    auto* file = dynamic_cast<CNorStreamEnvFile*>(env);
    constexpr char kWhatField[] = "WHAT";
    constexpr char kIdField[] = "OBJ_ID";
    constexpr size_t kWhatName = sizeof kWhatField - 1;
    constexpr size_t kIdName = sizeof kIdField - 1;
    uint8_t record[kWhatName + 4 + kWhatBuffer + kIdName + 4 + CNorvastID::kTextSize];
    size_t recordHead = 0; // the bytes before the identifier's text, for the class met last
    // The walk follows the table's chains, and the nodes and objects lie where they were made, so
    // each step would wait on memory: while one object streams, the next one and the node after it
    // are fetched. The stream routines change no place in the table while writing.
    const CScenarioObjectTable::Node* next = m_table.First();
    const CScenarioObjectTable::Node* ahead = next ? m_table.Next(next) : nullptr;
    while (const CScenarioObjectTable::Node* node = next) {
        next = ahead;
        if (next) {
            if (const INorScenarioObject* coming = next->object.get()) PrefetchObject(coming);
            ahead = m_table.Next(next);
            if (ahead) __builtin_prefetch(ahead);
        }
        const INorScenarioObject* object = node->object.get();
        if (object && &typeid(*object) != lastType) {
            lastType = &typeid(*object);
            size_t known = 0;
            while (known < kKnownClasses && knownTypes[known] != lastType)
                ++known;
            if (known < kKnownClasses) {
                lastName = knownNames[known];
            } else {
                lastName = FindStreamClassName(object);
                knownTypes[nextKnown] = lastType;
                knownNames[nextKnown] = lastName;
                nextKnown = (nextKnown + 1) % kKnownClasses;
            }
            lastLength = lastName ? std::strlen(lastName) : 0;
            if (lastName) {
                uint8_t* to = record;
                std::memcpy(to, kWhatField, kWhatName);
                to += kWhatName;
                ky::PutLe32(to, static_cast<uint32_t>(lastLength + 1));
                std::memcpy(to + 4, lastName, lastLength + 1);
                to += 4 + lastLength + 1;
                std::memcpy(to, kIdField, kIdName);
                ky::PutLe32(to + kIdName, CNorvastID::kTextSize);
                recordHead = static_cast<size_t>(to + kIdName + 4 - record);
            }
        }
        // Saved with an empty class name, the object could never be read back.
        const char* registered = object ? lastName : nullptr;
        if (!registered)
            ThrowScenarioFieldError(TextOf(node->id).c_str(),
                                    "CNorvastScenarioMap::SaveObjects: Class not registered for streaming");
        CNorvastID id = node->id;
        stream.BegRecord();
        if (file && !id.IsInvalid()) {
            id.ToString(reinterpret_cast<char*>(record + recordHead));
            file->WriteFieldBytes(record, recordHead + CNorvastID::kTextSize);
        } else {
            // Registered names are shorter than the buffer a load reads them into.
            char name[kWhatBuffer];
            const size_t length = lastLength;
            std::memcpy(name, registered, length + 1);
            stream.StreamString(kWhatField, name, static_cast<int32_t>(length) + 1);
            stream.StreamId(kIdField, &id);
        }
        stream.EndRecord();
        env->BegObject(id);
        node->object->Stream(this, env);
        env->EndObject(id);
    }
}

void CNorvastScenarioMap::LoadObjects(INorvastStream& stream, int32_t count) {
    KyVector<CNorvastID> inserted;
    LoadObjectsInto(stream, count, inserted);
}

void CNorvastScenarioMap::LoadObjectsInto(INorvastStream& stream, int32_t count,
                                          KyVector<CNorvastID>& inserted) {
    if (count < 0)
        ThrowScenarioFieldError(TextOf(GetObjectCountId()).c_str(),
                                "CNorvastScenarioMap::LoadObjects: Invalid count");
    // The identifiers inserted join the added set at the end, in their order, also when a record
    // fails: inserted in the order of the file, each would take a walk through a tree that no longer
    // fits a cache.
    const size_t first = inserted.size();
    // A load into a map that never held an object makes every node of its table in the order of
    // the file, which the chains can then take in one pass.
    const bool unusedTable = m_table.IsUnused();
    // Its buckets are sized for the count at once; the table keeps its order whatever the count.
    if (unusedTable) m_table.ReserveForLoad(static_cast<uint32_t>(count));
    inserted.reserve(first + std::min<size_t>(static_cast<size_t>(count), CScenarioObjectTable::kMaxReserve));
    // The identifiers inserted here are sorted where they lie: the table's order no longer needs
    // them in the file's.
    auto markAdded = [&] {
        CNorvastID* ids = inserted.data() + first;
        const size_t size = inserted.size() - first;
        SortLoadedIds(ids, size);
        // A map that had none added (a load into a new map) takes them all in one build of the set.
        if (m_batches.empty() && m_added.AssignSorted(ids, ids + size)) return;
        for (size_t i = 0; i < size; ++i)
            ChangeSet(m_added, ids[i], true);
    };
    try {
        INorvastStreamEnv* env = stream.GetEnv();
        // The file environment hands each object's record of its class and identifier over in one
        // step, as the save writes it.
        auto* file = dynamic_cast<CNorStreamFile*>(&stream);
        // Objects of a few classes alternate (a stack, its units, their items): the classes of the
        // last records are tried first, the newest first, before the registry is searched.
        constexpr size_t kRecentClasses = 4;
        const CStreamRegisterBase* recent[kRecentClasses] = {};
        size_t recentLengths[kRecentClasses] = {};
        for (int32_t i = 0; i < count; ++i) {
            char what[kWhatBuffer];
            size_t length = 0;
            CNorvastID id;
            if (!file || !file->TryReadObjectRecord(what, kWhatBuffer, length, id)) {
                what[0] = '\0';
                stream.BegRecord();
                stream.StreamString("WHAT", what, kWhatBuffer);
                stream.StreamId("OBJ_ID", &id);
                stream.EndRecord();
                length = std::strlen(what);
            }
            // A recent class matches by the name it is registered under, as the registry does.
            const CStreamRegisterBase* entry = nullptr;
            size_t entryLength = 0;
            size_t at = 0;
            while (at < kRecentClasses && recent[at] &&
                   (recentLengths[at] != length || std::memcmp(what, recent[at]->GetName(), length) != 0))
                ++at;
            if (at < kRecentClasses && recent[at]) {
                entry = recent[at];
                entryLength = recentLengths[at];
            } else {
                entry = CStreamRegistry::Get().Find(what);
                if (entry) entryLength = std::strlen(entry->GetName());
                at = kRecentClasses - 1;
            }
            if (entry) {
                std::copy_backward(recent, recent + at, recent + at + 1);
                std::copy_backward(recentLengths, recentLengths + at, recentLengths + at + 1);
                recent[0] = entry;
                recentLengths[0] = entryLength;
            }
            // An identifier that is present already keeps its object; the one read here is dropped.
            const refcount_ptr<INorScenarioObject> read =
                entry ? entry->CreateShared(id) : refcount_ptr<INorScenarioObject>();
            if (!read)
                ThrowScenarioFieldError(TextOf(id).c_str(),
                                        "CNorvastScenarioMap::LoadObjects: Creating object");
            if (m_table.Insert(id, read)) inserted.push_back(id);
            env->BegObject(id);
            read->Stream(this, env);
            env->EndObject(id);
        }
    } catch (...) {
        m_table.EndReservation();
        markAdded();
        throw;
    }
    // Each insertion went to the head of its chain, and growth on the way relinks chains again: the
    // objects read are put back in the file's order, so that a save of the loaded map writes them
    // in the order it read them.
    // The table holds exactly the objects inserted here (a routine that inserted one of its own
    // keeps the general path).
    if (!unusedTable || m_table.Size() != inserted.size() - first || !m_table.RelinkInMadeOrder()) {
        for (size_t i = inserted.size(); i > first; --i)
            m_table.MoveToHead(inserted[i - 1]);
    }
    m_table.EndReservation();
    markAdded();
}
