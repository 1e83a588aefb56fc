// Loads the input as a whole scenario file (as the scenario-load target does) and, when it loads,
// evaluates its events as the server would: at the turn start of every player, for every stack as
// the triggerer and for no stack, each until no further event fires. Every draw is 0, so the chance
// never hides an event. The evaluation only reads: the map must stay unchanged; a call that fires
// nothing appends nothing; an event fires at most once per repetition. Seeds: the sample scenario
// file and its broken variants.
#include "BattleRecord/BattleRandom.h"
#include "GlobalData/CNorvastID.h"
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleDataBuilder.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CNorEvent.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/InfoVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/ScenarioFileHeader.h"
#include "Server/EventMgr/CEventEvaluator.h"
#include "Server/EventMgr/EffectList.h"
#include "TestSupport/KyFuzzScratch.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

CSampleGameFolder& EventsGame() {
    static CSampleGameFolder game;
    return game;
}

class EventsZeroDraws : public IBattleRandom {
public:
    uint32_t Draw(uint32_t, bool) override { return 0; }
};

// Calls `evaluate` with fresh lists until it fires nothing; traps on a broken promise of the
// evaluation. The fired list bounds the repetition: each call that fires adds a new event to it.
void EventsRepeat(size_t eventCount, const std::function<bool(EffectList&, FiredEventList&)>& evaluate) {
    FiredEventList fired;
    for (size_t calls = 0;; ++calls) {
        if (calls > eventCount) __builtin_trap();
        EffectList effects;
        const bool firedOne = evaluate(effects, fired);
        if (!firedOne) {
            if (!effects.IsEmpty()) __builtin_trap();
            break;
        }
    }
    FiredEventList sorted = fired;
    std::sort(sorted.begin(), sorted.end(),
              [](const CNorvastID& a, const CNorvastID& b) { return a.GetRaw() < b.GetRaw(); });
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string error;
    if (!EventsGame().Build("fuzz_scenarioevents", error)) {
        std::fprintf(stderr, "the sample game cannot be built: %s\n", error.c_str());
        std::abort();
    }
    const char* seeds = std::getenv("KY_FUZZ_WRITE_SEEDS");
    if (seeds && !WriteSampleSaveFiles(SampleDataSourceDir(), EventsGame().SampleFile(), seeds, error)) {
        std::fprintf(stderr, "the sample seeds cannot be written: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const kytest::FuzzScratchFile file("scenarioevents", ".sg");
    if (!file.Write(bytes, size)) return 0;
    CNorvastID id = CSampleScenarioBuilder::SampleScenarioId();
    ReadScenarioFileHeader(file.Path().c_str(), &id, nullptr, nullptr, nullptr);
    CNorvastScenarioMap map(id);
    std::string error;
    if (!LoadScenarioFile(map, file.Path(), error)) return 0;

    // No event fires before the first turn.
    const CScenarioInfo* info = GetScenarioInfo(&map);
    if (info && info->GetCurrentTurn().Get() < 1) VisitorInfoCurrentTurn(1, &map, kVisitorApply);
    // The server's list: by order, then by id.
    ServerEventList events;
    for (iterator_omap it(&map, kIdTypeEvent); !it.IsEnd(); it.Next())
        if (auto* event = GetEvent(&map, *it.GetId())) events.push_back(event);
    std::stable_sort(events.begin(), events.end(), [](const CNorEvent* a, const CNorEvent* b) {
        return a->GetOrder() != b->GetOrder() ? a->GetOrder() < b->GetOrder()
                                              : a->GetId().GetRaw() < b->GetId().GetRaw();
    });
    std::vector<CNorvastID> players;
    for (iterator_omap it(&map, kIdTypePlayer); !it.IsEnd(); it.Next())
        players.push_back(*it.GetId());
    std::vector<CNorvastID> stacks;
    for (iterator_omap it(&map, kIdTypeStack); !it.IsEnd(); it.Next())
        stacks.push_back(*it.GetId());
    map.ResetChanges();

    EventsZeroDraws draws;
    CBattleRandomScope scope(draws);
    CEventEvaluator evaluator;
    bool stop = false;
    for (const CNorvastID& player : players)
        EventsRepeat(events.size(), [&](EffectList& effects, FiredEventList& fired) {
            return evaluator.EvaluateEventsAtTurnStart(map, events, effects, fired, player);
        });
    for (const CNorvastID& stack : stacks)
        EventsRepeat(events.size(), [&](EffectList& effects, FiredEventList& fired) {
            return evaluator.EvaluateEventsForStack(map, events, effects, stop, fired, stack, stack);
        });
    EventsRepeat(events.size(), [&](EffectList& effects, FiredEventList& fired) {
        return evaluator.EvaluateEventsForPlayer(map, events, effects, stop, fired, CNorvastID());
    });
    if (!map.GetAddedSet().empty() || !map.GetChangedSet().empty() || !map.GetErasedSet().empty())
        __builtin_trap();
    return 0;
}
