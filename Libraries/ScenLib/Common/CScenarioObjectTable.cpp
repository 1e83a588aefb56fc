#include "ScenLib/Common/CScenarioObjectTable.h"

#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ThreadKept.h"

#include <algorithm>
#include <bit>
#include <utility>

// What a thread keeps of the tables it ends for the next ones it makes: the bucket list and the type
// bit sets of a table of kInitialBuckets buckets, and a few blocks of nodes. A map made and ended
// for each load of a small scenario would otherwise allocate, clear and free them every time. Under
// AddressSanitizer nothing is kept, so that a node or bucket used after its table ended is caught.
struct CScenarioObjectTable::Spares {
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool kKeep = false;
#else
    static constexpr bool kKeep = true;
#endif
    static constexpr size_t kBlocks = 4;
    std::vector<Node*> buckets;
    std::vector<uint64_t> kinds;
    std::vector<std::unique_ptr<Node[]>> blocks;
};

CScenarioObjectTable::Spares* CScenarioObjectTable::ThreadSpares() {
    return Spares::kKeep ? ThreadKept<Spares>() : nullptr;
}

CScenarioObjectTable::CScenarioObjectTable() : m_threshold(ThresholdOf(kInitialBuckets)) {
    Spares* spares = ThreadSpares();
    if (!spares || spares->buckets.empty()) {
        m_buckets.assign(kInitialBuckets, nullptr);
        ResetKinds();
        return;
    }
    m_buckets.swap(spares->buckets);
    m_kinds.swap(spares->kinds);
    std::fill(m_buckets.begin(), m_buckets.end(), nullptr);
    std::fill(m_kinds.begin(), m_kinds.end(), 0);
    m_kindWords = (m_buckets.size() + 63) / 64;
}

CScenarioObjectTable::~CScenarioObjectTable() {
    // The bucket array goes first: the C library sweeps every small block freed before when a block
    // of 64 KiB or more is freed, and a large table's array is such a block. A table of the initial
    // size leaves its arrays to the thread instead, when the thread has none. The objects then go in
    // the order their nodes were made, a walk through the blocks rather than along the chains; a
    // node on the free list holds nothing, and one a journal removed lets its object go here too.
    Spares* spares = ThreadSpares();
    if (spares && spares->buckets.empty() && m_buckets.size() == kInitialBuckets &&
        m_kinds.size() == kKinds * m_kindWords) {
        spares->buckets.swap(m_buckets);
        spares->kinds.swap(m_kinds);
    }
    std::vector<Node*>().swap(m_buckets);
    std::vector<uint64_t>().swap(m_kinds);
    for (size_t block = 0; block < m_nodeBlocks.size(); ++block) {
        Node* nodes = m_nodeBlocks[block].get();
        const size_t used = block + 1 == m_nodeBlocks.size() ? m_nodesUsed : kNodeBlock;
        for (size_t i = 0; i < used; ++i)
            nodes[i].object = refcount_ptr<INorScenarioObject>();
    }
    // The blocks now hold no object; the thread keeps a few for the next table's first nodes.
    for (size_t block = 0; spares && block < m_nodeBlocks.size() && spares->blocks.size() < Spares::kBlocks;
         ++block)
        spares->blocks.push_back(std::move(m_nodeBlocks[block]));
}

template <class Visit>
void CScenarioObjectTable::ForEachMade(Visit visit) {
    for (size_t block = 0; block < m_nodeBlocks.size(); ++block) {
        Node* nodes = m_nodeBlocks[block].get();
        const size_t used = block + 1 == m_nodeBlocks.size() ? m_nodesUsed : kNodeBlock;
        for (size_t i = 0; i < used; ++i)
            visit(nodes[i]);
    }
}

CScenarioObjectTable::Node* CScenarioObjectTable::NewNode(const CNorvastID& id,
                                                          const refcount_ptr<INorScenarioObject>& object,
                                                          uint32_t hash) {
    Node* node = m_freeNodes;
    if (node) {
        m_freeNodes = node->next;
    } else {
        if (m_nodesUsed == kNodeBlock) {
            Spares* spares = ThreadSpares();
            if (spares && !spares->blocks.empty()) {
                m_nodeBlocks.push_back(std::move(spares->blocks.back()));
                spares->blocks.pop_back();
            } else {
                m_nodeBlocks.push_back(std::make_unique<Node[]>(kNodeBlock));
            }
            m_nodesUsed = 0;
        }
        node = &m_nodeBlocks.back()[m_nodesUsed++];
    }
    node->id = id;
    node->object = object;
    node->hash = hash;
    node->next = nullptr;
    return node;
}

