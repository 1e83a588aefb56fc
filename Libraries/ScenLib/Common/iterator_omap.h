#pragma once
// A walk over the objects of one identifier type in the map's own order, over any object map: it
// stands on the first object of the type and moves to the next one of that type. Like the map's
// iterators it is invalid once its entry is removed or the map grows.
#include "ScenLib/Common/INorvastObjectMap.h"

class iterator_omap {
public:
    // Stands on the first object of `type`, or at the end when there is none.
    iterator_omap(const INorvastObjectMap* map, int type);
    // The end of the walk over `type`.
    static iterator_omap End(const INorvastObjectMap* map, int type);
    // A copy would share the map iterator and move with it, so there are none.
    iterator_omap(const iterator_omap&) = delete;
    iterator_omap& operator=(const iterator_omap&) = delete;

    bool IsEnd() const;
    // The identifier it stands on; null at the end.
    const CNorvastID* GetId() const;
    // The object it stands on, for reading; null at the end.
    INorScenarioObject* GetObject() const;
    // Moves to the next object of the type; at the end it stays there.
    iterator_omap& Next();

    // Equal when the underlying map iterators are equal.
    friend bool operator==(const iterator_omap& a, const iterator_omap& b) { return a.m_it->Equals(*b.m_it); }
    friend bool operator!=(const iterator_omap& a, const iterator_omap& b) { return !(a == b); }

private:
    iterator_omap(const INorvastObjectMap* map, int type, INorvastObjectMap::IteratorPtr it);
    void SkipOthers();

    const INorvastObjectMap* m_map;
    int m_type;
    INorvastObjectMap::IteratorPtr m_it;
};
