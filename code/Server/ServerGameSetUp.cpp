/*
 * Adjusts a player's part of the scenario map at the start of a game: the capital's leader, its
 * buildings, its potions and the bank. Each of the Give functions looks up its objects by id,
 * works out the change from the global records and applies it through visitors with kVisitorApply.
 * Because visitors alter the map, objects needed after a change are fetched again by id. Nothing
 * marks a bonus as given, so a second call would scale the bank or double the potions once more.
 * The name check at the end stands apart and touches no map.
 */
#include "Server/ServerGameSetUp.h"

#include "GlobalData/CCurrency.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitGenerator.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/IItem.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/TBuildingType.h"
#include "GlobalData/TItemTypeList.h"
#include "GlobalData/TLordType.h"
#include "KyBase/KyVector.h"
#include "Rules/HiringLists.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CPlayerBuildings.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitVisitors.h"

#include <algorithm>
#include <cctype>

namespace {

const CGlobalData* SetUpGlobals() {
    return GlobalDataGet();
}

// A warrior lord leads to a fighter and a diplomat to an explorer; every other lord, an unresolved
// one included, falls through to the mage. The category is tested for being resolved before it is
// compared.
LLeaderCategory SetUpLeaderCategory(const LLordCategory& lord) {
    if (lord.IsResolved() && lord == LLordCategory::L_WARRIOR) return LLeaderCategory::L_FIGHTER;
    if (lord.IsResolved() && lord == LLordCategory::L_DIPLOMAT) return LLeaderCategory::L_EXPLORER;
    return LLeaderCategory::L_MAGE;
}

// An unresolved category counts as no potion, so such an item gets no twin.
bool SetUpIsBonusPotion(const LItemCategory& category) {
    return category.IsResolved() &&
           (category == LItemCategory::L_POTION_BOOST || category == LItemCategory::L_POTION_HEAL ||
            category == LItemCategory::L_POTION_PERMANENT || category == LItemCategory::L_POTION_REVIVE);
}

} // namespace

void GiveStartingLeader(INorvastObjectMap* map, const CNorvastID& player, int32_t level) {
    const CNorPlayer* owner = GetPlayer(map, player);
    const CFortification* capital = owner ? GetPlayerCapital(player, map) : nullptr;
    const CNorStack* stack = capital ? GetStack(map, capital->GetVisitingStack()) : nullptr;
    if (!stack) return;
    int32_t units = 0;
    // Only ids that still lead to a unit in the map are counted. The swap goes ahead for exactly
    // one, so a capital whose visiting stack has followers, or is empty, keeps what it has.
    for (const CNorvastID& unit : stack->GetGroup().GetUnits())
        units += GetUnit(map, unit) ? 1 : 0;
    if (units != 1) return;
    const CNorUnit* old = GetUnit(map, stack->GetLeader());
    // Copied into a string before the swap, since the old leader's own text cannot be relied on
    // once the stack has a new one.
    const std::string name = old && old->GetName() ? old->GetName() : "";
    const LLeaderCategory wanted = SetUpLeaderCategory(owner->GetLordCategory());
    KyVector<CNorvastID> types;
    CollectHireableLeaders(map, player, types);
    CNorvastID chosen;
    // The order of the hireable list decides between several leaders of the wanted category.
    // Entries that are no leader are passed over, and without a match `chosen` stays empty and the
    // old leader remains.
    for (const CNorvastID& type : types) {
        const IUsLeader* leader = CastToIUsLeader(static_cast<const IUsUnit*>(FindGlobalUnitType(type)));
        if (leader && leader->GetCategory() == wanted) {
            chosen = type;
            break;
        }
    }
    const CGlobalData* globals = SetUpGlobals();
    const IUnitGenerator* generator = globals ? globals->GetUnitGenerator() : nullptr;
    if (chosen.IsEmpty() || !generator) return;
    // The unit type for the level is obtained and generated before the stack is touched, so a
    // failure up to here leaves the map unchanged.
    const CNorvastID leveled = generator->GetGeneratedUnitId(chosen, level);
    if (leveled.IsEmpty() || !generator->GenerateUnit(leveled)) return;
    const CNorvastID stackId = stack->GetId();
    if (!VisitorChangeStackLeader(stackId, leveled, map, kVisitorApply)) return;
    VisitorChangeStackCreationLevel(stackId, level, map, kVisitorApply);
    // Fetched again because the visitors have changed the stack; GetLeader below must give the new
    // leader, not the one replaced.
    stack = GetStack(map, stackId);
    if (!stack) return;
    VisitorChangeUnitName(stack->GetLeader(), name.c_str(), map, kVisitorApply);
    const GlobalVariables* variables = globals->GetGlobalVariables();
    // A leader at level 1 has no upgrade due, hence the minus one. With a limit of 5, level 3
    // gives 2 upgrades and level 8 gives 4; level 1, or missing variables, gives zero or less and
    // the visitor is skipped.
    const int32_t upgrades = std::min(variables ? variables->LeaderMaxAbilities() : 0, level) - 1;
    if (upgrades > 0) VisitorLeaderUpgradeCount(stackId, upgrades, map, kVisitorApply);
}

