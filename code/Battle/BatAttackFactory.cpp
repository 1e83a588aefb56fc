#include "Battle/BatAttackFactory.h"

#include "Battle/BatAttackMaker.h"
#include "Battle/CBatAttackBoost.h"
#include "Battle/CBatAttackChoice.h"
#include "Battle/CBatAttackDamage.h"
#include "Battle/CBatAttackDisable.h"
#include "Battle/CBatAttackGroupAction.h"
#include "Battle/CBatAttackHeal.h"
#include "Battle/CBatAttackItem.h"
#include "Battle/CBatAttackRevive.h"
#include "Battle/CBatAttackSummon.h"
#include "Battle/CBatAttackTransform.h"
#include "BattleRecord/BatAttackLists.h"
#include "BattleRecord/CBattleState.h"
#include "GlobalData/AttackClassList.h"
#include "GlobalData/AttackClassTraits.h"
#include "GlobalData/IAttack.h"
#include "GlobalData/IItem.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/ScenIdTypes.h"

#include <iterator>
#include <type_traits>

// The factory's tables: one row per action kind, item category, effect and group action; a request
// the tables lack answers none. The attack classes' actions come from the rows of AttackClassList.h.
namespace {

using BatFactoryAttackMaker = std::unique_ptr<IBatAttack> (*)(const INorvastObjectMap* map,
                                                              const CBattleState& battle,
                                                              const CNorvastID& actor,
                                                              const CNorvastID& owner, int number,
                                                              bool battleStart);
using BatFactoryUnitMaker = std::unique_ptr<IBatAttack> (*)(const CNorvastID& id);
using BatFactoryItemMaker = std::unique_ptr<IBatAttack> (*)(const INorvastObjectMap* map,
                                                            const CBattleState& battle,
                                                            const CNorvastID& actor, const CNorvastID& item);

// The action of an attack class, built with whichever of its constructors it has: (object map,
// battle state, acting unit, attack owner, attack number, battle-start flag), the same without the
// flag, (object map, acting unit, attack owner, attack number) or (acting unit, attack owner, attack
// number).
template <class T>
std::unique_ptr<IBatAttack> BatFactoryAttack(const INorvastObjectMap* map, const CBattleState& battle,
                                             const CNorvastID& actor, const CNorvastID& owner, int number,
                                             bool battleStart) {
    using M = const INorvastObjectMap*;
    using B = const CBattleState&;
    using I = const CNorvastID&;
    if constexpr (std::is_constructible_v<T, M, B, I, I, int, bool>)
        return std::make_unique<T>(map, battle, actor, owner, number, battleStart);
    else if constexpr (std::is_constructible_v<T, M, B, I, I, int>)
        return std::make_unique<T>(map, battle, actor, owner, number);
    else if constexpr (std::is_constructible_v<T, M, I, I, int>)
        return std::make_unique<T>(map, actor, owner, number);
    else
        return std::make_unique<T>(actor, owner, number);
}
// Constructed with one id: the acting unit, the unit under an effect or the group.
template <class T>
std::unique_ptr<IBatAttack> BatFactoryById(const CNorvastID& id) {
    return std::make_unique<T>(id);
}
// Constructed with (object map, battle state, acting unit, item).
template <class T>
std::unique_ptr<IBatAttack> BatFactoryBattleItem(const INorvastObjectMap* map, const CBattleState& battle,
                                                 const CNorvastID& actor, const CNorvastID& item) {
    return std::make_unique<T>(map, battle, actor, item);
}
// Constructed with (acting unit, item).
template <class T>
std::unique_ptr<IBatAttack> BatFactoryPotion(const INorvastObjectMap*, const CBattleState&,
                                             const CNorvastID& actor, const CNorvastID& item) {
    return std::make_unique<T>(actor, item);
}

// Kind 0: the class of the attack decides, by its place in the list.
#define KY_BAT_FACTORY_ATTACK_MAKER(constant, ward, fields, side, roll, action, ...)                         \
    &BatFactoryAttack<CBatAttack##action>,
const BatFactoryAttackMaker kBatFactoryAttackMakers[] = {KY_ATTACK_CLASSES(KY_BAT_FACTORY_ATTACK_MAKER)};
#undef KY_BAT_FACTORY_ATTACK_MAKER
static_assert(std::size(kBatFactoryAttackMakers) == kAttackClassCount);

// Kinds 1..5 and 7, by kind; kinds 0 and 6 have tables of their own.
const BatFactoryUnitMaker kBatFactoryChoiceMakers[8] = {
    nullptr,                              // 0: attack
    BatFactoryById<CBatAttackSkip>,       // 1: skip
    BatFactoryById<CBatAttackRetreat>,    // 2: retreat
    BatFactoryById<CBatAttackWait>,       // 3: wait
    BatFactoryById<CBatAttackDefend>,     // 4: defend
    BatFactoryById<CBatAttackAutoBattle>, // 5: auto battle
    nullptr,                              // 6: item
    BatFactoryById<CBatAttackResolve>,    // 7: resolve
};

// Kind 6: the category of the item's type decides, orbs first, then talismans, then potions.
struct BatFactoryItemRow {
    const LItemCategory& category;
    BatFactoryItemMaker make;
};
const BatFactoryItemRow kBatFactoryItemRows[] = {
    {LItemCategory::L_ORB, BatFactoryBattleItem<CBatAttackUseOrb>},
    {LItemCategory::L_TALISMAN, BatFactoryBattleItem<CBatAttackUseTalisman>},
    {LItemCategory::L_POTION_BOOST, BatFactoryPotion<CBatAttackUsePotion>},
    {LItemCategory::L_POTION_HEAL, BatFactoryPotion<CBatAttackUsePotion>},
    {LItemCategory::L_POTION_REVIVE, BatFactoryPotion<CBatAttackUsePotion>},
    {LItemCategory::L_POTION_PERMANENT, BatFactoryPotion<CBatAttackUsePotion>},
};

// Effects 0..4: poison, frostbite, untransform, unsummon, unsummon of a queued unit.
const BatFactoryUnitMaker kBatFactoryEffectMakers[5] = {
    BatFactoryById<CBatAttackPoisonEffect>,         BatFactoryById<CBatAttackFrostbiteEffect>,
    BatFactoryById<CBatAttackUntransformEffect>,    BatFactoryById<CBatAttackUnsummonEffect>,
    BatFactoryById<CBatAttackUnsummonEffectQueued>,
};

// Group actions 0 and 1: upgrades and the battle counter.
const BatFactoryUnitMaker kBatFactoryGroupMakers[2] = {BatFactoryById<CBatAttackGroupUpgrade>,
                                                       BatFactoryById<CBatAttackGroupBattleCount>};

std::unique_ptr<IBatAttack> BatFactoryUnitAttack(const INorvastObjectMap* map, const CBattleState& battle,
                                                 const CNorvastID& actor, const CNorvastID& owner, int number,
                                                 bool battleStart) {
    const IAttack* attack = GetOwnerAttackRaw(map, owner, number);
    if (!attack) return nullptr;
    return CreateBatAttackOfClass(map, attack->GetAttackClass(), battle, actor, owner, number, battleStart);
}

std::unique_ptr<IBatAttack> BatFactoryItemAction(const INorvastObjectMap* map, const CBattleState& battle,
                                                 const CNorvastID& actor, const CNorvastID& item) {
    const CNorItem* object = item.GetType() == kIdTypeItem ? GetItem(map, item) : nullptr;
    const IItem* type = object ? FindItemType(object->GetItemType()) : nullptr;
    if (!type) return nullptr;
    for (const BatFactoryItemRow& row : kBatFactoryItemRows)
        if (type->GetCategory() == row.category)
            return row.make ? row.make(map, battle, actor, item) : nullptr;
    return nullptr;
}

} // namespace

