/*
 * Picks the next scenario event to fire and turns its records into effects. The three entry points
 * differ in which of the turn player, the triggerer and the playing stack they hand to
 * EvaluateEvents, which walks the events in order and collects the candidate players by race.
 * RunEvent then tests each candidate through TestEventConditions and, on success, appends the
 * results through ExecuteEventEffects. An event id in the fired list is skipped, so a caller that
 * passes the same list again moves on to other events.
 */
#include "Server/EventMgr/CEventEvaluator.h"

#include "BattleRecord/BattleRandom.h"
#include "GlobalData/LEnumerations.h"
#include "KyFile/CLogFile.h"
#include "ScenLib/CNorEvEffect.h"
#include "ScenLib/CNorEvent.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "Server/CEffectEnableEvent.h"
#include "Server/EventMgr/EffectList.h"
#include "Server/EventMgr/EventConditions.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The id as the log writes it: "INVALID-ID" for none.
std::string EvalIdText(const CNorvastID& id) {
    if (id.IsEmpty()) return "INVALID-ID";
    return id.ToString().c_str();
}

} // namespace

// The turn player is left empty, so no candidate is tested with the turn-start flag and frequency
// conditions fail here.
bool CEventEvaluator::EvaluateEventsForStack(const INorvastObjectMap& map, const ServerEventList& events,
                                             EffectList& effects, bool& stop, FiredEventList& fired,
                                             const CNorvastID& triggerer, const CNorvastID& playing) {
    return EvaluateEvents(map, events, effects, stop, fired, CNorvastID(), triggerer, playing);
}

bool CEventEvaluator::EvaluateEventsForPlayer(const INorvastObjectMap& map, const ServerEventList& events,
                                              EffectList& effects, bool& stop, FiredEventList& fired,
                                              const CNorvastID& playing) {
    return EvaluateEvents(map, events, effects, stop, fired, CNorvastID(), CNorvastID(), playing);
}

// No triggerer is passed, so the candidates are not narrowed to one owner, and conditions that
// need a triggering stack fail.
bool CEventEvaluator::EvaluateEventsAtTurnStart(const INorvastObjectMap& map, const ServerEventList& events,
                                                EffectList& effects, FiredEventList& fired,
                                                const CNorvastID& player) {
    bool ignoredStop = false;
    return EvaluateEvents(map, events, effects, ignoredStop, fired, player, CNorvastID(), CNorvastID());
}

bool CEventEvaluator::EvaluateEvents(const INorvastObjectMap& map, const ServerEventList& events,
                                     EffectList& effects, bool& stop, FiredEventList& fired,
                                     const CNorvastID& turnPlayer, const CNorvastID& triggererIn,
                                     const CNorvastID& playing) {
    const CNorStack* triggering = triggererIn.IsEmpty() ? nullptr : GetStack(&map, triggererIn);
    const CNorvastID triggerer = triggering ? triggererIn : CNorvastID();
    // Only a turn start sets the turn player; when IsOtherRacePlayer answers true for him, no
    // event is looked at.
    if (!turnPlayer.IsEmpty() && IsOtherRacePlayer(turnPlayer, &map)) return false;

    std::vector<CNorvastID> candidates;
    for (const CNorEvent* event : events) {
        if (!event) continue;
        const CNorvastID id = event->GetId();
        // Skipping ids already fired is what lets repeated calls come to an end.
        if (std::find(fired.begin(), fired.end(), id) != fired.end()) continue;
        candidates.clear();
        for (iterator_omap it(&map, kIdTypePlayer); !it.IsEnd(); it.Next()) {
            const CNorPlayer* player = GetPlayer(&map, *it.GetId());
            // With a triggering stack only its owner can be a candidate; without one, every player
            // passes this line and the race check decides.
            if (!player || (triggering && triggering->GetOwner() != *it.GetId())) continue;
            if (event->GetVerifierRaces().count(player->GetRaceCategory())) candidates.push_back(*it.GetId());
        }
        bool firedOne = false;
        // Every candidate is run, even after one has fired. The turn-start flag is true only for
        // the turn's own player, so the others cannot meet a frequency condition in the same pass.
        for (const CNorvastID& candidate : candidates)
            if (RunEvent(map, effects, stop, id, candidate, triggerer, playing,
                         !turnPlayer.IsEmpty() && candidate == turnPlayer))
                firedOne = true;
        if (firedOne) {
            // Recorded once, after all candidates had their try. An event that fired for nobody is
            // not recorded and may be tried again on a later call.
            fired.push_back(id);
            return true;
        }
    }
    return false;
}

