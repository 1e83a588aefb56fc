/*
 * Heals what a player owns at turn start: the fortifications one by one, then the stacks and
 * garrisons through the turn upkeep. One refresh at the end covers all these changes.
 */
#include "Server/CEffectRegenUnits.h"

#include "KyBase/KyVector.h"
#include "Rules/UpkeepRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "Server/INorMsgSender.h"

bool CEffectRegenUnits::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    if (!GetPlayer(&map, m_player)) return true;
    // The ids are gathered before any healing, so the walk over the map is finished when the
    // objects start to change.
    KyVector<CNorvastID> owned;
    for (iterator_omap walk(&map, kIdTypeFortification); !walk.IsEnd(); walk.Next()) {
        const CFortification* fortification = GetFortification(&map, *walk.GetId());
        if (fortification && fortification->GetOwner() == m_player) owned.push_back(*walk.GetId());
    }
    // A rioting fortification does not heal; the rule answers false for it and nothing changes.
    for (const CNorvastID& fortification : owned)
        ApplyCityHealing(&map, fortification);
    ApplyPlayerTurnUpkeep(&map, m_player);
    sender.SendRefresh();
    return true;
}
