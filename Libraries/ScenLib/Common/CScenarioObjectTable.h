#pragma once
// The object table of a scenario map: a chained hash table from identifier to a counted pointer to
// the object. Its order is part of the save format (objects are written in iteration order), so it
// is fixed here:
// - the stored hash is the identifier's value with bit 31 cleared; bucket = hash % bucket count;
// - the table starts with 1013 buckets; a new node goes to the head of its bucket's chain;
// - when an insertion makes the node count exceed the threshold (bucket count * 0.75, truncated),
//   the table grows to 2 * buckets + 1: the old buckets are visited from 0 upward, each chain from
//   its head, and every node is put at the head of its new bucket;
// - iteration runs over the buckets from 0 upward, each chain from its head.
// A shared engine hash map keeps newest-first order through a rebuild, which would give another
// order after growth; hence a table of its own.
//
// The journal serves the map's change batches: while a journal is open, every link the table
// writes is recorded and removed nodes are kept, so that rolling the journal back restores the
// very chains, bucket count and size it began with, and with them the iteration order. Journals
// nest; the nodes removed are released when the outermost one is committed.
//
// A load that knows how many objects it reads into a table no node was ever made in reserves the
// buckets the growth would reach at once (ReserveForLoad), and so skips the rehashes on the way.
// Its chains then differ from those the growth gives until the load relinks them in the order the
// nodes were made, which depends on the bucket count alone; every step that sees or changes the
// order before (a walk, a removal, a move, a journal, the bucket count asked for) first ends the
// reservation by replaying the insertions with the growth they would have met, so that no step
// can tell the difference. A count that lies costs time, never the order.
//
// Walks over one identifier type read a per-type bit set of the buckets that hold a node of that
// type, so they cost the objects of the type and a scan of the bit set, not the whole table; their
// order is the table's order filtered by type.
#include "GlobalData/CNorvastID.h"
#include "KyBase/refcount_ptr.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class INorScenarioObject;

class CScenarioObjectTable {
public:
    static constexpr uint32_t kInitialBuckets = 1013;
    // One bucket bit set per value of an identifier's six-bit type field.
    static constexpr int kKinds = 64;

    struct Node {
        CNorvastID id;
        refcount_ptr<INorScenarioObject> object;
        uint32_t hash = 0;
        Node* next = nullptr;
    };

    CScenarioObjectTable();
    ~CScenarioObjectTable();
    CScenarioObjectTable(const CScenarioObjectTable&) = delete;
    CScenarioObjectTable& operator=(const CScenarioObjectTable&) = delete;

    static uint32_t HashOf(const CNorvastID& id) { return id.GetRaw() & 0x7FFFFFFFu; }

    Node* Find(const CNorvastID& id) const;
    // False, changing nothing, when the identifier is present.
    bool Insert(const CNorvastID& id, const refcount_ptr<INorScenarioObject>& object);
    // Unlinks the node and hands back its share of the object; empty when absent. Inside a journal
    // the node keeps a share too, until the journal is committed.
    refcount_ptr<INorScenarioObject> Remove(const CNorvastID& id);
    // Moves the node of the identifier to the head of its bucket's chain; false when absent. A load
    // moves its objects, last read first, so that each chain holds them in the order of the file.
    bool MoveToHead(const CNorvastID& id);
    // Whether no node was ever made: every node made from here on is one the table holds, in the
    // order it was made, until one is removed.
    bool IsUnused() const { return m_nodeBlocks.empty(); }
    // Puts every chain in the order its nodes were made, the first made at its head: what moving each
    // node to the head of its chain, last made first, gives. The caller asks it only of a table that
    // was unused before the load; it refuses (false, changing nothing) once a node was removed or
    // while a journal is open. Such a table's nodes lie in its blocks in the order they were made,
    // and are relinked in one pass over them, with no look-up of their identifiers.
    bool RelinkInMadeOrder();
    // Sizes the buckets for `count` insertions (at most kMaxReserve) when no node was ever made and
    // no journal is open; otherwise, or when the buckets suffice already, does nothing.
    void ReserveForLoad(uint32_t count);
    // Puts the table into the state the insertions since ReserveForLoad would have given without
    // it; nothing when there is no reservation.
    void EndReservation();
    bool IsReserved() const { return m_reserved; }
    static constexpr uint32_t kMaxReserve = 1u << 16;
    void Clear();

    // Makes this table a copy of `source`: the same bucket count, threshold and chains, each node
    // holding what `copy` makes of the source's object. False, leaving the table empty, when `copy`
    // answers an empty pointer. Not inside a journal.
    bool CopyFrom(const CScenarioObjectTable& source,
                  const std::function<refcount_ptr<INorScenarioObject>(const INorScenarioObject&)>& copy);

    void BeginJournal();
    // Ends the innermost journal, keeping its changes (in the outer journal, when there is one).
    void CommitJournal();
    // Ends the innermost journal, restoring the table as it was at its beginning.
    void RollBackJournal();
    bool IsJournalOpen() const { return !m_marks.empty(); }

    uint32_t Size() const { return m_size; }
    uint32_t BucketCount() const {
        Settle();
        return Buckets();
    }
    uint32_t Threshold() const {
        Settle();
        return m_threshold;
    }
    uint32_t BucketOf(const CNorvastID& id) const {
        Settle();
        return SlotOf(id);
    }

