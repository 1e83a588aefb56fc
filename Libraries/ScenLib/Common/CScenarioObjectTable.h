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
#include "GlobalData/CNorvastID.h"
#include "KyBase/refcount_ptr.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class INorScenarioObject;

class CScenarioObjectTable {
public:
    static constexpr uint32_t kInitialBuckets = 1013;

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
    uint32_t BucketCount() const { return static_cast<uint32_t>(m_buckets.size()); }
    uint32_t Threshold() const { return m_threshold; }
    uint32_t BucketOf(const CNorvastID& id) const { return HashOf(id) % BucketCount(); }

    // Iteration in the table's order; null past the last node.
    Node* First() const { return FirstFrom(0); }
    Node* Next(const Node* node) const;

private:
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

    Node* FirstFrom(uint32_t bucket) const;
    void Grow();
    // Sets a link, recording its old value while a journal is open.
    void SetLink(Node* owner, uint32_t bucket, Node* value);
    void Record(JournalEntry::Kind kind, Node* node);
    void DeleteRemovedNodes();
    static uint32_t ThresholdOf(uint32_t buckets) {
        return static_cast<uint32_t>(static_cast<uint64_t>(buckets) * 3 / 4);
    }

    std::vector<Node*> m_buckets;
    uint32_t m_size = 0;
    uint32_t m_threshold = 0;
    std::vector<JournalEntry> m_journal;
    std::vector<JournalMark> m_marks;
    std::vector<std::vector<Node*>> m_oldBuckets; // the bucket lists replaced by growth in a journal
};
