#include "Battle/BatAttackFactory.h"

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
#include "GlobalData/IAttack.h"
#include "GlobalData/IItem.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/ScenIdTypes.h"

// The factory's tables: one row per action class; a request the tables lack answers none. Adding a
// class is its include and the maker in its row, through one of the templates below, which fit the
// constructors by their shape.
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

// Constructed with (object map, acting unit, attack owner, attack number).
template <class T>
[[maybe_unused]] std::unique_ptr<IBatAttack> BatFactoryMapAttack(const INorvastObjectMap* map,
                                                                 const CBattleState&, const CNorvastID& actor,
                                                                 const CNorvastID& owner, int number, bool) {
    return std::make_unique<T>(map, actor, owner, number);
}
// Constructed with (acting unit, attack owner, attack number).
template <class T>
[[maybe_unused]] std::unique_ptr<IBatAttack> BatFactoryIdAttack(const INorvastObjectMap*, const CBattleState&,
                                                                const CNorvastID& actor,
                                                                const CNorvastID& owner, int number, bool) {
    return std::make_unique<T>(actor, owner, number);
}
// Constructed with (object map, battle state, acting unit, attack owner, attack number).
template <class T>
[[maybe_unused]] std::unique_ptr<IBatAttack>
BatFactoryBattleAttack(const INorvastObjectMap* map, const CBattleState& battle, const CNorvastID& actor,
                       const CNorvastID& owner, int number, bool) {
    return std::make_unique<T>(map, battle, actor, owner, number);
}
// Constructed with (object map, battle state, acting unit, attack owner, attack number, battle-start flag).
template <class T>
[[maybe_unused]] std::unique_ptr<IBatAttack>
BatFactoryStartAttack(const INorvastObjectMap* map, const CBattleState& battle, const CNorvastID& actor,
                      const CNorvastID& owner, int number, bool battleStart) {
    return std::make_unique<T>(map, battle, actor, owner, number, battleStart);
}
// Constructed with one id: the acting unit, the unit under an effect or the group.
template <class T>
[[maybe_unused]] std::unique_ptr<IBatAttack> BatFactoryById(const CNorvastID& id) {
    return std::make_unique<T>(id);
}
// Constructed with (object map, battle state, acting unit, item).
template <class T>
[[maybe_unused]] std::unique_ptr<IBatAttack>
BatFactoryBattleItem(const INorvastObjectMap* map, const CBattleState& battle, const CNorvastID& actor,
                     const CNorvastID& item) {
    return std::make_unique<T>(map, battle, actor, item);
}
// Constructed with (acting unit, item).
template <class T>
[[maybe_unused]] std::unique_ptr<IBatAttack> BatFactoryPotion(const INorvastObjectMap*, const CBattleState&,
                                                              const CNorvastID& actor,
                                                              const CNorvastID& item) {
    return std::make_unique<T>(actor, item);
}

// Kind 0: the class of the attack decides; the first equal constant wins.
struct BatFactoryAttackRow {
    const LAttackClass& attackClass;
    BatFactoryAttackMaker make;
};
const BatFactoryAttackRow kBatFactoryAttackRows[] = {
    {LAttackClass::L_PARALYZE, BatFactoryMapAttack<CBatAttackParalyze>},
    {LAttackClass::L_PETRIFY, BatFactoryMapAttack<CBatAttackPetrify>},
    {LAttackClass::L_DAMAGE, BatFactoryMapAttack<CBatAttackDamage>},
    {LAttackClass::L_DRAIN, BatFactoryMapAttack<CBatAttackDrain>},
    {LAttackClass::L_HEAL, BatFactoryMapAttack<CBatAttackHeal>},
    {LAttackClass::L_FEAR, BatFactoryMapAttack<CBatAttackFear>},
    {LAttackClass::L_BOOST_DAMAGE, BatFactoryMapAttack<CBatAttackBoostDamage>},
    {LAttackClass::L_LOWER_DAMAGE, BatFactoryMapAttack<CBatAttackLowerDamage>},
    {LAttackClass::L_LOWER_INITIATIVE, BatFactoryMapAttack<CBatAttackLowerInitiative>},
    {LAttackClass::L_POISON, BatFactoryMapAttack<CBatAttackPoison>},
    {LAttackClass::L_FROSTBITE, BatFactoryMapAttack<CBatAttackFrostbite>},
    {LAttackClass::L_REVIVE, BatFactoryMapAttack<CBatAttackRevive>},
    {LAttackClass::L_DRAIN_OVERFLOW, BatFactoryMapAttack<CBatAttackDrainOverflow>},
    {LAttackClass::L_CURE, BatFactoryIdAttack<CBatAttackCure>},
    {LAttackClass::L_GIVE_ATTACK, BatFactoryIdAttack<CBatAttackGiveAttack>},
    {LAttackClass::L_TRANSFORM_OTHER, BatFactoryMapAttack<CBatAttackTransformOther>},
    {LAttackClass::L_TRANSFORM_SELF, BatFactoryBattleAttack<CBatAttackTransformSelf>},
    {LAttackClass::L_DOPPELGANGER, BatFactoryStartAttack<CBatAttackDoppelganger>},
    {LAttackClass::L_DRAIN_LEVEL, BatFactoryMapAttack<CBatAttackDrainLevel>},
    {LAttackClass::L_SUMMON, BatFactoryMapAttack<CBatAttackSummon>},
};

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
    BatFactoryById<CBatAttackPoisonEffect>,
    BatFactoryById<CBatAttackFrostbiteEffect>,
    BatFactoryById<CBatAttackUntransformEffect>,
    BatFactoryById<CBatAttackUnsummonEffect>,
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
    for (const BatFactoryAttackRow& row : kBatFactoryAttackRows)
        if (attackClass == row.attackClass)
            return row.make ? row.make(map, battle, actor, attackOwner, attackNumber, battleStart) : nullptr;
    return nullptr;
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