void GiveStartingBuildings(INorvastObjectMap* map, const CNorvastID& player) {
    const CNorPlayer* owner = GetPlayer(map, player);
    if (!owner) return;
    // Removes the first building until none is left. The list is fetched anew on every pass
    // because each removal changes it, and a refused removal ends the loop, which would otherwise
    // try the same building forever.
    for (;;) {
        const CPlayerBuildings* buildings = GetPlayerBuildings(map, player);
        if (!buildings || buildings->GetCount() == 0) break;
        if (!VisitorPlayerDelCapitalBuilding(player, *buildings->Begin(), map, kVisitorApply)) break;
    }
    // A player no longer found leaves the lord unresolved, which takes the plain return below;
    // past that point `owner` is therefore not null. Other lords, such as the warrior, also end
    // there with the buildings removed and none added.
    owner = GetPlayer(map, player);
    const LLordCategory lord = owner ? owner->GetLordCategory() : LLordCategory();
    LBuildingCategory category;
    if (lord.IsResolved() && lord == LLordCategory::L_DIPLOMAT)
        category = LBuildingCategory::L_GUILD;
    else if (lord.IsResolved() && lord == LLordCategory::L_MAGE)
        category = LBuildingCategory::L_MAGIC;
    else
        return;
    const TLordType* lordType = owner->GetLordType();
    const CGlobalData* globals = SetUpGlobals();
    const CGlobalObjectTable* table = globals ? globals->GetBuildings() : nullptr;
    if (!lordType || !table) return;
    // The first building in table order that has the category and that this lord type may build is
    // added, and the search ends there. It is dated with the current turn, or 0 without scenario
    // info.
    for (const auto& [id, record] : *table) {
        const auto* building = dynamic_cast<const TBuildingType*>(record);
        if (!building || !(building->GetCategory() == category) || !lordType->CanBuild(id)) continue;
        const CScenarioInfo* info = GetScenarioInfo(map);
        VisitorPlayerAddCapitalBuilding(player, id, info ? info->GetCurrentTurn().Get() : 0, false, map,
                                        kVisitorApply);
        return;
    }
}

void GivePotionBonus(INorvastObjectMap* map, const CNorvastID& player) {
    const CScenarioInfo* info = GetScenarioInfo(map);
    if (!info || !(info->GetGameDifficulty() == LDifficultyLevel::L_EASY)) return;
    const CFortification* capital = GetPlayerCapital(player, map);
    const CGlobalData* globals = SetUpGlobals();
    const TItemTypeList* itemTypes = globals ? globals->GetItemTypes() : nullptr;
    if (!capital || !itemTypes) return;
    // Collected first: each new item joins the inventory being read.
    KyVector<CNorvastID> twins;
    // One entry is kept per item, not per type: two healing potions put the type in twice and end
    // up as four.
    for (const CNorvastID& id : capital->GetInventory().GetItems()) {
        const auto* item = dynamic_cast<const CNorItem*>(map->FindObject(id));
        const IItem* type = item ? itemTypes->Find(item->GetItemType()) : nullptr;
        if (type && SetUpIsBonusPotion(type->GetCategory())) twins.push_back(item->GetItemType());
    }
    const CNorvastID holder = capital->GetId();
    for (const CNorvastID& type : twins)
        VisitorCreateItem(holder, type, map, kVisitorApply);
}

void GiveStartingResources(INorvastObjectMap* map, const CNorvastID& player) {
    const CNorPlayer* owner = GetPlayer(map, player);
    const CScenarioInfo* info = GetScenarioInfo(map);
    const CGlobalData* globals = SetUpGlobals();
    const GlobalVariables* variables = globals ? globals->GetGlobalVariables() : nullptr;
    if (!owner || !info || !variables) return;
    const int32_t percent = variables->DifficultyBonus(info->GetGameDifficulty());
    CCurrency bank = owner->GetBank();
    // The product is formed in 64 bits, since an amount of 30000000 at 100 percent would already
    // overflow 32. The division drops the fraction: 75 at 50 percent becomes 37.
    for (int part = CCurrency::kGold; part <= CCurrency::kWhite; ++part)
        bank.Set(part, int32_t(int64_t(bank.Get(part)) * percent / 100));
    VisitorChangePlayerBank(player, bank, map, kVisitorApply);
}

bool IsHiddenPlayerName(const std::string& name) {
    // Kept scrambled so that the name does not stand in the program as text.
    static constexpr unsigned char kStored[8] = {0x2B, 0x2F, 0x33, 0x36, 0x36, 0x3C, 0x3F, 0x34};
    static constexpr unsigned char kKey = 0x5A;
    // Equal length is required first, which also keeps the index below inside the stored bytes.
    if (name.size() != sizeof(kStored)) return false;
    // Unscrambles one byte at a time, so the whole name is never put together in memory. The cast
    // to unsigned char is needed because tolower is undefined for negative values.
    for (size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(kStored[i] ^ kKey))
            return false;
    return true;
}