std::unique_ptr<IBatAttack> CreateBatAttack(const INorvastObjectMap* map, int kind,
                                            const CBattleState& battle, const CNorvastID& actor,
                                            const CNorvastID& attackOwner, int attackNumber,
                                            bool battleStart) {
    if (kind == kBatActionAttack)
        return BatFactoryUnitAttack(map, battle, actor, attackOwner, attackNumber, battleStart);
    if (kind == kBatActionUseItem) return BatFactoryItemAction(map, battle, actor, attackOwner);
    if (kind < 0 || kind > kBatActionResolve || !battle.HasUnit(actor)) return nullptr;
    const BatFactoryUnitMaker make = kBatFactoryChoiceMakers[kind];
    return make ? make(actor) : nullptr;
}

std::unique_ptr<IBatAttack> CreateBatAttackOfClass(const INorvastObjectMap* map,
                                                   const LAttackClass& attackClass,
                                                   const CBattleState& battle, const CNorvastID& actor,
                                                   const CNorvastID& attackOwner, int attackNumber,
                                                   bool battleStart) {
    const int index = AttackClassIndex(attackClass);
    if (index < 0) return nullptr;
    return kBatFactoryAttackMakers[index](map, battle, actor, attackOwner, attackNumber, battleStart);
}

std::unique_ptr<IBatAttack> CreateBatEffect(int effect, const CNorvastID& unit) {
    if (effect < 0 || effect > kBatEffectUnsummonQueued) return nullptr;
    const BatFactoryUnitMaker make = kBatFactoryEffectMakers[effect];
    return make ? make(unit) : nullptr;
}

std::unique_ptr<IBatAttack> CreateBatGroupAction(int action, const CNorvastID& group) {
    if (action < kBatGroupUpgrade || action > kBatGroupBattleCount) return nullptr;
    const BatFactoryUnitMaker make = kBatFactoryGroupMakers[action];
    return make ? make(group) : nullptr;
}
