#pragma once
// A walk over the objects of one identifier type, behind a virtual interface so that callers can
// hold walks of different types alike: omap::iterator_omap<Type> wraps the map's typed walk. The
// stack-order rules walk the stack templates with iterator_omap<48>; the client walks other types
// with other instances.
#include "GlobalData/CNorvastID.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"

#include <memory>

namespace omap {

class IObjectMapWalk {
public:
    virtual ~IObjectMapWalk() = default;
    // True when both are walks of the same type standing on the same entry of the same map.
    virtual bool Equals(const IObjectMapWalk& other) const = 0;
    // The identifier it stands on; null at the end.
    virtual const CNorvastID* GetCurrentId() const = 0;
    // Moves to the next object of the type; at the end it stays there.
    virtual IObjectMapWalk& Next() = 0;
};

template <int Type>
class iterator_omap : public IObjectMapWalk {
public:
    static constexpr int kType = Type;

    // On the first object of the type, or at the end when there is none.
    explicit iterator_omap(const INorvastObjectMap* map) : m_walk(map, Type) {}
    // At the end of the map.
    static std::unique_ptr<iterator_omap> MakeEnd(const INorvastObjectMap* map) {
        return std::unique_ptr<iterator_omap>(new iterator_omap(map, EndTag()));
    }

    bool Equals(const IObjectMapWalk& other) const override {
        const auto* same = dynamic_cast<const iterator_omap*>(&other);
        return same && same->m_walk == m_walk;
    }
    const CNorvastID* GetCurrentId() const override { return m_walk.GetId(); }
    iterator_omap& Next() override {
        m_walk.Next();
        return *this;
    }

private:
    struct EndTag {};
    iterator_omap(const INorvastObjectMap* map, EndTag) : m_walk(::iterator_omap::End(map, Type)) {}

    ::iterator_omap m_walk;
};

} // namespace omap

using StackTemplateWalk = omap::iterator_omap<kIdTypeStackTemplate>;
static_assert(kIdTypeStackTemplate == 48, "stack templates are walked as type 48");

// A new walk placed on the map's first stack template.
std::unique_ptr<StackTemplateWalk> ObjectMapBeginStackTemplates(const INorvastObjectMap* map);
// A new walk placed at the map's end.
std::unique_ptr<StackTemplateWalk> ObjectMapEndStackTemplates(const INorvastObjectMap* map);