void CScenarioObjectTable::FreeNode(Node* node) {
    node->object = refcount_ptr<INorScenarioObject>();
    node->id = CNorvastID();
    node->next = m_freeNodes;
    m_freeNodes = node;
}

CScenarioObjectTable::Node* CScenarioObjectTable::Find(const CNorvastID& id) const {
    for (Node* node = m_buckets[SlotOf(id)]; node; node = node->next)
        if (node->id == id) return node;
    return nullptr;
}

void CScenarioObjectTable::SetLink(Node* owner, uint32_t bucket, Node* value) {
    Node*& link = owner ? owner->next : m_buckets[bucket];
    if (IsJournalOpen()) m_journal.push_back({JournalEntry::kLink, bucket, owner, link});
    link = value;
}

void CScenarioObjectTable::Record(JournalEntry::Kind kind, Node* node) {
    if (IsJournalOpen()) m_journal.push_back({kind, 0, node, nullptr});
}

bool CScenarioObjectTable::Insert(const CNorvastID& id, const refcount_ptr<INorScenarioObject>& object) {
    if (Find(id)) return false;
    Node* node = NewNode(id, object, HashOf(id));
    const uint32_t bucket = node->hash % Buckets();
    node->next = m_buckets[bucket];
    Record(JournalEntry::kCreated, node);
    SetLink(nullptr, bucket, node);
    MarkKind(node, bucket);
    ++m_size;
    if (m_size > m_threshold) Grow();
    return true;
}

refcount_ptr<INorScenarioObject> CScenarioObjectTable::Remove(const CNorvastID& id) {
    Settle();
    const uint32_t bucket = SlotOf(id);
    Node* before = nullptr;
    for (Node* node = m_buckets[bucket]; node; before = node, node = node->next) {
        if (node->id != id) continue;
        SetLink(before, bucket, node->next);
        UnmarkKindIfGone(KindOf(node), bucket);
        --m_size;
        if (IsJournalOpen()) {
            Record(JournalEntry::kRemoved, node);
            return node->object;
        }
        refcount_ptr<INorScenarioObject> object;
        object.swap(node->object);
        FreeNode(node);
        return object;
    }
    return refcount_ptr<INorScenarioObject>();
}

bool CScenarioObjectTable::MoveToHead(const CNorvastID& id) {
    Settle();
    const uint32_t bucket = SlotOf(id);
    Node* before = nullptr;
    for (Node* node = m_buckets[bucket]; node; before = node, node = node->next) {
        if (node->id != id) continue;
        if (!before) return true;
        SetLink(before, bucket, node->next);
        SetLink(node, bucket, m_buckets[bucket]);
        SetLink(nullptr, bucket, node);
        return true;
    }
    return false;
}

bool CScenarioObjectTable::RelinkInMadeOrder() {
    // Every node made is held: none waits on the free list and the size counts all made.
    const size_t made = m_nodeBlocks.empty() ? 0 : (m_nodeBlocks.size() - 1) * kNodeBlock + m_nodesUsed;
    if (IsJournalOpen() || m_freeNodes || made != m_size) {
        Settle();
        return false;
    }
    // Under a reservation only insertions were made: the growth would have reached the bucket
    // count that the size asks for, and the relinked chains depend on nothing else.
    bool rebuildKinds = false;
    if (m_reserved) {
        m_reserved = false;
        uint32_t grown = m_reserveBase;
        while (m_size > ThresholdOf(grown))
            grown = grown * 2 + 1;
        if (grown != Buckets()) {
            m_buckets.assign(grown, nullptr);
            m_threshold = ThresholdOf(grown);
            rebuildKinds = true;
        }
    }
    std::fill(m_buckets.begin(), m_buckets.end(), nullptr);
    const uint32_t count = Buckets();
    for (size_t block = m_nodeBlocks.size(); block-- > 0;) {
        Node* nodes = m_nodeBlocks[block].get();
        for (size_t i = block + 1 == m_nodeBlocks.size() ? m_nodesUsed : kNodeBlock; i-- > 0;) {
            Node*& head = m_buckets[nodes[i].hash % count];
            nodes[i].next = head;
            head = &nodes[i];
        }
    }
    if (rebuildKinds) RebuildKinds();
    return true;
}

