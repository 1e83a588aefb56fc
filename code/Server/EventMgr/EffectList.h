#pragma once
// The ordered list of effects one action builds and the chain runner applies. It owns its effects
// and deletes them with itself. Appending while the runner walks the list is allowed (outcomes
// append the effects that follow them), so the runner walks by index and reads the size anew.
#include "Server/IEventEffect.h"

#include <cstddef>
#include <memory>
#include <vector>

class EffectList {
public:
    EffectList() = default;
    EffectList(const EffectList&) = delete;
    EffectList& operator=(const EffectList&) = delete;

    // Takes ownership; a null effect is not kept.
    void Push(IEventEffect* effect);
    void Push(std::unique_ptr<IEventEffect> effect);
    // Moves every effect of `other` to the end of this list in their order; `other` is left empty.
    void AppendAll(EffectList& other);

    size_t Size() const { return m_effects.size(); }
    bool IsEmpty() const { return m_effects.empty(); }
    // Valid until the list is destroyed, also while effects are appended.
    IEventEffect& At(size_t index) const { return *m_effects[index]; }

private:
    std::vector<std::unique_ptr<IEventEffect>> m_effects;
};
