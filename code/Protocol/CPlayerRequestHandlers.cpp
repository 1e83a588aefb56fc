/*
 * Finds the request's class by its type name and runs the handler stored in that class's slot.
 */
#include "Protocol/CPlayerRequestHandlers.h"

#include "Protocol/ProtocolMessages.h"

EPlayerRequestHandling CPlayerRequestHandlers::Handle(const CNetMsg& request,
                                                      const CNorvastID& player) const {
    const ProtocolMsgClass* row = FindProtocolMsgClass(request.GetTypeName());
    // Must precede the indexing: requestSlot is used only for rows of kind Request.
    if (!row || row->kind != EProtocolMsgKind::Request) return EPlayerRequestHandling::NotARequest;
    const Handler& handler = m_slots[size_t(row->requestSlot)];
    // Calling an empty std::function would throw std::bad_function_call.
    if (!handler) return EPlayerRequestHandling::NoHandler;
    return handler(request, player) ? EPlayerRequestHandling::Acted : EPlayerRequestHandling::NotActed;
}
