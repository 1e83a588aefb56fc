#pragma once
// Chat between the players: the sender's network id, name and text in fixed fields (CNetChat), and
// the game's chat message, which adds the sender's race and the races it is addressed to.
#include "GlobalData/LEnumerations.h"
#include "KyBase/KySet.h"
#include "KyBase/KyVector.h"
#include "Network2/CNetMsg.h"
#include "Protocol/CPlayerListEntry.h"

#include <cstdint>
#include <string>

class CNetChat : public CNetMsg {
public:
    static constexpr int32_t kNameWidth = 64;
    static constexpr int32_t kTextWidth = 256;

    KY_NET_MSG_NAME(CNetChat, ".?AVCNetChat@@")
    CNetChat() = default;
    // The name and the text are cut to 64 and 256 characters.
    CNetChat(int32_t senderId, const char* name, const char* text);

    // int32 sender id; the name in 64 bytes; the text in 256 bytes. Each field goes out whole.
    bool Stream(CKyStream& stream) override;

    int32_t senderId = 0;
    std::string name;
    std::string text;
};

class CNorChatMsg : public CNetChat {
public:
    KY_NET_MSG_NAME(CNorChatMsg, ".?AVCNorChatMsg@@")
    CNorChatMsg() = default;
    // Addressed to the races of `to`.
    CNorChatMsg(int32_t senderId, const char* name, const char* text, const LRaceCategory& senderRace,
                const KyVector<CPlayerListEntry>& to);

    // The chat fields, then int32 the sender's race value and the int set of the addressed races.
    bool Stream(CKyStream& stream) override;

    LRaceCategory senderRace;
    // Race values.
    KySet<int32_t> races;
};
