#pragma once
// A place kept in an effect list for an effect a builder decides on later: it holds at most one
// effect, owns it, and passes every operation on to it. Empty, it applies as nothing and neither
// interrupts a move nor stops events.
#include "Server/IEventEffect.h"

#include <memory>

class CEventEffectHolder : public IEventEffect {
public:
    CEventEffectHolder() = default;
    explicit CEventEffectHolder(IEventEffect* effect) : m_effect(effect) {}

    // Replaces (and deletes) what it held; null empties it.
    void Set(IEventEffect* effect) { m_effect.reset(effect); }
    IEventEffect* Get() const { return m_effect.get(); }

    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    bool AfterApply(INorvastObjectMap& map, INorMsgSender& sender, bool stopped) override;
    bool InterruptsMove() const override;
    bool StopsEvents() const override;

private:
    std::unique_ptr<IEventEffect> m_effect;
};
