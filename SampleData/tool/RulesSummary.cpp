// RulesSummary <game folder>: loads the global data of the game folder and the sample scenario file
// (Exports/Sample.sg), then prints for each player, in identifier order, what the rules allow it at
// this point of the scenario: next turn's income, the leaders it may hire, the soldiers its capital
// may hire, the buildings it may build with the capital-build check's code, the spells it may
// research with their costs, and the actions of its noble against one target of another player
// (that player's capital, else its first stack) with each action's chance and whether it is open
// now. Money is written in the game's text form. It only reads the scenario. A file or global data
// that does not load ends with the reason (exit code 1).
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "GlobalData/TBuildingType.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/TRaceType.h"
#include "GlobalData/TStrategicSpell.h"
#include "KyBase/KySet.h"
#include "KyBase/KyVector.h"
#include "Rules/CityRules.h"
#include "Rules/HiringLists.h"
#include "Rules/NobleRules.h"
#include "Rules/SpellQueries.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string IdText(const CNorvastID& id) {
    char text[CNorvastID::kTextSize];
    return id.ToString(text);
}

std::string MoneyText(const CCurrency& amount) {
    char text[CCurrency::kTextSize];
    return amount.ToString(text);
}

// The identifiers of one type, sorted, so that the output does not depend on the map's order.
std::vector<CNorvastID> SortedIds(const INorvastObjectMap* map, int type) {
    std::vector<CNorvastID> ids;
    for (iterator_omap it(map, type); !it.IsEnd(); it.Next())
        ids.push_back(*it.GetId());
    std::sort(ids.begin(), ids.end());
    return ids;
}

const TRaceType* RaceOf(const CNorPlayer& player) {
    return player.GetRaceType() ? player.GetRaceType() : player.FindRaceType();
}

const TBuildingType* BuildingOf(const CNorvastID& id) {
    const CGlobalData* globals = GlobalDataGet();
    const CGlobalObjectTable* buildings = globals ? globals->GetBuildings() : nullptr;
    return buildings ? dynamic_cast<const TBuildingType*>(buildings->Find(id)) : nullptr;
}

// "<id> <name> <cost>" of a unit type as its record gives them.
void PrintUnitType(const char* label, const CNorvastID& type) {
    const IUsSoldier* soldier = QueryIUsSoldier(FindGlobalUnitType(type));
    std::printf("  %-9s %s %-26s %s\n", label, IdText(type).c_str(), soldier ? soldier->GetName() : "?",
                soldier ? MoneyText(soldier->GetEnrollCost()).c_str() : "?");
}

// The target of the player's noble: the capital of the first other player of another race (one
// that is not neutral when there is such a player), else that player's first stack. Empty when no
// player of another race has either; `what` says what the target is.
CNorvastID NobleTarget(const INorvastObjectMap* map, const CNorPlayer& player,
                       const std::vector<CNorvastID>& players, std::string& what) {
    for (bool neutralToo : {false, true}) {
        for (const CNorvastID& id : players) {
            const CNorPlayer* other = GetPlayer(map, id);
            if (!other || id == player.GetId() || other->GetRaceCategory() == player.GetRaceCategory())
                continue;
            if (!neutralToo && IsNeutralPlayer(id, map)) continue;
            if (const CFortification* capital = GetPlayerCapital(id, map)) {
                what = "capital of " + IdText(id);
                return capital->GetId();
            }
            for (const CNorvastID& stack : SortedIds(map, kIdTypeStack)) {
                const CNorStack* object = GetStack(map, stack);
                if (object && object->GetOwner() == id) {
                    what = "stack of " + IdText(id);
                    return stack;
                }
            }
        }
    }
    return CNorvastID();
}

void PrintPlayer(const INorvastObjectMap* map, const CNorPlayer& player,
                 const std::vector<CNorvastID>& players) {
    const CNorvastID& id = player.GetId();
    const TRaceType* race = RaceOf(player);
    std::printf("player %s %s, race %s %s, bank %s\n", IdText(id).c_str(), player.GetName().c_str(),
                player.GetRaceCategory().GetText(), race ? race->GetName() : "?",
                MoneyText(player.GetBank()).c_str());
    std::printf("  %-9s %s\n", "income", MoneyText(GetPlayerIncome(map, id)).c_str());

    KyVector<CNorvastID> list;
    CollectHireableLeaders(map, id, list);
    if (list.empty()) std::printf("  %-9s none\n", "leader");
    for (const CNorvastID& type : list)
        PrintUnitType("leader", type);

    const CFortification* capital = GetPlayerCapital(id, map);
    if (!capital) {
        std::printf("  %-9s none: no capital\n", "unit");
    } else {
        CollectHireableUnits(map, id, capital->GetId(), list);
        if (list.empty()) std::printf("  %-9s none in %s\n", "unit", IdText(capital->GetId()).c_str());
        for (const CNorvastID& type : list)
            PrintUnitType("unit", type);
    }

    CollectBuildableBuildings(map, list, id);
    if (list.empty()) std::printf("  %-9s none\n", "building");
    for (const CNorvastID& building : list) {
        const TBuildingType* type = BuildingOf(building);
        std::printf("  %-9s %s %-26s %s check %d\n", "building", IdText(building).c_str(),
                    type ? type->GetName() : "?", type ? MoneyText(type->GetCost()).c_str() : "?",
                    CheckCapitalBuild(map, id, building, false));
    }

    CollectResearchableSpells(list, map, id);
    if (list.empty()) std::printf("  %-9s none\n", "spell");
    for (const CNorvastID& spell : list) {
        const TStrategicSpell* record = FindStrategicSpell(spell);
        CCurrency cost;
        const bool priced = GetSpellResearchCost(cost, map, id, spell);
        std::printf("  %-9s %s %-26s %s\n", "spell", IdText(spell).c_str(), record ? record->GetName() : "?",
                    priced ? MoneyText(cost).c_str() : "?");
    }

    std::string what;
    const CNorvastID target = NobleTarget(map, player, players, what);
    NobleActionSet offered, open;
    if (target.IsEmpty() || !CollectTargetNobleActions(map, id, target, offered)) {
        std::printf("  %-9s none: no target\n", "noble");
        return;
    }
    CollectNobleActions(map, id, target, open);
    std::printf("  %-9s against %s, %s\n", "noble", IdText(target).c_str(), what.c_str());
    for (const LNobleActionCat& action : offered) {
        int32_t chance = 0;
        GetNobleActionChance(chance, map, action, target);
        std::printf("  %-9s %-16s %-6s chance %d\n", "action", action.GetText(),
                    open.find(action) != open.end() ? "open" : "closed", chance);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <game folder>\n", argv[0]);
        return 2;
    }
    SampleToolScenario scenario;
    if (!OpenSampleToolScenario(argv[1], scenario)) return 1;
    const CNorvastScenarioMap& map = *scenario.map;
    const CScenarioInfo* info = GetScenarioInfo(&map);
    std::printf("rules summary of %s, turn %d\n", IdText(map.GetId()).c_str(),
                info ? static_cast<int>(info->GetCurrentTurn().Get()) : 0);
    const std::vector<CNorvastID> players = SortedIds(&map, kIdTypePlayer);
    for (const CNorvastID& id : players)
        if (const CNorPlayer* player = GetPlayer(&map, id)) PrintPlayer(&map, *player, players);
    std::printf("players: %d\n", static_cast<int>(players.size()));
    return 0;
}