void CScenarioObjectTable::ReserveForLoad(uint32_t count) {
    if (!IsUnused() || IsJournalOpen() || m_reserved) return;
    count = std::min(count, kMaxReserve);
    uint32_t grown = Buckets();
    while (count > ThresholdOf(grown))
        grown = grown * 2 + 1;
    if (grown == Buckets()) return;
    m_reserveBase = Buckets();
    m_buckets.assign(grown, nullptr);
    m_threshold = ThresholdOf(grown);
    ResetKinds();
    m_reserved = true;
}

void CScenarioObjectTable::EndReservation() {
    if (!m_reserved) return;
    m_reserved = false;
    // The insertions again, in the order their nodes were made (every node made is held: nothing
    // was removed meanwhile), each at the head of its chain and growing the table where it grew.
    m_buckets.assign(m_reserveBase, nullptr);
    m_threshold = ThresholdOf(m_reserveBase);
    ResetKinds();
    m_size = 0;
    ForEachMade([this](Node& node) {
        Node*& head = m_buckets[node.hash % Buckets()];
        node.next = head;
        head = &node;
        MarkKind(&node, node.hash % Buckets());
        if (++m_size > m_threshold) Grow();
    });
}

void CScenarioObjectTable::Clear() {
    Settle();
    for (Node*& head : m_buckets) {
        while (Node* node = head) {
            head = node->next;
            FreeNode(node);
        }
    }
    m_size = 0;
    ResetKinds();
}

bool CScenarioObjectTable::CopyFrom(
    const CScenarioObjectTable& source,
    const std::function<refcount_ptr<INorScenarioObject>(const INorScenarioObject&)>& copy) {
    source.Settle();
    Clear();
    m_buckets.assign(source.m_buckets.size(), nullptr);
    m_threshold = source.m_threshold;
    ResetKinds();
    for (size_t bucket = 0; bucket < source.m_buckets.size(); ++bucket) {
        Node** tail = &m_buckets[bucket];
        for (const Node* from = source.m_buckets[bucket]; from; from = from->next) {
            refcount_ptr<INorScenarioObject> object;
            if (from->object) object = copy(*from->object);
            if (!object) {
                Clear();
                return false;
            }
            *tail = NewNode(from->id, object, from->hash);
            MarkKind(*tail, static_cast<uint32_t>(bucket));
            tail = &(*tail)->next;
            ++m_size;
        }
    }
    return true;
}

CScenarioObjectTable::Node* CScenarioObjectTable::Next(const Node* node) const {
    if (!node) return nullptr;
    if (node->next) return node->next;
    return FirstFrom(node->hash % Buckets() + 1);
}

CScenarioObjectTable::Node* CScenarioObjectTable::FirstFrom(uint32_t bucket) const {
    for (uint32_t b = bucket; b < Buckets(); ++b)
        if (m_buckets[b]) return m_buckets[b];
    return nullptr;
}

CScenarioObjectTable::Node* CScenarioObjectTable::NextOfType(const Node* node, int type) const {
    if (!node) return nullptr;
    for (Node* next = node->next; next; next = next->next)
        if (next->id.GetType() == type) return next;
    return FirstOfTypeFrom(type, node->hash % Buckets() + 1);
}

CScenarioObjectTable::Node* CScenarioObjectTable::FirstOfTypeFrom(int type, uint32_t bucket) const {
    if (type < 0 || type >= kKinds) return nullptr;
    const uint64_t* bits = KindBits(type);
    const uint32_t count = Buckets();
    for (uint32_t word = bucket / 64; bucket < count; word = bucket / 64) {
        uint64_t set = bits[word] & (~uint64_t{0} << (bucket % 64));
        while (set) {
            const uint32_t b = word * 64 + static_cast<uint32_t>(std::countr_zero(set));
            set &= set - 1;
            for (Node* node = m_buckets[b]; node; node = node->next)
                if (node->id.GetType() == type) return node;
        }
        bucket = (word + 1) * 64;
    }
    return nullptr;
}

