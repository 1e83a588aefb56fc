/*
 * Builds and streams the chat messages. CNorChatMsg::Stream runs the base class's Stream first, so
 * the common chat fields precede the race fields on the wire.
 */
#include "Protocol/NetChat.h"

#include "Protocol/ProtocolFields.h"

CNetChat::CNetChat(int32_t senderId_, const char* name_, const char* text_)
    : senderId(senderId_), name(NetCutText(name_, kNameWidth)), text(NetCutText(text_, kTextWidth)) {}

bool CNetChat::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamI32(stream, senderId) &&
           NetStreamFixedText(stream, name, kNameWidth) && NetStreamFixedText(stream, text, kTextWidth);
}

CNorChatMsg::CNorChatMsg(int32_t senderId_, const char* name_, const char* text_,
                         const LRaceCategory& senderRace_, const KyVector<CPlayerListEntry>& to)
    : CNetChat(senderId_, name_, text_), senderRace(senderRace_) {
    // The set keeps each race value once, so entries sharing a race add one addressee; an empty
    // list addresses no race.
    for (const CPlayerListEntry& entry : to)
        races.insert(entry.race.GetValue());
}

bool CNorChatMsg::Stream(CKyStream& stream) {
    return CNetChat::Stream(stream) && NetStreamEnum(stream, senderRace) && NetStreamIntSet(stream, races);
}
