/*
 * Maps positions to raw ids and refuses everything outside the range: position 3 becomes 20003,
 * while -1 or 6 gives the empty id, as does raw 20006.
 */
#include "BattleRecord/CBatPositionId.h"

#include "BattleRecord/CBattleState.h"

CBatPositionId::CBatPositionId(int position)
    : CNorvastID(position >= 0 && position < CBattleState::kPositionCount
                     ? CNorvastID::FromRaw(kFirstRaw + position)
                     : CNorvastID()) {}

CBatPositionId::CBatPositionId(const CNorvastID& id) : CNorvastID(IsPositionId(id) ? id : CNorvastID()) {}

bool CBatPositionId::IsPositionId(const CNorvastID& id) {
    return id.GetRaw() >= kFirstRaw && id.GetRaw() < kFirstRaw + CBattleState::kPositionCount;
}