    // Iteration in the table's order; null past the last node. A walk starts at First or
    // FirstOfType, which end a reservation: one is only ever made in a table without nodes, so no
    // walk runs across its start.
    Node* First() const {
        Settle();
        return FirstFrom(0);
    }
    Node* Next(const Node* node) const;
    // Iteration over the nodes whose identifier has the type `type` (0..63), in the table's order;
    // null past the last one.
    Node* FirstOfType(int type) const {
        Settle();
        return FirstOfTypeFrom(type, 0);
    }
    Node* NextOfType(const Node* node, int type) const;

    // Calls `visit` (which answers whether to go on) for every node in the order the nodes were
    // made, when the table holds every node it made (none removed since, no journal open): a walk
    // that needs no particular order then skips the chains and the empty buckets. False, visiting
    // nothing, when that does not hold; true otherwise, also when `visit` stopped the walk.
    template <class Visit>
    bool VisitAllInMadeOrder(Visit visit) const;

private:
    struct Spares;
    // The calling thread's spares; null when nothing is kept.
    static Spares* ThreadSpares();
    // One change of the journal, undone in reverse order.
    struct JournalEntry {
        enum Kind : uint8_t {
            kLink,    // `node`'s next (or, for a null node, the head of `bucket`) was `old`
            kCreated, // `node` was made by an insertion: deleted when undone
            kRemoved, // `node` was unlinked: deleted when the outermost journal is committed
            kGrown,   // the buckets were rebuilt: `bucket` indexes the old bucket list
        };
        Kind kind;
        uint32_t bucket;
        Node* node;
        Node* old;
    };
    struct JournalMark {
        size_t entries;
        uint32_t size;
    };

    uint32_t Buckets() const { return static_cast<uint32_t>(m_buckets.size()); }
    uint32_t SlotOf(const CNorvastID& id) const { return HashOf(id) % Buckets(); }
    // Ends a reservation before a step that sees the order. A reservation is only ever made by a
    // load, through a table that is not const, so the const steps may end it too.
    void Settle() const {
        if (m_reserved) const_cast<CScenarioObjectTable*>(this)->EndReservation();
    }
    // Calls `visit` for every node made, in the order they were made.
    template <class Visit>
    void ForEachMade(Visit visit);
    Node* FirstFrom(uint32_t bucket) const;
    Node* FirstOfTypeFrom(int type, uint32_t bucket) const;
    // The walk's filter: the invalid identifier has a type of its own, inside the range too.
    static int KindOf(const Node* node) { return node->id.GetType(); }
    static_assert(CNorvastID::kBadType >= 0 && CNorvastID::kBadType < kKinds);
    uint64_t* KindBits(int kind) { return m_kinds.data() + static_cast<size_t>(kind) * m_kindWords; }
    const uint64_t* KindBits(int kind) const {
        return m_kinds.data() + static_cast<size_t>(kind) * m_kindWords;
    }
    void MarkKind(const Node* node, uint32_t bucket) {
        KindBits(KindOf(node))[bucket / 64] |= uint64_t{1} << (bucket % 64);
    }
    // Clears the bit of `kind` in `bucket` when its chain no longer holds a node of that kind.
    void UnmarkKindIfGone(int kind, uint32_t bucket);
    // Sizes the per-type bit sets to the bucket count, all clear.
    void ResetKinds();
    void RebuildKinds();
    void RebuildKindsOf(uint32_t bucket);
    void Grow();
    // Sets a link, recording its old value while a journal is open.
    void SetLink(Node* owner, uint32_t bucket, Node* value);
    void Record(JournalEntry::Kind kind, Node* node);
    void DeleteRemovedNodes();
    // Nodes come from blocks the table keeps: a scenario holds thousands, made and dropped
    // together. A freed node lets its object go and waits for the next insertion.
    Node* NewNode(const CNorvastID& id, const refcount_ptr<INorScenarioObject>& object, uint32_t hash);
    void FreeNode(Node* node);
    static uint32_t ThresholdOf(uint32_t buckets) {
        return static_cast<uint32_t>(static_cast<uint64_t>(buckets) * 3 / 4);
    }

    std::vector<Node*> m_buckets;
    uint32_t m_size = 0;
    uint32_t m_threshold = 0;
    std::vector<JournalEntry> m_journal;
    std::vector<JournalMark> m_marks;
    std::vector<std::vector<Node*>> m_oldBuckets; // the bucket lists replaced by growth in a journal
    // kKinds bit sets of m_kindWords words each; bit b of a type's set: bucket b holds a node of it.
    std::vector<uint64_t> m_kinds;
    size_t m_kindWords = 0;
    static constexpr size_t kNodeBlock = 256;
    std::vector<std::unique_ptr<Node[]>> m_nodeBlocks;
    size_t m_nodesUsed = kNodeBlock; // nodes handed out of the newest block
    Node* m_freeNodes = nullptr;     // linked through `next`
    bool m_reserved = false;
    uint32_t m_reserveBase = 0; // the bucket count before the reservation
};

template <class Visit>
bool CScenarioObjectTable::VisitAllInMadeOrder(Visit visit) const {
    const size_t made = m_nodeBlocks.empty() ? 0 : (m_nodeBlocks.size() - 1) * kNodeBlock + m_nodesUsed;
    if (IsJournalOpen() || m_freeNodes || made != m_size) return false;
    for (size_t block = 0; block < m_nodeBlocks.size(); ++block) {
        const Node* nodes = m_nodeBlocks[block].get();
        const size_t used = block + 1 == m_nodeBlocks.size() ? m_nodesUsed : kNodeBlock;
        for (size_t i = 0; i < used; ++i)
            if (!visit(nodes[i])) return true;
    }
    return true;
}
