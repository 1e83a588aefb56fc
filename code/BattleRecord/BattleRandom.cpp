/*
 * Keeps one source pointer per thread, which nested scopes swap and put back; a draw from an
 * installed source is reduced modulo n, so a scripted 8 for n = 6 gives 2.
 */
#include "BattleRecord/BattleRandom.h"

#include "KyBase/KyRandom.h"

namespace {

thread_local IBattleRandom* g_battleRandomSource = nullptr;

} // namespace

uint32_t BattleRandomUniform(uint32_t n) {
    if (g_battleRandomSource) return n == 0 ? 0 : g_battleRandomSource->Draw(n, false) % n;
    return RandomUniform(n);
}

uint32_t BattleRandomModulo(uint32_t n) {
    if (g_battleRandomSource) return n == 0 ? 0 : g_battleRandomSource->Draw(n, true) % n;
    return RandomModulo(n);
}

CBattleRandomScope::CBattleRandomScope(IBattleRandom& source) : m_previous(g_battleRandomSource) {
    g_battleRandomSource = &source;
}

CBattleRandomScope::~CBattleRandomScope() {
    g_battleRandomSource = m_previous;
}