bool CEventEvaluator::RunEvent(const INorvastObjectMap& map, EffectList& effects, bool& stop,
                               const CNorvastID& event, const CNorvastID& player, const CNorvastID& triggerer,
                               const CNorvastID& playing, bool turnStart) {
    if (!TestEventConditions(map, effects, player, triggerer, turnStart, event)) return false;
    ExecuteEventEffects(map, effects, stop, event, player, triggerer, playing);
    return true;
}

bool CEventEvaluator::TestEventConditions(const INorvastObjectMap& map, EffectList& effects,
                                          const CNorvastID& player, const CNorvastID& triggerer,
                                          bool turnStart, const CNorvastID& event) {
    const CScenarioInfo* info = GetScenarioInfo(&map);
    // No event fires before turn 1, whatever its conditions say.
    if (!info || info->GetCurrentTurn().Get() <= 0) return false;
    const CNorEvent* found = GetEvent(&map, event);
    if (!found || !found->IsEnabled()) return false;
    const int32_t count = found->GetConditionCount();
    for (int32_t i = 0; i < count; ++i) {
        const CNorEvCondition* condition = found->GetCondition(i);
        // A condition no test serves never holds.
        std::unique_ptr<ITestCondition> test =
            condition ? CreateTestCondition(*condition, turnStart, triggerer) : nullptr;
        // The first condition that fails ends the test, so all of them must hold together.
        if (!test || !test->Test(map, player, event)) return false;
    }
    if (CLogFile* log = Log())
        log->WriteFormat("\n'%s' met all %d conditions for player %s", found->GetName(), int(count),
                         EvalIdText(player).c_str());
    // Drawn only after every condition held, so an event that fails its conditions takes no number
    // from the generator here.
    const int32_t draw = int32_t(BattleRandomUniform(100));
    // A draw equal to the chance still passes: with a chance of 30, a draw of 30 fires and 31 does
    // not.
    if (draw > found->GetChance().Get()) {
        if (CLogFile* log = Log()) log->Write("\tDue to the occurance chance, nothing will happen");
        return false;
    }
    if (found->OccursOnce()) {
        // This goes into the list ahead of the event's own effects. The map is unchanged until the
        // list is applied, so the event still reads as enabled for the next candidate, and each
        // one that passes appends its own disabling effect.
        effects.Push(new CEffectEnableEvent(event, false, false));
        if (CLogFile* log = Log()) log->Write("\tDisabling event (single occurance)");
    }
    return true;
}

void CEventEvaluator::ExecuteEventEffects(const INorvastObjectMap& map, EffectList& effects, bool& stop,
                                          const CNorvastID& event, const CNorvastID& player,
                                          const CNorvastID& triggerer, const CNorvastID& playing) {
    const CNorEvent* found = GetEvent(&map, event);
    if (!found) return;
    for (int32_t i = 0; i < found->GetEffectCount(); ++i) {
        const CNorEvEffect* record = found->GetEffect(i);
        if (!record) continue;
        if (CLogFile* log = Log())
            log->WriteFormat("\tExecuting effect '%s' (player %s, triggerer %s, stack playing %s)",
                             record->GetCategory().GetText(), EvalIdText(player).c_str(),
                             EvalIdText(triggerer).c_str(), EvalIdText(playing).c_str());
        // A record no result serves appends nothing.
        std::unique_ptr<IEffectResult> result = CreateEffectResult(*record, m_castSpell);
        if (!result) continue;
        result->Apply(map, effects, player, triggerer, playing);
        // The flag is only ever raised here, never cleared, and the remaining records still append
        // their effects.
        if (result->StopsEvents()) stop = true;
    }
}
