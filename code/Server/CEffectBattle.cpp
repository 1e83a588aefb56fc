#include "Server/CEffectBattle.h"

bool CEffectBattle::Apply(INorvastObjectMap&, INorMsgSender&, EffectTriggerList&) {
    return true;
}

bool CEffectLootRuin::Apply(INorvastObjectMap&, INorMsgSender&, EffectTriggerList&) {
    return true;
}
