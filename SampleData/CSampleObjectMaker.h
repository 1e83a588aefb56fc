#pragma once
// The building blocks the sample scenarios' map objects are made of: objects taken into the map and
// its element plan, units joined to groups, items created, carried and equipped, spell effects,
// stacks made on a cell or inside a fortification and given to their player, and fortifications
// placed and owned, each through the game's visitors wherever one exists. The makers of the sample
// and of the large scenario derive from it; players and sub-races are named by counter.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "ScenLib/CNorEvent.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/ScenIdTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

class CFortification;
class CNorStack;

// The builder's own visitor: the mutators take the running visitor, and building is one change.
class CSampleBuildVisitor : public CScenarioVisitor {
public:
    using CScenarioVisitor::CScenarioVisitor;
    bool CanApply() const override { return true; }
    bool Apply() override { return true; }
};

class CSampleObjectMaker {
public:
    CSampleObjectMaker(CNorvastScenarioMap& map, std::string& error)
        : m_map(map), m_error(error), m_visitor(&map) {}

protected:
    static std::string IdText(const CNorvastID& id);

    bool Fail(const std::string& what) {
        m_error = what;
        return false;
    }
    CNorvastID Player(int counter) const { return ScenId(kIdTypePlayer, counter); }
    CNorvastID SubRace(int counter) const { return ScenId(kIdTypeSubRace, counter); }
    CNorvastID ScenId(int type, int counter) const {
        return CNorvastID::FromParts(kIdCategoryScenario, m_map.GetId().GetNumber(), type, counter);
    }

    // Takes the object into the map and, unless `inPlan` is false, its element into the plan with
    // the plan's checks.
    template <class T>
    T* Insert(T* object, bool inPlan);
    bool AddToPlan(const IMapElement& element, const CNorvastID& id);

    // A new unit of the type, added by the game's visitor in the first place of the holder's group
    // that takes it.
    CNorvastID Join(const CNorvastID& holder, const char* type);
    // A new item of the type in the holder's inventory, created by the game's visitor.
    bool Carry(const CNorvastID& holder, const char* type, CNorvastID* item = nullptr);
    // A new item of the type in the stack's inventory, equipped in the first slot that accepts it.
    bool Equip(const CNorvastID& stack, const char* type);
    // The unit gets the modifier of the origin (a spell or a potion) and the effect's entry.
    bool AddEffect(const CNorvastID& unit, const char* origin, int casterPlayer, int32_t turnStop);

    // A new stack on the cell, led by a new unit of the type, given to the player.
    CNorStack* NewStack(int player, const char* leader, const CKyPoint& cell);
    // A new stack inside the fortification, owned as the fortification is.
    CNorStack* NewStackInside(const char* leader, const CFortification& fortification);
    // Places the fortification on the cell and gives it to the player; deletes it when refused.
    template <class T>
    T* NewFortification(T* fortification, int player, const CKyPoint& cell);

    // A new event of the races (the verifier races the same), not yet in the map.
    std::unique_ptr<CNorEvent> NewEvent(const char* name, const CNorEvent::RaceSet& races, int32_t order);
    // A new condition of the kind appended to the event.
    template <class C>
    C& NewCondition(CNorEvent& event);
    // A new effect of the kind appended to the event, numbered after the last one.
    template <class E>
    E& NewEventEffect(CNorEvent& event);
    // Takes the event into the map once it, each of its conditions and each of its effects is valid.
    CNorEvent* InsertEvent(std::unique_ptr<CNorEvent> event);

    CNorvastScenarioMap& m_map;
    std::string& m_error;
    CSampleBuildVisitor m_visitor;
};

template <class T>
T* CSampleObjectMaker::Insert(T* object, bool inPlan) {
    std::unique_ptr<T> owned(object);
    if (!m_map.InsertObject(owned.get())) {
        Fail("the object " + IdText(object->GetId()) + " is there already");
        return nullptr;
    }
    owned.release();
    if constexpr (std::is_base_of_v<IMapElement, T>)
        if (inPlan && !AddToPlan(*object, object->GetId())) return nullptr;
    return object;
}

template <class C>
C& CSampleObjectMaker::NewCondition(CNorEvent& event) {
    auto condition = std::make_unique<C>();
    C& added = *condition;
    event.AddCondition(std::move(condition));
    return added;
}

template <class E>
E& CSampleObjectMaker::NewEventEffect(CNorEvent& event) {
    auto effect = std::make_unique<E>(event.GetId());
    effect->SetNumber(event.GetEffectCount() + 1);
    E& added = *effect;
    event.AddEffect(std::move(effect));
    return added;
}

template <class T>
T* CSampleObjectMaker::NewFortification(T* fortification, int player, const CKyPoint& cell) {
    fortification->SetPosition(cell);
    if (!fortification->SetOwner(Player(player), SubRace(player))) {
        delete fortification;
        Fail("player " + std::to_string(player) + " cannot own a fortification");
        return nullptr;
    }
    return Insert(fortification, true);
}
