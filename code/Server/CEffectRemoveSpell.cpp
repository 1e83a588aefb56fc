/*
 * Ends a player's casts and expired spell effects in two passes, one to pick the effects and one
 * to delete them, followed by a single refresh.
 */
#include "Server/CEffectRemoveSpell.h"

#include "KyBase/KyVector.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/SpellVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "Server/INorMsgSender.h"

#include <utility>

bool CEffectRemoveSpell::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    VisitorDelCast(m_player, m_turn, &map, kVisitorApply);
    // Collected first: each removal changes the list.
    KyVector<std::pair<CNorvastID, CNorvastID>> expired;
    if (const CNorSpellEffects* effects = GetSpellEffects(&map)) {
        for (const CSpellEffectEntry& entry : effects->GetEntries()) {
            // An effect without a caster counts as caused by the player who owns the unit. The
            // stop turn is inclusive: on turn 5, effects stopping at 4 or 5 go and one stopping at
            // 6 stays.
            const CNorvastID caster =
                entry.caster.IsEmpty() ? GetUnitOwnerPlayer(&map, entry.unit) : entry.caster;
            if (caster == m_player && entry.turnStop.Get() <= m_turn)
                expired.push_back({entry.unit, entry.origin});
        }
    }
    for (const auto& [unit, origin] : expired)
        VisitorDelSpellEffect(unit, origin, &map, kVisitorApply);
    sender.SendRefresh();
    return true;
}
