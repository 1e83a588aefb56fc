#pragma once
// The world of the event tests: the sample scenario of the effect tests at game turn 1, events built
// in code and inserted into it (the evaluated list holds only those), and each effect of a list as one
// line of text with its data, so a test compares a list with the lines it expects.
#include "Server/EventMgr/CEventEvaluator.h"
#include "Server/EventMgr/EffectList.h"
#include "Server/IEventEffect.h"
#include "Server/tests/EffectTextFixture.h"

#include "ScenLib/CNorEvent.h"

#include <memory>
#include <string>
#include <vector>

namespace eventtest {

using effecttest::Lines;

// The effect as one line: its class and its data.
std::string DescribeEffect(const IEventEffect& effect);
Lines DescribeEffects(const EffectList& effects);

// What a spell-cast builder appends in the tests: a mark naming the caster, spell and point.
class CastMark : public CEventEffectBase {
public:
    explicit CastMark(std::string text) : m_text(std::move(text)) {}
    bool Apply(INorvastObjectMap&, INorMsgSender&, EffectTriggerList&) override { return true; }
    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
};

// A builder that appends a CastMark.
EventSpellCastBuilder MarkingCastBuilder();

class EventWorldTest : public effecttest::EffectWorldTest {
protected:
    void SetUp() override;

    void SetTurn(int32_t turn);
    // A new event in the map, enabled, repeatable unless `once`, at chance 100; both race sets hold
    // `races` (all five when empty). It is appended to `events`.
    CNorEvent& AddEvent(const char* name, const CNorEvent::RaceSet& races = {}, bool once = false,
                        int32_t order = 0);
    template <class T>
    T& AddCondition(CNorEvent& event) {
        auto condition = std::make_unique<T>();
        T& added = *condition;
        event.AddCondition(std::move(condition));
        return added;
    }
    template <class T>
    T& AddEffect(CNorEvent& event) {
        auto effect = std::make_unique<T>(event.GetId());
        effect->SetNumber(event.GetEffectCount() + 1);
        T& added = *effect;
        event.AddEffect(std::move(effect));
        return added;
    }
    // A new location of the map.
    CNorvastID AddLocation(const CKyPoint& cell, int32_t radius);
    // The stack of the owner standing on the map (in no fortification), first in map order.
    CNorvastID FirstStackOutside(const CNorvastID& owner) const;

    static CNorEvent::RaceSet AllRaces();
    CNorvastID Human() const { return Player(1); }
    CNorvastID Heretic() const { return Player(2); }
    CNorvastID Neutral() const { return Player(3); }

    ServerEventList events;
};

} // namespace eventtest
