#pragma once
// The world of the computer players' tests: the sample Globals and a fresh sample scenario per
// test, and server actions that keep every call as a line of text ("EndTurn <player>") with the
// arguments the tests read.
#include "ai/IAiServerActions.h"
#include "GlobalData/CNorvastID.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <memory>
#include <string>
#include <vector>

namespace aiworld {

class RecordingAiActions : public IAiServerActions {
public:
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
    // The tactical acts, kept as "StackMove <stack> <stop x> <stop y> <points>", "StackEmptyMoveAllowance
    // <stack>", "StackChangeOrder <stack> <ai> <order> <target>", "NobleAction <stack> <action>
    // <target>", "NobleActionCancel <stack>", "SpellCast <spell> <x> <y> <order> <target>" (the order
    // -1 without a summon order). They answer `tacticalAnswer`.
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
    // The upkeep and hiring acts, kept as "<name> <player> <arguments in order>" (an exchange lists
    // its items, an equip ends with its slot and 1 or 0). They answer `tacticalAnswer`.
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
    // The site and rod acts, kept as "SiteBuySpell <site> <spell>", "SiteBuyItem <site> <stack> <item
    // type> <slot>", "SiteTrainUnit <site> <unit>" and "LeaderDropRod <stack> <x> <y>"; they answer
    // `tacticalAnswer`.
    bool SiteBuySpell(const CNorvastID& player, const CNorvastID& site, const CNorvastID& spell) override;
    bool SiteBuyItem(const CNorvastID& player, const CNorvastID& site, const CNorvastID& stack,
                     const CNorvastID& itemType, int32_t slot) override;
    bool SiteTrainUnit(const CNorvastID& player, const CNorvastID& site, const CNorvastID& unit) override;
    bool LeaderDropRod(const CNorvastID& player, const CNorvastID& stack, const CKyPoint& cell) override;

    // Keeps each strategic act as "<kind> <target> <subject> <what> <answer>".
    void OnStrategicAct(const CNorvastID& player, int kind, const CNorvastID& target,
                        const CNorvastID& subject, const char* what, bool answer, bool changed) override;

    // The calls of that name ("EndTurn"), in order.
    size_t Count(const std::string& name) const;

    std::vector<std::string> calls;
    std::vector<CCurrency> banks;
    std::vector<std::vector<AiXpRecord>> xp;
    std::vector<bool> answers;
    std::vector<std::string> acts;
    bool tacticalAnswer = true;
    // The route of the last "StackMove".
    std::vector<CRoutePoint> lastRoute;
};

class AiWorldSuite : public kytest::WorldSuite {
public:
    void SetUp() override;

    INorvastObjectMap* Map() { return m_map.get(); }

    std::unique_ptr<CNorvastScenarioMap> m_map;
    RecordingAiActions m_actions;
    // The sample's human (1), heretic (2) and neutral (3) players.
    CNorvastID m_human, m_heretic, m_neutral;
};

std::string IdText(const CNorvastID& id);

} // namespace aiworld
