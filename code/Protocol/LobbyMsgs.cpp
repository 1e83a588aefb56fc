/*
 * Streams the lobby messages' fields and tells which of these messages only the host may send. One
 * Stream body serves both reading and writing: the order of its NetStream calls is the wire order,
 * and its && chain stops at the first call that fails. A message streams the CNetMsg header before
 * its own fields, so both ends must keep the same sequence. Lists send a count first, which a
 * reader holds against the bytes left before it takes any entry. AcceptLobbyMsg works apart from
 * streaming, on the message's wire name and the sender's standing.
 */
#include "Protocol/LobbyMsgs.h"

#include "Protocol/ProtocolFields.h"

#include <cstring>

bool CConnectMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamI32(stream, netId);
}

bool CReqKickOutPlayerMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamI32(stream, netId);
}

bool CGameVersionMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamI32(stream, version);
}

bool CMenusMaxPlayerMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamI32(stream, maxPlayers);
}

bool CJoinGameMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamId(stream, player) &&
           NetStreamString(stream, name, kNetStringMax) && NetStreamEnum(stream, lord);
}

bool CDisconnectMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamId(stream, player) &&
           NetStreamString(stream, name, kNetStringMax);
}

bool CPlayerListMsg::Stream(CKyStream& stream) {
    if (!CNetMsg::Stream(stream)) return false;
    // When writing, this is the number of entries that follow; when reading, the streamed value
    // replaces it.
    int32_t count = int32_t(entries.size());
    if (!NetStreamI32(stream, count)) return false;
    if (!stream.IsReading()) {
        for (CPlayerListEntry& entry : entries)
            if (!entry.Stream(stream)) return false;
        return true;
    }
    // The check stands before the loop so that an impossible count is refused before any entry is
    // built. It uses a minimum size because an entry's length can vary, so a count that passes may
    // still run out of bytes, and entry.Stream then ends the read.
    if (!NetCountFits(stream, count, CPlayerListEntry::kMinWireSize)) return false;
    // The list is not cleared first, so reading belongs on a fresh message. After a failed read
    // the entries appended so far stay in the list.
    for (int32_t i = 0; i < count; ++i) {
        CPlayerListEntry entry;
        if (!entry.Stream(stream)) return false;
        entries.push_back(entry);
    }
    return true;
}

bool CMenusAnsInfoMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamEnumList(stream, freeRaces) &&
           NetStreamString(stream, scenarioName, kNetStringMax) &&
           NetStreamString(stream, scenarioDesc, kNetStringMax) && NetStreamI32(stream, suggestedLevel) &&
           NetStreamEnum(stream, difficulty) && NetStreamI32(stream, startGold) &&
           NetStreamI32(stream, startMana) && NetStreamI32(stream, currentTurn) &&
           NetStreamI32(stream, maxPlayers) && NetStreamBool(stream, hostEntered);
}

bool CMenusAnsStartInfoMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamI32(stream, face) && NetStreamEnum(stream, race) &&
           NetStreamEnum(stream, lord);
}

bool CMenusDiffLevelMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamEnum(stream, difficulty);
}

bool CMenusReqRaceMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamEnum(stream, race);
}

bool CMenusAnsRaceMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamBool(stream, given) && NetStreamEnum(stream, race) &&
           NetStreamEnumList(stream, freeRaces);
}

CMenusReqLordMsg::CMenusReqLordMsg(const LLordCategory& lord_, int32_t face_, const char* name_)
    : lord(lord_), face(face_), name(NetCutText(name_, kNameChars)) {}

bool CMenusReqLordMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamEnum(stream, lord) && NetStreamI32(stream, face) &&
           NetStreamString(stream, name, kNetStringMax);
}

bool CMenusStartCashMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamI32(stream, gold) && NetStreamI32(stream, mana);
}

bool CMenusAnsImportLeaderMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamBool(stream, allowed);
}

// An item is a plain struct inside CImportLeaderMsg and has no header of its own. Its fields must
// keep adding up to kWireSize, which the reader uses to judge the item count.
bool CImportedLeaderItem::Stream(CKyStream& stream) {
    return NetStreamI32(stream, slot) && NetStreamId(stream, itemType) && NetStreamI32(stream, charges);
}

bool CImportLeaderMsg::Stream(CKyStream& stream) {
    if (!CNetMsg::Stream(stream) || !NetStreamBool(stream, present)) return false;
    // Both directions stop here without a leader; on reading, the other members keep the values
    // they had.
    if (!present) return true;
    if (!NetStreamString(stream, name, kNetLeaderNameMax) || !NetStreamEnum(stream, race) ||
        !NetStreamId(stream, baseType) || !NetStreamI32(stream, level) || !NetStreamI32(stream, experience) ||
        !NetStreamI32(stream, room) || !NetStreamIdList(stream, upgrades))
        return false;
    int32_t count = int32_t(items.size());
    if (!NetStreamI32(stream, count)) return false;
    if (stream.IsReading()) {
        // Clearing before the count check leaves no old items behind when the count is refused.
        items.clear();
        if (!NetCountFits(stream, count, CImportedLeaderItem::kWireSize)) return false;
        // Resizing makes default items for the loop below to fill, so one loop serves reading and
        // writing. It must follow the check, since it allocates by the received count: 5 items
        // need 5 * 12 = 60 bytes still in the stream.
        items.resize(size_t(count));
    }
    for (CImportedLeaderItem& item : items)
        if (!item.Stream(stream)) return false;
    return NetStreamI32(stream, battleCount) && NetStreamI32(stream, upgradeCount);
}

bool CStartScenarioMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamId(stream, scenario) && NetStreamId(stream, player) &&
           NetStreamBool(stream, atTurnZero);
}

bool CNewScenarioMsg::Stream(CKyStream& stream) {
    return CNetMsg::Stream(stream) && NetStreamId(stream, scenario);
}

bool IsHostOnlyLobbyMsg(const char* wireName) {
    if (!wireName) return false;
    // The comparison is by text, not by pointer. A lobby message missing from this list is open to
    // every player, so a new host-only message must be added here.
    for (const char* name : {CReqKickOutPlayerMsg::kWireName, CMenusDiffLevelMsg::kWireName,
                             CMenusStartCashMsg::kWireName, CMenusMaxPlayerMsg::kWireName})
        if (std::strcmp(wireName, name) == 0) return true;
    return false;
}

bool AcceptLobbyMsg(const CNetMsg& message, bool senderIsHost) {
    // For the host the name is not looked at.
    return senderIsHost || !IsHostOnlyLobbyMsg(message.GetTypeName());
}
