/*
 * Narrows a map iterator to one identifier type: each step moves the underlying iterator on, then
 * past entries of other types, so the walk keeps the map's order.
 */
#include "ScenLib/Common/iterator_omap.h"

// The constructor for a type is in CNorvastScenarioMap.cpp, which knows the map class.

iterator_omap::iterator_omap(const INorvastObjectMap* map, int type, INorvastObjectMap::IteratorPtr it)
    : m_map(map), m_type(type), m_it(it) {}

iterator_omap iterator_omap::End(const INorvastObjectMap* map, int type) {
    return iterator_omap(map, type, map->End());
}

bool iterator_omap::IsEnd() const {
    return m_it->GetCurrentId() == nullptr;
}

const CNorvastID* iterator_omap::GetId() const {
    return m_it->GetCurrentId();
}

INorScenarioObject* iterator_omap::GetObject() const {
    const CNorvastID* id = GetId();
    return id ? m_map->FindObject(*id) : nullptr;
}

iterator_omap& iterator_omap::Next() {
    if (IsEnd()) return *this;
    m_it->Next();
    SkipOthers();
    return *this;
}

// Stays put on an entry that already has the type, so Next must step once before calling it. With
// types 3, 5, 5, 3 and a walk over 3, that step lands on the first 5 and the loop stops at the
// last 3.
void iterator_omap::SkipOthers() {
    for (const CNorvastID* id = m_it->GetCurrentId(); id && id->GetType() != m_type;
         id = m_it->GetCurrentId())
        m_it->Next();
}
