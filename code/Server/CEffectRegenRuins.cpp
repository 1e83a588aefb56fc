/*
 * Heals the ruins' guards through the upkeep rules, then refreshes the clients once.
 */
#include "Server/CEffectRegenRuins.h"

#include "Rules/UpkeepRules.h"
#include "Server/INorMsgSender.h"

bool CEffectRegenRuins::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    ApplyRuinRegeneration(&map);
    sender.SendRefresh();
    return true;
}
