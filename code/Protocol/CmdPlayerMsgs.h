/*
 * Holds the message classes for what passes between players and for the course of the game. Each
 * class derives from CCommandMsgTempl with its type id and a plain, opening or closing mark, and
 * overrides Stream to carry its fields. CreateCommandMsg picks the class by that id and builds it
 * empty, after which Stream can fill it. The six diplomatic commands also share one CanIgnore
 * through a macro that is undefined after the last of them.
 */
#pragma once
// The commands between players and about the game: trade, alliances, gold and spies; the turns,
// the saved game, the end of a scenario, chat, popups, the objective and the leader export. Their
// fields are plain members, streamed in the order declared after the common part.
#include "GlobalData/CCurrency.h"
#include "Protocol/CCommandMsg.h"

#include <string>

// The diplomacy commands' CanIgnore: neither of the two players they carry is local.
bool DiplomacyCommandCanIgnore(const CNorvastID& first, const CNorvastID& second,
                               const KyVector<CNorvastID>& localPlayers);

// A class whose first two fields are the two players of a diplomatic act.
#define KY_DIPLOMACY_CAN_IGNORE                                                                              \
    bool CanIgnore(const INorvastObjectMap*, const KyVector<CNorvastID>& localPlayers, const CNorvastID*)    \
        const override {                                                                                     \
        return DiplomacyCommandCanIgnore(from, to, localPlayers);                                            \
    }

// Marked as opening, while CCmdTradeAcceptMsg, which carries the same from, to and traded ids, is
// marked as closing. The two marks belong together: changing one alone would leave the pair
// unbalanced.
class CCmdProposeTradeMsg : public CCommandMsgTempl<15, kCommandOpens> {
public:
    KY_NET_MSG_NAME(CCmdProposeTradeMsg, ".?AVCCmdProposeTradeMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    // The macro's body names from and to, which are declared below it. That compiles because
    // member function bodies see the whole class, but the two fields must keep exactly these
    // names.
    KY_DIPLOMACY_CAN_IGNORE
    CNorvastID from;
    CNorvastID to;
    // An item or a spell.
    CNorvastID traded;
    CNorvastID holder;
    int32_t price = 0;
};

// Repeats the ids of the trade but neither the holder nor the price, so those two are found only
// in the proposal.
class CCmdTradeAcceptMsg : public CCommandMsgTempl<16, kCommandCloses> {
public:
    KY_NET_MSG_NAME(CCmdTradeAcceptMsg, ".?AVCCmdTradeAcceptMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    KY_DIPLOMACY_CAN_IGNORE
    CNorvastID from;
    CNorvastID to;
    CNorvastID traded;
    bool accepted = false;
};

// Opens like a trade proposal, with CCmdAcceptAllianceMsg as its closing counterpart. It has no
// terms beyond the two players.
class CCmdProposeAllianceMsg : public CCommandMsgTempl<17, kCommandOpens> {
public:
    KY_NET_MSG_NAME(CCmdProposeAllianceMsg, ".?AVCCmdProposeAllianceMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    KY_DIPLOMACY_CAN_IGNORE
    CNorvastID from;
    CNorvastID to;
};

class CCmdAcceptAllianceMsg : public CCommandMsgTempl<18, kCommandCloses> {
public:
    KY_NET_MSG_NAME(CCmdAcceptAllianceMsg, ".?AVCCmdAcceptAllianceMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    KY_DIPLOMACY_CAN_IGNORE
    CNorvastID from;
    CNorvastID to;
    // Starts as false, so a message built without an answer counts as a refusal.
    bool accepted = false;
    bool byEvent = false;
};

// Marked plain, unlike the proposal and the acceptance: it neither opens nor closes anything.
class CCmdBreakAllianceMsg : public CCommandMsgTempl<19, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdBreakAllianceMsg, ".?AVCCmdBreakAllianceMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    KY_DIPLOMACY_CAN_IGNORE
    CNorvastID from;
    CNorvastID to;
};

// The last class to use the diplomacy macro. A local giver or a local receiver is enough to keep
// the command from being ignored.
class CCmdGiveGoldMsg : public CCommandMsgTempl<20, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdGiveGoldMsg, ".?AVCCmdGiveGoldMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    KY_DIPLOMACY_CAN_IGNORE
    CNorvastID from;
    CNorvastID to;
    int32_t gold = 0;
};
#undef KY_DIPLOMACY_CAN_IGNORE

// A spy was found and removed.
class CCmdDiscoverSpyMsg : public CCommandMsgTempl<36, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdDiscoverSpyMsg, ".?AVCCmdDiscoverSpyMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    // These two players are not named from and to, and the macro is already undefined here, so the
    // class keeps the CanIgnore it inherits and its players are not compared with the local ones.
    CNorvastID spyOwner;
    CNorvastID spiedOn;
};

class CCmdBeginTurnMsg : public CCommandMsgTempl<21, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdBeginTurnMsg, ".?AVCCmdBeginTurnMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    CNorvastID turnPlayer;
};

