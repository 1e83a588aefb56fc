#include "Battle/BatAttackFactory.h"

#include "Battle/Record/CBattleState.h"

std::unique_ptr<IBatAttack> CreateBatAttack(const INorvastObjectMap*, int, const CBattleState&, const CNorvastID&,
                                            const CNorvastID&, int, bool) {
    return nullptr;
}

std::unique_ptr<IBatAttack> CreateBatEffect(int, const CNorvastID&) { return nullptr; }

std::unique_ptr<IBatAttack> CreateBatGroupAction(int, const CNorvastID&) { return nullptr; }
