#pragma once
// What the unit whose turn it is may do: the allowed action kinds, and for its attack and for each
// of its leader's two battle items the group the targets count from and the target codes (a
// position 0..5 of that group, or the bitwise complement of a position of the other group). The
// engine fills it; the computer players' battle choice and the battle messages read it.
#include "BattleRecord/BatActionCodes.h"
#include "BattleRecord/IBatAttack.h"
#include "GlobalData/CNorvastID.h"

#include <cstdint>

class CBatActionChoices {
public:
    using TargetSet = CBatTargetList;

    struct Targets {
        // The attack owner: the acting unit for its attack, the item for an item use.
        CNorvastID ownerId;
        CNorvastID groupId;
        TargetSet codes;
    };

    void Clear() {
        m_kinds = 0;
        for (Targets& targets : m_targets) {
            targets.ownerId = CNorvastID();
            targets.groupId = CNorvastID();
            targets.codes.clear();
        }
    }
    // Kinds are EBatActionKind values.
    bool IsAllowed(int kind) const {
        return kind >= 0 && kind < kBatActionKindCount && (m_kinds >> kind & 1u) != 0;
    }
    void Allow(int kind) {
        if (kind >= 0 && kind < kBatActionKindCount) m_kinds |= 1u << kind;
    }
    uint32_t GetKindBits() const { return m_kinds; }

    // 0 the attack, 1 and 2 the leader's first and second battle item.
    Targets& GetTargets(int which) { return m_targets[which < 0 || which > 2 ? 0 : which]; }
    const Targets& GetTargets(int which) const { return m_targets[which < 0 || which > 2 ? 0 : which]; }
    Targets& Attack() { return m_targets[0]; }
    const Targets& Attack() const { return m_targets[0]; }

private:
    uint32_t m_kinds = 0;
    Targets m_targets[3];
};
