/*
 * Picks at most one spell at a time for a computer player to research and carries it through the
 * goal's three stages. The list decides whether research is due at all, by turn number, known
 * spell count and budget, and wraps the chosen spell in an evaluation. The evaluation turns it
 * into a single action, and the action asks the rules once more before it calls the server. The
 * choice itself depends on the lord's research list, the spell records in the global data and the
 * research rules.
 */
#include "ai/Strat/AiSpellResearch.h"

#include "ai/IAiServerActions.h"
#include "ai/Strat/AiStratBudget.h"
#include "ai/Strat/IAiStratInternal.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/CLordSpellResearch.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/TLordType.h"
#include "GlobalData/TStrategicSpell.h"
#include "Rules/StrategicSpellRules.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CPlayerKnownSpells.h"
#include "ScenLib/CScenarioInfo.h"

#include <algorithm>
#include <vector>

namespace {

// Null covers three cases alike: no global data, no spell table, and an id that is missing or
// whose record is not a TStrategicSpell, since dynamic_cast of a null pointer gives null.
const TStrategicSpell* AiResearchSpellOf(const CNorvastID& spell) {
    const CGlobalData* globals = GlobalDataGet();
    const CGlobalObjectTable* table = globals ? globals->GetSpells() : nullptr;
    return table ? dynamic_cast<const TStrategicSpell*>(table->Find(spell)) : nullptr;
}

int32_t AiKnownSpellCount(const INorvastObjectMap* map, const CNorPlayer& player) {
    const CPlayerKnownSpells* known = GetKnownSpells(&player, map);
    return known ? static_cast<int32_t>(known->GetCount()) : 0;
}

} // namespace

int32_t AiMaxKnownSpells(const INorvastObjectMap* map, const CNorvastID& player) {
    const CNorPlayer* object = GetPlayer(map, player);
    return object && object->GetLordCategory() == LLordCategory::L_MAGE ? 15 : 12;
}

CNorvastID AiChooseResearch(const INorvastObjectMap* map, const CNorvastID& player) {
    const CNorPlayer* object = GetPlayer(map, player);
    const TLordType* lord = object ? object->GetLordType() : nullptr;
    const CLordSpellResearch* research = lord ? lord->GetSpellResearch() : nullptr;
    // Without a player, a lord type or a research list the answer is the empty id, which Generate
    // takes as nothing to research.
    if (!research) return CNorvastID();
    std::vector<const TStrategicSpell*> candidates;
    for (const auto& [id, cost] : *research) {
        const TStrategicSpell* spell = AiResearchSpellOf(id);
        if (spell && !(spell->GetAiCategory() == LAiSpellCategory::L_AIS_NONE) &&
            CheckSpellResearch(map, player, id, true) == 0)
            candidates.push_back(spell);
    }
    // Equal levels keep the research list's order.
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const TStrategicSpell* a, const TStrategicSpell* b) { return a->GetLevel() < b->GetLevel(); });
    // Level outranks category: a lowering spell of level 1 is returned before a summon of level 2.
    // A candidate above level 4, or of a category not named here, is never returned.
    for (int32_t level = 1; level <= 4; ++level)
        for (const LSpellCategory& category :
             {LSpellCategory::L_SUMMON, LSpellCategory::L_ATTACK, LSpellCategory::L_HEAL,
              LSpellCategory::L_BOOST, LSpellCategory::L_LOWER})
            for (const TStrategicSpell* spell : candidates)
                if (spell->GetLevel() == level && spell->GetCategory() == category) return spell->GetId();
    return CNorvastID();
}

AiStratShare CAiSpellResList::GetShare(const INorvastObjectMap* map) const {
    const CNorPlayer* player = GetPlayer(map, m_player);
    // The halving is in whole numbers: 15 / 2 is 7, so a mage lord gets the spell bank while he
    // knows 0 to 6 spells; 12 / 2 is 6, so any other lord gets it for 0 to 5.
    const bool few = player && AiKnownSpellCount(map, *player) < AiMaxKnownSpells(map, m_player) / 2;
    return {CPercent(100), few};
}

void CAiSpellResList::Generate(AiStratEvals& evals, INorvastObjectMap* map, IAiStratInternal& services) {
    const CNorPlayer* player = GetPlayer(map, m_player);
    // Turns 5, 10, 15 and so on pass; on the others the goal yields no evaluation and its
    // allotment stays unused.
    if (!player || player->IsCaptured() || services.GetTurn() % 5 != 0) return;
    if (AiKnownSpellCount(map, *player) >= AiMaxKnownSpells(map, m_player)) return;
    const CNorvastID spell = AiChooseResearch(map, m_player);
    const TStrategicSpell* record = spell.IsEmpty() ? nullptr : AiResearchSpellOf(spell);
    // The cost depends on the lord as well as on the spell. A null cost means no evaluation, just
    // as a cost above this goal's remaining amount does.
    const CCurrency* cost = record ? record->GetCastingCost(player->GetLordId()) : nullptr;
    if (cost && !services.GetBudget().IsOverBudget(Kind(), *cost))
        evals.push_back(std::make_unique<CAiSpellResEval>(spell));
}

void CAiSpellResEval::MakeActions(AiScoredActions& actions, INorvastObjectMap*, IAiStratInternal&) {
    actions.push_back({std::make_unique<CAiSpellRes>(m_spell), 3000.0});
}

bool CAiSpellRes::Execute(INorvastObjectMap* map, IAiStratInternal& services) {
    const CNorvastID& player = *services.GetPlayerId();
    // The same check as in the choice, now against the map as it stands at execution. A refusal
    // returns false before the server is called, and the layer then passes this act over for the
    // rest of the turn.
    if (CheckSpellResearch(map, player, m_spell, true) != 0) return false;
    services.GetServerActions().SpellResearch(player, m_spell);
    return true;
}