void CScenarioObjectTable::UnmarkKindIfGone(int kind, uint32_t bucket) {
    for (const Node* node = m_buckets[bucket]; node; node = node->next)
        if (KindOf(node) == kind) return;
    KindBits(kind)[bucket / 64] &= ~(uint64_t{1} << (bucket % 64));
}

void CScenarioObjectTable::ResetKinds() {
    m_kindWords = (m_buckets.size() + 63) / 64;
    m_kinds.assign(static_cast<size_t>(kKinds) * m_kindWords, 0);
}

void CScenarioObjectTable::RebuildKinds() {
    ResetKinds();
    for (uint32_t bucket = 0; bucket < Buckets(); ++bucket)
        for (const Node* node = m_buckets[bucket]; node; node = node->next)
            MarkKind(node, bucket);
}

void CScenarioObjectTable::RebuildKindsOf(uint32_t bucket) {
    const uint64_t bit = uint64_t{1} << (bucket % 64);
    for (int kind = 0; kind < kKinds; ++kind)
        KindBits(kind)[bucket / 64] &= ~bit;
    for (const Node* node = m_buckets[bucket]; node; node = node->next)
        MarkKind(node, bucket);
}

void CScenarioObjectTable::Grow() {
    const uint32_t count = Buckets() * 2 + 1;
    std::vector<Node*> grown(count, nullptr);
    // The type bit sets are remade for the new buckets in the same pass that moves the nodes.
    m_kindWords = (static_cast<size_t>(count) + 63) / 64;
    m_kinds.assign(static_cast<size_t>(kKinds) * m_kindWords, 0);
    for (Node* head : m_buckets) {
        for (Node* node = head; node;) {
            Node* next = node->next;
            const uint32_t bucket = node->hash % count;
            Node*& target = grown[bucket];
            if (IsJournalOpen()) m_journal.push_back({JournalEntry::kLink, 0, node, node->next});
            node->next = target;
            target = node;
            MarkKind(node, bucket);
            node = next;
        }
    }
    m_buckets.swap(grown);
    m_threshold = ThresholdOf(count);
    if (IsJournalOpen()) {
        m_journal.push_back(
            {JournalEntry::kGrown, static_cast<uint32_t>(m_oldBuckets.size()), nullptr, nullptr});
        m_oldBuckets.push_back(std::move(grown));
    }
}

void CScenarioObjectTable::BeginJournal() {
    Settle();
    m_marks.push_back({m_journal.size(), m_size});
}

void CScenarioObjectTable::CommitJournal() {
    if (m_marks.empty()) return;
    m_marks.pop_back();
    if (!m_marks.empty()) return;
    DeleteRemovedNodes();
    m_journal.clear();
    m_oldBuckets.clear();
}

void CScenarioObjectTable::RollBackJournal() {
    if (m_marks.empty()) return;
    const JournalMark mark = m_marks.back();
    m_marks.pop_back();
    // The bit sets of the buckets whose chains change are rebuilt after; all of them after growth.
    bool grown = false;
    std::vector<uint32_t> touched;
    while (m_journal.size() > mark.entries) {
        const JournalEntry entry = m_journal.back();
        m_journal.pop_back();
        switch (entry.kind) {
        case JournalEntry::kLink:
            if (!grown) touched.push_back(entry.node ? entry.node->hash % Buckets() : entry.bucket);
            (entry.node ? entry.node->next : m_buckets[entry.bucket]) = entry.old;
            break;
        case JournalEntry::kCreated:
            FreeNode(entry.node);
            break;
        case JournalEntry::kRemoved:
            break;
        case JournalEntry::kGrown:
            // Growth entries are undone newest first, so the last list kept is this one's.
            m_buckets = std::move(m_oldBuckets[entry.bucket]);
            m_oldBuckets.pop_back();
            m_threshold = ThresholdOf(Buckets());
            grown = true;
            break;
        }
    }
    m_size = mark.size;
    if (grown) {
        RebuildKinds();
    } else {
        for (const uint32_t bucket : touched)
            RebuildKindsOf(bucket);
    }
}

void CScenarioObjectTable::DeleteRemovedNodes() {
    for (const JournalEntry& entry : m_journal)
        if (entry.kind == JournalEntry::kRemoved) FreeNode(entry.node);
    m_journal.clear();
    m_oldBuckets.clear();
}
