#pragma once
// The base of the command messages the server sends the clients: the player the command is for, its
// broadcast sequence number, and the players taking part in the interaction it opens or closes. Each
// command class has a fixed type id (0..58), by which CreateCommandMsg re-creates it, and a category.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyVector.h"
#include "Network2/CNetMsg.h"

#include <cstdint>
#include <memory>

class INorvastObjectMap;

// What a command declares: a plain announcement, or the opening or closing of an interaction the
// addressed player must answer.
enum ECommandCategory : int32_t {
    kCommandPlain = 0,
    kCommandOpens = 1,
    kCommandCloses = 2,
};

class CCommandMsg : public CNetMsg {
public:
    // For every player: the empty id.
    CCommandMsg() = default;
    explicit CCommandMsg(const CNorvastID& player) : m_player(player) {}
    ~CCommandMsg() override;

    // The header, the player id as its raw value, then the sequence number.
    bool Stream(CKyStream& stream) override;
    virtual int32_t GetType() const = 0;
    virtual int32_t GetCategory() const = 0;
    // Whether a client may skip playing the command, asked with its own map, the players played at
    // that machine and the player whose view it shows.
    virtual bool CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>& localPlayers,
                           const CNorvastID* viewer) const;

    const CNorvastID& GetPlayer() const { return m_player; }
    void SetPlayer(const CNorvastID& player) { m_player = player; }
    // A command for every player is written with the empty id; the invalid id means the same when
    // read.
    bool IsForAllPlayers() const { return IsForAllPlayers(m_player); }
    static bool IsForAllPlayers(const CNorvastID& player) { return player.IsEmpty() || player.IsInvalid(); }

    int32_t GetSequenceNumber() const { return m_sequence; }
    // Takes the next number of the process-wide broadcast counter.
    void AssignSequenceNumber();

    void AddParty(const CNorvastID& player);
    // True when no party was added, or when the player is one.
    bool IsParty(const CNorvastID& player) const;
    // The parties; null when none was added.
    const KyVector<CNorvastID>* GetParties() const { return m_parties.get(); }

private:
    CNorvastID m_player;
    int32_t m_sequence = -1;
    // Not streamed: the server keeps it for the interaction.
    std::unique_ptr<KyVector<CNorvastID>> m_parties;
};

// The command type ids lie below this; 39 and 51 have no class.
inline constexpr int32_t kCommandTypeLimit = 59;

// Gives a command class its type id and category.
template <int32_t TypeId, int32_t Category>
class CCommandMsgTempl : public CCommandMsg {
    static_assert(TypeId >= 0 && TypeId < kCommandTypeLimit && TypeId != 39 && TypeId != 51,
                  "command type id");
    static_assert(Category >= kCommandPlain && Category <= kCommandCloses, "command category");

public:
    static constexpr int32_t kType = TypeId;
    static constexpr int32_t kCategory = Category;

    using CCommandMsg::CCommandMsg;
    int32_t GetType() const override { return TypeId; }
    int32_t GetCategory() const override { return Category; }
};

// A new default-constructed command of the class with that type id, owned by the caller; null for
// an id without a class. The protocol's table of message classes makes it (ProtocolMessages.cpp).
CCommandMsg* CreateCommandMsg(uint32_t type);
