/*
 * Computes a computer player's turn-start bonus and hands it to the server actions. Two
 * percentages come from the player's attitude: one scales the income that goes into a new bank
 * total, the other the experience of soldiers out of human sight. The map is only read here; both
 * changes go out through IAiServerActions. The human players' fogs are gathered once and shared by
 * all visibility checks of the call.
 */
#include "ai/AiTurnStartBonus.h"

#include "ai/IAiServerActions.h"
#include "GlobalData/CAiAttitudes.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/IUsUnit.h"
#include "Rules/CityRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/Common/iterator_omap.h"

#include <vector>

namespace {

std::vector<const CNorvastMapFog*> AiHumanFogs(const INorvastObjectMap* map) {
    std::vector<const CNorvastMapFog*> fogs;
    for (iterator_omap it(map, CNorPlayer::kType); !it.IsEnd(); it.Next()) {
        const CNorPlayer* player = GetPlayer(map, *it.GetId());
        if (!player || !player->IsHuman()) continue;
        // A human without a fog object adds nothing. With an empty list AiHiddenIn returns true
        // for every cell.
        if (const CNorvastMapFog* fog = GetPlayerFog(map, *it.GetId())) fogs.push_back(fog);
    }
    return fogs;
}

bool AiHiddenIn(const std::vector<const CNorvastMapFog*>& fogs, const CKyPoint& centre) {
    for (const CNorvastMapFog* fog : fogs)
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const CKyPoint cell(centre.x + dx, centre.y + dy);
                bool fogged = true;
                // One clear cell in one fog is enough to count as seen. Cells outside the fog and
                // failed reads count as hidden.
                if (fog->IsInside(cell) && fog->GetFog(fogged, cell) && !fogged) return false;
            }
    return true;
}

void AiAddGroupXp(const INorvastObjectMap* map, const CNorvastID& holder, const CNorUnitGroup& group,
                  int32_t percent, KyVector<AiXpRecord>& records) {
    for (const CNorvastID& unitId : group.GetUnits()) {
        const CNorUnit* unit = GetUnit(map, unitId);
        const IUsSoldier* soldier = unit ? QueryIUsSoldier(unit->GetType()) : nullptr;
        if (!soldier) continue;
        // Multiplying first keeps the precision: 15 percent of 250 is 3750 / 100 = 37, rounded
        // down.
        records.push_back(AiXpRecord{holder, unitId, percent * soldier->GetXpNext() / 100});
    }
}

} // namespace

bool AiIsHiddenFromHumans(const INorvastObjectMap* map, int32_t x, int32_t y) {
    return AiHiddenIn(AiHumanFogs(map), CKyPoint(x, y));
}

void AiTurnStartBonus(const INorvastObjectMap* map, IAiServerActions& actions, const CNorvastID& playerId) {
    const CNorPlayer* player = map ? GetPlayer(map, playerId) : nullptr;
    if (!player || player->IsCaptured()) return;
    const CGlobalData* globals = GlobalDataGet();
    const CAiAttitudesTable* table = globals ? globals->GetAiAttitudes() : nullptr;
    const CAiAttitudes* attitude = table ? table->Find(player->GetAttitude()) : nullptr;
    const CScenarioInfo* info = GetScenarioInfo(map);
    // Without the attitude record or the scenario info neither half of the bonus is given.
    if (!attitude || !info) return;
    const LDifficultyLevel& difficulty = info->GetGameDifficulty();
    const int32_t incomePercent = attitude->GetDifficultyIncome(difficulty);
    int32_t xpPercent = attitude->GetDifficultyXp(difficulty);

    const CCurrency income = GetPlayerIncome(map, playerId);
    CCurrency parts;
    parts.Clear();
    for (int part = CCurrency::kGold; part <= CCurrency::kWhite; ++part)
        parts.Set(part, incomePercent * income.Get(part) / 100);
    CCurrency bank = player->GetBank();
    // The full income is taken out and the scaled one put in. A bank of 500 with income 200 at 150
    // percent becomes 500 - 200 + 300 = 600; 100 percent changes nothing, and less lowers the
    // bank. The call below gets this total, not the difference.
    bank -= income;
    bank += parts;
    actions.AiCheatResource(playerId, bank);

    const std::vector<const CNorvastMapFog*> fogs = AiHumanFogs(map);
    KyVector<AiXpRecord> records;
    for (iterator_omap it(map, CNorStack::kType); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(map, *it.GetId());
        if (stack && stack->GetOwner() == playerId && AiHiddenIn(fogs, GetStackPosition(map, *it.GetId())))
            AiAddGroupXp(map, *it.GetId(), stack->GetGroup(), xpPercent, records);
    }
    // The doubling has to stay between the two loops, so that it reaches the fortifications'
    // groups but not the stacks: 10 percent becomes 20.
    xpPercent *= 2;
    for (iterator_omap it(map, CFortification::kType); !it.IsEnd(); it.Next()) {
        const CFortification* fortification = GetFortification(map, *it.GetId());
        CKyPoint entrance;
        // The entrance is filled by GetFortificationEntrance, so that call must stay ahead of the
        // fog test in this condition.
        if (fortification && fortification->GetOwner() == playerId &&
            GetFortificationEntrance(*it.GetId(), map, entrance) && AiHiddenIn(fogs, entrance))
            AiAddGroupXp(map, *it.GetId(), fortification->GetGroup(), xpPercent, records);
    }
    actions.AiCheatUnitXP(records);
}