// Carries the figures by value, so the turn, income and treasury shown are those set when the
// message was filled.
class CCmdTurnInfoMsg : public CCommandMsgTempl<22, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdTurnInfoMsg, ".?AVCCmdTurnInfoMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    int32_t turn = 0;
    bool shortNotice = false;
    bool showIncome = false;
    CNorvastID turnPlayer;
    // Income goes before the treasury, and both have the same type, so a swap here or in Stream
    // would raise no compile error.
    CCurrency income;
    CCurrency treasury;
};

// The flag goes before the player id on the stream, the reverse of what the other turn commands
// might suggest.
class CCmdEndTurnMsg : public CCommandMsgTempl<23, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdEndTurnMsg, ".?AVCCmdEndTurnMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    bool passesOn = false;
    CNorvastID turnPlayer;
};

class CCmdGameSavedMsg : public CCommandMsgTempl<37, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdGameSavedMsg, ".?AVCCmdGameSavedMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    bool succeeded = false;
    // Streamed as an ordinary string field, so a path has the same 255 character limit as chat
    // text.
    std::string path;
    // The save request's flag, returned as it came.
    uint8_t requestFlag = 0;
};

// Three ids of one type follow each other, told apart only by their order: scenario, campaign,
// winner.
class CCmdScenarioEndMsg : public CCommandMsgTempl<38, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdScenarioEndMsg, ".?AVCCmdScenarioEndMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    CNorvastID scenario;
    CNorvastID campaign;
    CNorvastID winner;
    bool gameEnds = false;
};

// Declares its own constructor, which would suppress the implicit default one. The defaulted
// constructor is therefore spelled out, as CreateCommandMsg needs it to build an empty message.
class CCmdChatMsg : public CCommandMsgTempl<47, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdChatMsg, ".?AVCCmdChatMsg@@")
    CCmdChatMsg() = default;
    // The text is cut to the 255 characters a string field carries.
    CCmdChatMsg(const CNorvastID& player, int32_t senderRace, const char* chatText);
    bool Stream(CKyStream& stream) override;
    // An LRaceCategory value, carried as a plain int32.
    int32_t race = 0;
    std::string text;
};

// No constructor here cuts the strings as CCmdChatMsg does, so the code that fills them has to
// keep each one within 255 characters.
class CCmdPopupMsg : public CCommandMsgTempl<48, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdPopupMsg, ".?AVCCmdPopupMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    std::string text;
    std::string image;
    std::string image2;
    std::string music;
    std::string sound;
    bool leftSide = false;
};

class CCmdChangeObjectiveMsg : public CCommandMsgTempl<45, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdChangeObjectiveMsg, ".?AVCCmdChangeObjectiveMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    // Has the same length limit as the other strings, and is the whole content of the command
    // after the common part.
    std::string objective;
};

class CCmdExportLeaderMsg : public CCommandMsgTempl<58, kCommandPlain> {
public:
    KY_NET_MSG_NAME(CCmdExportLeaderMsg, ".?AVCCmdExportLeaderMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;
    bool Stream(CKyStream& stream) override;
    CNorvastID winner;
};
