/*
 * Remembers, per stack, the target and the actions last offered to a thief, and checks incoming
 * requests against them. Keep reads the outgoing commands: an offer opens an entry, a result or a
 * cancel closes it. Allows only reads, so an accepted request leaves its entry open until such a
 * command passes through Keep.
 */
#include "Server/ServerNobleChoices.h"

#include "Protocol/CmdStackMsgs.h"
#include "Server/ServerActionSeams.h"

void ServerNobleChoices::Keep(const CCommandMsg& command) {
    if (const auto* choose = dynamic_cast<const CCmdNobleActionMsg*>(&command)) {
        Choice& choice = m_open[choose->stack];
        choice.target = choose->target;
        // A second offer to the same stack reuses its entry, so the earlier actions must go first.
        choice.offered.clear();
        for (const LNobleActionCat& action : choose->actions)
            choice.offered.insert(action);
    } else if (const auto* result = dynamic_cast<const CCmdNobleResultMsg*>(&command)) {
        m_open.erase(result->stack);
    } else if (const auto* cancel = dynamic_cast<const CCmdNobleActionCancelMsg*>(&command)) {
        m_open.erase(cancel->stack);
    }
}

bool ServerNobleChoices::Allows(ServerActionId action, const ServerActionArgs& args,
                                LNobleActionCat* category) const {
    if (action != ServerActionId::NobleAction && action != ServerActionId::NobleActionCancel) return true;
    const auto open = m_open.find(args.stack);
    if (open == m_open.end()) return false;
    // A cancel needs only an open entry; its target is not compared and `category` stays
    // untouched.
    if (action == ServerActionId::NobleActionCancel) return true;
    if (open->second.target != args.target) return false;
    for (const LNobleActionCat& offered : open->second.offered)
        if (offered.GetValue() == args.value) {
            if (category) *category = offered;
            return true;
        }
    return false;
}
