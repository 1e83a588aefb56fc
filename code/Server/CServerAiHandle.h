#pragma once
// The computer player of one scenario player as the server holds it: the computer player's handle
// acting through the server's actions. The logic hands it the function that runs an action, so the
// computer players' library needs nothing of the server and the server links it as any library.
#include "ai/AiPlayerHandle.h"
#include "ai/IAiServerActions.h"
#include "GlobalData/CNorvastID.h"
#include "Server/IServerAiHandle.h"
#include "Server/ServerActionSeams.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <memory>
#include <vector>

// The computer players' actions as server actions, run by the logic.
class ServerAiActions : public IAiServerActions {
public:
    using Runner = std::function<bool(ServerActionId, const ServerActionArgs&)>;

    explicit ServerAiActions(Runner run) : m_run(std::move(run)) {}

    bool EndTurn(const CNorvastID& player) override;
    bool AiCheatResource(const CNorvastID& player, const CCurrency& bank) override;
    bool AiCheatUnitXP(const KyVector<AiXpRecord>& records) override;
    bool AcceptTrade(const CNorvastID& player, const CNorvastID& proposer, const CNorvastID& offered,
                     const CNorvastID& holder, int32_t gold, bool accept) override;
    bool AcceptAlliance(const CNorvastID& player, const CNorvastID& proposer, bool accept) override;
    bool Chat(const CNorvastID& player, const CNorvastID& to, const char* text) override;
    bool StackReorder(const CNorvastID& player, const CNorvastID& fortification) override;
    bool StackReviveUnit(const CNorvastID& player, const CNorvastID& holder, const CNorvastID& unit) override;
    bool StackHealUnit(const CNorvastID& player, const CNorvastID& holder, const CNorvastID& unit) override;
    bool StackUpgLeaders(const CNorvastID& player, const KyVector<CLeaderUpgradeChoice>& upgrades) override;
    bool StackEnrollUnit(const CNorvastID& player, const CNorvastID& unitType, const CNorvastID& stack,
                         const CNorvastID& fortification, int32_t place) override;
    bool CapitalBuildStruct(const CNorvastID& player, const CNorvastID& building, bool free) override;
    bool SpellResearch(const CNorvastID& player, const CNorvastID& spell) override;
    bool StackEnrollLeader(const CNorvastID& player, const CNorvastID& leaderType, const char* name,
                           const CNorvastID& fortification, const LOrderCategory& order) override;
    bool BreakAlliance(const CNorvastID& player, const CNorvastID& other) override;
    bool ProposeAlliance(const CNorvastID& player, const CNorvastID& other) override;
    bool ProposeTrade(const CNorvastID& player, const CNorvastID& other, const CNorvastID& offered,
                      const CNorvastID& holder, int32_t price) override;
    bool GiveResource(const CNorvastID& player, const CNorvastID& other, int32_t gold) override;
    bool VillageGrow(const CNorvastID& player, const CNorvastID& village) override;
    bool StackMove(const CNorvastID& player, const KyVector<CRoutePoint>& route, const CNorvastID& stack,
                   const CKyPoint& start, const CKyPoint& stop) override;
    bool StackEmptyMoveAllowance(const CNorvastID& stack) override;
    bool StackChangeOrder(const CNorvastID& stack, bool aiOrder, const LOrderCategory& order,
                          const CNorvastID& target) override;
    bool NobleAction(const CNorvastID& player, const LNobleActionCat& action, const CNorvastID& stack,
                     const CNorvastID& target, const CNorvastID& object) override;
    bool NobleActionCancel(const CNorvastID& player, const CNorvastID& stack) override;
    bool SpellCast(const CNorvastID& player, const CNorvastID& spell, const CKyPoint& cell, bool useBank,
                   bool summonOrder, const LOrderCategory& order, const CNorvastID& orderTarget) override;
    bool StackReorderGarrison(const CNorvastID& player, const CNorvastID& stack,
                              const CNorvastID& fortification) override;
    bool StackExchangeItem(const CNorvastID& player, const CNorvastID& from, const CNorvastID& to,
                           const KyVector<CNorvastID>& items) override;
    bool StackEquipItem(const CNorvastID& player, const CNorvastID& source, const CNorvastID& stack,
                        const CNorvastID& item, int32_t slot, bool equip) override;
    bool StackUsePotion(const CNorvastID& player, const CNorvastID& unit, const CNorvastID& holder,
                        const CNorvastID& potion) override;
    bool StackDismissUnit(const CNorvastID& player, const CNorvastID& unit,
                          const CNorvastID& holder) override;
    bool SiteBuyUnit(const CNorvastID& player, const CNorvastID& site, const CNorvastID& stack,
                     const CNorvastID& unitType, int32_t place) override;
    bool SiteBuySpell(const CNorvastID& player, const CNorvastID& site, const CNorvastID& spell) override;
    bool SiteBuyItem(const CNorvastID& player, const CNorvastID& site, const CNorvastID& stack,
                     const CNorvastID& itemType, int32_t slot) override;
    bool SiteTrainUnit(const CNorvastID& player, const CNorvastID& site, const CNorvastID& unit) override;
    bool LeaderDropRod(const CNorvastID& player, const CNorvastID& stack, const CKyPoint& cell) override;

