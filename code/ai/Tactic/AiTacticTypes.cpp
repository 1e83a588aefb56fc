/*
 * Filters and ranks a stack's scored actions, using the outcome history to drop or favour repeated
 * ones.
 */
#include "ai/Tactic/AiTacticTypes.h"

#include "ai/AiSavedRecords.h"

#include <algorithm>

void AiTacticCandidates::AddCandidate(std::unique_ptr<IAiTacticAction> action, double score) {
    if (!action) return;
    const CNorvastID& stack = action->GetStackId();
    const CNorvastID& target = action->GetTargetId();
    const CKyPoint& cell = action->GetTargetPosition();
    if (m_history.Lookup(stack, target, cell, m_turn) == kAiStatusRefused) return;
    // Only the turn just before counts: a score of 40 becomes 50.
    if (AiHasScore(score) && m_history.Lookup(stack, target, cell, m_turn - 1) == kAiStatusRunning)
        score *= 1.25;
    // The move comes last because stack, target and cell refer into the action.
    if (AiHasScore(score)) m_entries.push_back({std::move(action), score});
}

void AiTacticCandidates::SortByScore() {
    std::stable_sort(
        m_entries.begin(), m_entries.end(),
        [](const AiTacticCandidate& a, const AiTacticCandidate& b) { return a.score > b.score; });
}

void AiTacticCandidates::KeepFirst(size_t n) {
    if (m_entries.size() > n) m_entries.erase(m_entries.begin() + std::ptrdiff_t(n), m_entries.end());
}
