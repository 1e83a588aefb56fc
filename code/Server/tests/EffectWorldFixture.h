#pragma once
// The world of the tests of the diplomacy, trade, gold, item, bag and rod effects and of their
// builders: the sample Globals loaded once per suite, a fresh sample scenario for every test with
// the objects the tests name, and a sender that keeps a copy of every command it is given.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "Protocol/CCommandMsg.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "Server/IEventEffect.h"
#include "Server/INorMsgSender.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace effectworld {

// One command as the sender got it: a copy read back from its frame, the player it was addressed
// to (empty: everybody), its parties and whether the refresh follows it.
struct SentCommand {
    int32_t type = -1;
    CNorvastID to;
    std::vector<CNorvastID> parties;
    bool refreshAfter = false;
    std::shared_ptr<CCommandMsg> copy;
    template <class T>
    const T* As() const {
        return dynamic_cast<const T*>(copy.get());
    }
};

// Keeps every command and writes "refresh" or "command <type>" to its log in the order of calls.
class CapturingSender : public INorMsgSender {
public:
    bool SendRefresh() override;
    bool SendTo(CCommandMsg& command, const CNorvastID& player, bool refreshAfter) override;
    bool SendCommand(CCommandMsg& command, bool refreshAfter) override;
    bool StartBattle(bool, const CNorvastID&, const CNorvastID&) override { return false; }
    bool EndBattle(CBatLogic&, const CBattleState&) override { return false; }
    bool SetDelayedEnd(bool) override { return true; }
    bool ScenarioWon(const CNorvastID&) override { return true; }
    bool CheckScenarioEnd() override { return true; }
    bool IsTurnSummaryOn() const override { return turnSummary; }

    // The commands of the type, in order.
    std::vector<const SentCommand*> OfType(int32_t type) const;
    void Clear() {
        log.clear();
        commands.clear();
    }

    bool turnSummary = false;
    std::vector<std::string> log;
    std::vector<SentCommand> commands;
};

class EffectWorldSuite : public kytest::WorldSuite {
public:
    void SetUp() override { Reload(); }
    // A fresh sample scenario with the objects found anew; the change sets cleared.
    void Reload();

    INorvastObjectMap* Map() { return m_map.get(); }
    // Applies the effect to the map with the suite's sender; its answer.
    bool Apply(IEventEffect& effect);
    // Nothing added, changed or erased since the last ResetChanges.
    bool Untouched() const;

    int32_t Gold(const CNorvastID& player) const;
    void SetGold(const CNorvastID& player, int32_t gold);
    int32_t Relation(const CNorvastID& a, const CNorvastID& b) const;
    void SetRelation(const CNorvastID& a, const CNorvastID& b, int32_t value);
    // A new item of the type in the holder's inventory.
    CNorvastID Give(const CNorvastID& holder, const char* itemType);
    // Moves the stack onto the cell.
    void Place(const CNorvastID& stack, const CKyPoint& cell);

    std::unique_ptr<CNorvastScenarioMap> m_map;
    CapturingSender m_sender;
    // The sample's human (1), heretic (2) and neutral (3) players; the human capital and the human
    // stack inside it; the heretic stack in the open and the bag on the cell diagonal to it; the
    // human rod planter and the heretic rod.
    CNorvastID m_human, m_heretic, m_neutral, m_capital, m_humanStack, m_hereticStack, m_hereticBag;
    CNorvastID m_planter, m_hereticRod;
};

// Item types and a spell of the sample Globals.
inline constexpr const char kEffectBanner[] = "G000IG0005";
inline constexpr const char kEffectHealPotion[] = "G000IG000d";

} // namespace effectworld
