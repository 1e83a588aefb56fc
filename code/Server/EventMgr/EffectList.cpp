/*
 * Keeps effects in the order they were added; both pushes end in the same null check.
 */
#include "Server/EventMgr/EffectList.h"

#include <iterator>
#include <utility>

void EffectList::Push(IEventEffect* effect) {
    Push(std::unique_ptr<IEventEffect>(effect));
}

void EffectList::Push(std::unique_ptr<IEventEffect> effect) {
    if (effect) m_effects.push_back(std::move(effect));
}

void EffectList::AppendAll(EffectList& other) {
    // Inserting a vector's own elements into itself is not allowed, so this case changes nothing.
    if (&other == this) return;
    m_effects.insert(m_effects.end(), std::make_move_iterator(other.m_effects.begin()),
                     std::make_move_iterator(other.m_effects.end()));
    // Moving left null pointers behind, which At would dereference.
    other.m_effects.clear();
}