    // How many ends of turn were asked for, and how many of them were accepted; read by tests on
    // other threads between the server's work, as is the count of bonuses below.
    int32_t GetEndTurnsAsked() const { return m_asked; }
    int32_t GetEndTurnsAccepted() const { return m_accepted; }
    // How many turn-start bonuses (new treasuries) were granted.
    int32_t GetBonusesGranted() const { return m_bonuses; }

    // Told of every act of the computer player's strategic layer, after it ran (a server that
    // prints the acts sets it); none by default.
    using ActListener =
        std::function<void(const CNorvastID& player, int kind, const CNorvastID& target,
                           const CNorvastID& subject, const char* what, bool answer, bool changed)>;
    void SetActListener(ActListener listener) { m_onAct = std::move(listener); }
    void OnStrategicAct(const CNorvastID& player, int kind, const CNorvastID& target,
                        const CNorvastID& subject, const char* what, bool answer, bool changed) override {
        if (m_onAct) m_onAct(player, kind, target, subject, what, answer, changed);
    }

    // Told of every server action the computer player asks for, with the answer, after it ran (a
    // server that prints every layer's acts sets it); none by default.
    using ActionListener =
        std::function<void(ServerActionId action, const ServerActionArgs& args, bool done)>;
    void SetActionListener(ActionListener listener) { m_onAction = std::move(listener); }

private:
    bool Run(ServerActionId action, const ServerActionArgs& args) {
        const bool done = m_run && m_run(action, args);
        if (m_onAction) m_onAction(action, args, done);
        return done;
    }

    Runner m_run;
    ActListener m_onAct;
    ActionListener m_onAction;
    std::atomic<int32_t> m_asked{0};
    std::atomic<int32_t> m_accepted{0};
    std::atomic<int32_t> m_bonuses{0};
};

class CServerAiHandle : public IServerAiHandle {
public:
    // `humans` is the logic's list of human players; `poolBlocks` the "BonusPoolBlocks" setting.
    CServerAiHandle(INorvastObjectMap* map, ServerAiActions::Runner run, const CNorvastID& player,
                    const std::vector<CNorvastID>* humans, int32_t poolBlocks = 0);

    const CNorvastID& GetPlayer() const override { return m_player; }
    bool IsOn() const override { return m_on; }
    void SetOn(bool on) override;
    bool WantsCommand(int32_t type) const override { return AiPlayerHandle::WantsMessage(type); }
    void OnCommand(const CCommandMsg& command) override { m_handle->OnCommand(command); }
    // The layers start afresh, and the turn with its bonus.
    void TakeOverTurn(int32_t turn) override;
    bool Step() override { return m_handle->Step(); }
    bool Stream(CKyStream& stream, int32_t version) override { return m_handle->Stream(stream, version); }

    AiPlayerHandle& GetAiHandle() { return *m_handle; }
    int32_t GetEndTurnsAsked() const { return m_actions.GetEndTurnsAsked(); }
    int32_t GetEndTurnsAccepted() const { return m_actions.GetEndTurnsAccepted(); }
    int32_t GetBonusesGranted() const { return m_actions.GetBonusesGranted(); }
    void SetStrategicActListener(ServerAiActions::ActListener listener) {
        m_actions.SetActListener(std::move(listener));
    }
    void SetActionListener(ServerAiActions::ActionListener listener) {
        m_actions.SetActionListener(std::move(listener));
    }

private:
    CNorvastID m_player;
    ServerAiActions m_actions;
    std::unique_ptr<AiPlayerHandle> m_handle;
    // Read by tests on other threads between the server's work.
    std::atomic<bool> m_on{false};
};
