#include "Server/CEffectNobleChoose.h"

bool CEffectNobleChoose::Apply(INorvastObjectMap&, INorMsgSender&, EffectTriggerList&) {
    return true;
}
