#include "ScenLib/Common/CScenarioObjectTable.h"

#include "ScenLib/INorScenarioObject.h"

CScenarioObjectTable::CScenarioObjectTable()
    : m_buckets(kInitialBuckets, nullptr), m_threshold(ThresholdOf(kInitialBuckets)) {}

CScenarioObjectTable::~CScenarioObjectTable() {
    Clear();
}

CScenarioObjectTable::Node* CScenarioObjectTable::Find(const CNorvastID& id) const {
    for (Node* node = m_buckets[BucketOf(id)]; node; node = node->next)
        if (node->id == id) return node;
    return nullptr;
}

bool CScenarioObjectTable::Insert(const CNorvastID& id, const refcount_ptr<INorScenarioObject>& object) {
    if (Find(id)) return false;
    Node* node = new Node{id, object, HashOf(id), nullptr};
    Node*& head = m_buckets[node->hash % BucketCount()];
    node->next = head;
    head = node;
    ++m_size;
    if (m_size > m_threshold) Grow();
    return true;
}

refcount_ptr<INorScenarioObject> CScenarioObjectTable::Remove(const CNorvastID& id) {
    for (Node** link = &m_buckets[BucketOf(id)]; *link; link = &(*link)->next) {
        Node* node = *link;
        if (node->id != id) continue;
        *link = node->next;
        --m_size;
        refcount_ptr<INorScenarioObject> object;
        object.swap(node->object);
        delete node;
        return object;
    }
    return refcount_ptr<INorScenarioObject>();
}

void CScenarioObjectTable::Clear() {
    for (Node*& head : m_buckets) {
        while (Node* node = head) {
            head = node->next;
            delete node;
        }
    }
    m_size = 0;
}

CScenarioObjectTable::Node* CScenarioObjectTable::Next(const Node* node) const {
    if (!node) return nullptr;
    if (node->next) return node->next;
    return FirstFrom(node->hash % BucketCount() + 1);
}

CScenarioObjectTable::Node* CScenarioObjectTable::FirstFrom(uint32_t bucket) const {
    for (uint32_t b = bucket; b < BucketCount(); ++b)
        if (m_buckets[b]) return m_buckets[b];
    return nullptr;
}

void CScenarioObjectTable::Grow() {
    const uint32_t count = BucketCount() * 2 + 1;
    std::vector<Node*> grown(count, nullptr);
    for (Node* head : m_buckets) {
        for (Node* node = head; node;) {
            Node* next = node->next;
            Node*& target = grown[node->hash % count];
            node->next = target;
            target = node;
            node = next;
        }
    }
    m_buckets.swap(grown);
    m_threshold = ThresholdOf(count);
}
