#pragma once
// The server's battles: a battle starts with its record and the start message, then every unit acts
// in turn until a human must choose or the battle is over. Computer-controlled and neutral units, and
// every unit while the battle runs automatically, choose by the computer's battle rule; a human owner
// is sent the choice and the record, and the record is kept: the human's answer is checked against it
// and acted on with it, once, never with the record the answer carries. The end sends the end message
// and runs the end of battle through the sender.
#include "BattleRecord/CBattleState.h"
#include "GlobalData/CNorvastID.h"

#include <optional>

class CBatLogic;
class INorMsgSender;
class INorvastObjectMap;

// The battlefield of the start message, from the defender group's position; a stack inside a
// fortification never counts as moving on all grounds.
int32_t GetServerBattlefieldKind(const INorvastObjectMap& map, const CNorvastID& attacker,
                                 const CNorvastID& defender);

class CServerBattles {
public:
    // The steps one call runs before it ends the battle as the round limit does: the attacker's units
    // that can still fight retreat. A human side on automatic battle is spared the round limit, so
    // sides that cannot end a battle (healers against healers) would otherwise keep the server's
    // thread; the longest battle of the sample runs some 320 steps.
    static constexpr int kStepBound = 4000;

    // The choice a human was asked for: the record as sent, the unit and the player asked.
    struct KeptChoice {
        CBattleState battle;
        CNorvastID unit;
        CNorvastID player;
    };

    explicit CServerBattles(INorMsgSender& sender) : m_sender(sender) {}

    // Builds the record, lets both sides prepare, sends the start and runs the battle until a human
    // must choose or it is over; true.
    bool StartBattle(INorvastObjectMap& map, bool duel, const CNorvastID& attacker,
                     const CNorvastID& defender, bool netService);
    // The record the player was last asked to act on; null when he is asked nothing.
    const CBattleState* GetTrustedBattle(const CNorvastID& player) const;
    const std::optional<KeptChoice>& GetKeptChoice() const { return m_kept; }
    // The checked answer of the player asked: acts on the kept record, which is used up. False, with
    // nothing done, when the player is asked nothing.
    bool Act(INorvastObjectMap& map, const CNorvastID& player, int kind, const CNorvastID& target,
             const CNorvastID& owner);
    // The player left: a battle waiting for his choice goes on from its kept record, the computer
    // choosing for his side from now on. False when none waited for him.
    bool OnPlayerLeft(INorvastObjectMap& map, const CNorvastID& player);
    // Forgets the asked choice (a new scenario).
    void Clear() { m_kept.reset(); }

private:
    struct Action {
        int kind;
        CNorvastID target;
        CNorvastID second;
    };
    // The loop: `first` acted on, if given, then steps until a human choice is sent or the end.
    void Run(INorvastObjectMap& map, CBattleState& battle, const std::optional<Action>& first);
    void Finish(INorvastObjectMap& map, CBatLogic& logic, CBattleState& battle);

    INorMsgSender& m_sender;
    std::optional<KeptChoice> m_kept;
};
