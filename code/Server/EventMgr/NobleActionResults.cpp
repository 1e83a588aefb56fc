/*
 * Chooses, by action category, the object that carries out one thief action, and defines the
 * classes of those objects. Each reports through GetValue and GetResultId what the outcome record
 * carries, and on Apply appends its effects and answers whether the action took place. Whatever
 * the record must carry, such as a random amount or a victim, is therefore settled in the
 * constructor or the factory and kept in members until Apply. Missing global settings count as
 * zero throughout.
 */
#include "Server/EventMgr/NobleActionResults.h"

#include "GlobalData/CCurrency.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/IUsUnit.h"
#include "KyBase/KyRandom.h"
#include "Rules/NobleRules.h"
#include "Rules/SpellQueries.h"
#include "Rules/UpkeepRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/UnitGroupHolders.h"
#include "Server/CEffectBattle.h"
#include "Server/CEffectGiveGold.h"
#include "Server/CEffectItem.h"
#include "Server/CEffectKillStack.h"
#include "Server/CEffectMove.h"
#include "Server/CEffectNobleAction.h"
#include "Server/CEffectSpell.h"
#include "Server/CEffectSpy.h"
#include "Server/CEffectUnitChanges.h"
#include "Server/EffectSupport.h"
#include "Server/EventMgr/EffectList.h"
#include "Server/EventMgr/NobleTargets.h"
#include "Server/EventMgr/StackMoveBuilders.h"

#include <algorithm>

namespace {

// Null when the global data or its variables are absent, so each caller tests the pointer and
// falls back to zero.
const GlobalVariables* NobleVariables() {
    const CGlobalData* globals = GlobalDataGet();
    return globals ? globals->GetGlobalVariables() : nullptr;
}

CNorvastID NobleOwnerOf(const INorvastObjectMap& map, const CNorvastID& object) {
    return GetOwnerIdOf(&map, object);
}

// The group of a stack or a fortification; null for anything else.
const CNorUnitGroup* NobleGroupOf(const INorvastObjectMap& map, const CNorvastID& holder) {
    if (const CNorStack* stack = GetStack(&map, holder)) return &stack->GetGroup();
    if (const CFortification* fortification = GetFortification(&map, holder))
        return &fortification->GetGroup();
    return nullptr;
}

// Poison takes `percent` of each unit's hit points and never kills; guardians are spared unless the
// scenario says otherwise.
void PoisonGroup(const INorvastObjectMap& map, EffectList& effects, const CNorUnitGroup* group,
                 const CPercent& percent) {
    if (!group) return;
    const bool guardiansToo = IsFlagOOn(&map);
    for (const CNorvastID& id : group->GetUnits()) {
        const CNorUnit* unit = GetUnit(&map, id);
        if (!unit) continue;
        if (!guardiansToo && CastToIUsGuardian(unit->GetType())) continue;
        const int32_t hp = unit->GetHitPoints();
        // The floor of 1 keeps a living unit alive: at 30 percent, 100 hit points become 70 and
        // the effect takes 30. A unit at 1, or already at 0, has nothing to lose here and gets no
        // effect.
        const int32_t keep = std::max(hp - percent.Of(hp), 1);
        if (keep < hp) effects.Push(new CEffectChangeHP(id, hp - keep, true));
    }
}

// An empty owner counts as neutral along with the neutral player. Gold effects are skipped for
// both, and a theft from them is limited by a fixed sum instead of a share of a bank.
bool NobleIsNeutral(const INorvastObjectMap& map, const CNorvastID& player) {
    return player.IsEmpty() || IsNeutralPlayer(player, &map);
}

// Spies on a player, not on the object approached: the factory passes the target's owner as
// m_spied, which is also the id recorded. Apply therefore ignores its target argument.
class CNobleActionResultSpy : public INobleActionResult {
public:
    explicit CNobleActionResultSpy(const CNorvastID& spied) : m_spied(spied) {}
    int32_t GetValue() const override { return 0; }
    CNorvastID GetResultId() const override { return m_spied; }
    bool Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& thief,
               const CNorvastID&) override {
        effects.Push(new CEffectSpy(NobleOwnerOf(map, thief), m_spied, true));
        return true;
    }

private:
    CNorvastID m_spied;
};

class CNobleActionResultSpyRuin : public INobleActionResult {
public:
    explicit CNobleActionResultSpyRuin(const CNorvastID& ruin) : m_ruin(ruin) {}
    int32_t GetValue() const override { return 0; }
    CNorvastID GetResultId() const override { return m_ruin; }
    bool Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& thief,
               const CNorvastID&) override {
        effects.Push(new CEffectVisitRuin(m_ruin, NobleOwnerOf(map, thief)));
        return true;
    }

private:
    CNorvastID m_ruin;
};

// Poison of a stack, or of a fortification and then of the stack inside it.
class CNobleActionResultPoison : public INobleActionResult {
public:
    CNobleActionResultPoison(const CNorvastID& target, const CPercent& percent, bool city)
        : m_target(target), m_percent(percent), m_city(city) {}
    // The recorded value is the percentage, not the hit points taken, which differ from unit to
    // unit.
    int32_t GetValue() const override { return m_percent.Get(); }
    CNorvastID GetResultId() const override { return m_target; }
    bool Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID&,
               const CNorvastID&) override {
        if (!m_city) {
            const CNorStack* stack = GetStack(&map, m_target);
            // A missing stack is passed on as a null group, which PoisonGroup ignores; the action
            // still counts as done and the thief pays its movement.
            PoisonGroup(map, effects, stack ? &stack->GetGroup() : nullptr, m_percent);
            return true;
        }
        const CFortification* fortification = GetFortification(&map, m_target);
        if (!fortification) return true;
        PoisonGroup(map, effects, &fortification->GetGroup(), m_percent);
        // The visiting stack has a group of its own, which the garrison's pass above does not
        // reach.
        const CNorStack* inside = GetStack(&map, fortification->GetVisitingStack());
        PoisonGroup(map, effects, inside ? &inside->GetGroup() : nullptr, m_percent);
        return true;
    }

private:
    CNorvastID m_target;
    CPercent m_percent;
    bool m_city;
};

// Moves one existing item from the target to the thief with a single exchange effect. The check
// repeats the builder's; answering false spares the thief the movement charge.
class CNobleActionResultStealItem : public INobleActionResult {
public:
    explicit CNobleActionResultStealItem(const CNorvastID& item) : m_item(item) {}
    int32_t GetValue() const override { return 0; }
    CNorvastID GetResultId() const override { return m_item; }
    bool Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& thief,
               const CNorvastID& target) override {
        if (!NobleTargetHoldsGood(map, LNobleActionCat::L_STEAL_ITEM, target, m_item)) return false;
        effects.Push(new CEffectExchange(target, thief, m_item));
        return true;
    }

private:
    CNorvastID m_item;
};

// Spells pass between players rather than stacks: the thief's owner gains the spell, and no effect
// takes it from the target's owner.
class CNobleActionResultStealSpell : public INobleActionResult {
public:
    explicit CNobleActionResultStealSpell(const CNorvastID& spell) : m_spell(spell) {}
    int32_t GetValue() const override { return 0; }
    CNorvastID GetResultId() const override { return m_spell; }
    bool Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& thief,
               const CNorvastID& target) override {
        const CNorvastID owner = NobleOwnerOf(map, thief);
        KySet<CNorvastID> tradable;
        // The set is built for this pair of owners; a spell outside it makes Apply answer false,
        // and no movement is charged.
        CollectTradableSpells(&map, NobleOwnerOf(map, target), owner, tradable);
        if (tradable.count(m_spell) == 0) return false;
        effects.Push(new CEffectGiveSpell(owner, m_spell));
        return true;
    }

private:
    CNorvastID m_spell;
};

// The amount is drawn once, in the constructor, because the builder records GetValue before
// calling Apply. Drawing again in Apply would move a sum other than the recorded one.
class CNobleActionResultStealGold : public INobleActionResult {
public:
    CNobleActionResultStealGold(const INorvastObjectMap& map, const CNorvastID& target) : m_target(target) {
        const GlobalVariables* variables = NobleVariables();
        const CNorvastID owner = NobleOwnerOf(map, target);
        int32_t most = 0;
        if (NobleIsNeutral(map, owner)) {
            most = variables ? variables->StealNeutral() : 0;
        } else if (const CNorPlayer* player = GetPlayer(&map, owner)) {
            const CPercent percent = variables ? variables->StealRace() : CPercent(0);
            most = percent.Of(player->GetBank().Get(CCurrency::kGold));
        }
        // Clamped at zero before the cast, since a negative limit would wrap to a huge unsigned
        // bound. The draw is raised by one: with 200 gold and 25 percent the limit is 50, and a
        // draw of 12 steals 13.
        m_amount = int32_t(RandomUniform(uint32_t(std::max(most, 0)))) + 1;
    }
    int32_t GetValue() const override { return m_amount; }
    CNorvastID GetResultId() const override { return m_target; }
    bool Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& thief,
               const CNorvastID& target) override {
        const CNorvastID thiefOwner = NobleOwnerOf(map, thief);
        const CNorvastID targetOwner = NobleOwnerOf(map, target);
        // The two sides are booked separately: a neutral owner on either side gets no gold effect,
        // while the other side's effect still goes in.
        if (!NobleIsNeutral(map, thiefOwner))
            effects.Push(new CEffectGiveGold(CNorvastID(), thiefOwner, m_amount));
        if (!NobleIsNeutral(map, targetOwner))
            effects.Push(new CEffectGiveGold(CNorvastID(), targetOwner, -m_amount));
        return true;
    }

private:
    CNorvastID m_target;
    int32_t m_amount = 0;
};

// Holds an item type, not the id of an existing item, so it takes two effects where
// CNobleActionResultStealItem needs one exchange: one for the theft from the target, one that
// gives the thief the item.
class CNobleActionResultStealMerchant : public INobleActionResult {
public:
    explicit CNobleActionResultStealMerchant(const CNorvastID& itemType) : m_itemType(itemType) {}
    int32_t GetValue() const override { return 0; }
    CNorvastID GetResultId() const override { return m_itemType; }
    bool Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& thief,
               const CNorvastID& target) override {
        if (!NobleTargetHoldsGood(map, LNobleActionCat::L_STEAL_MERCHANT, target, m_itemType)) return false;
        effects.Push(new CEffectStealMerchant(thief, target, m_itemType));
        effects.Push(new CEffectGiveItem(thief, m_itemType));
        return true;
    }

private:
    CNorvastID m_itemType;
};

// The theft effect names the thief's stack, but the spell itself is given to that stack's owner.
class CNobleActionResultStealMage : public INobleActionResult {
public:
    explicit CNobleActionResultStealMage(const CNorvastID& spell) : m_spell(spell) {}
    int32_t GetValue() const override { return 0; }
    CNorvastID GetResultId() const override { return m_spell; }
    bool Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& thief,
               const CNorvastID& target) override {
        if (!NobleTargetHoldsGood(map, LNobleActionCat::L_STEAL_MAGE, target, m_spell)) return false;
        effects.Push(new CEffectStealMage(thief, target, m_spell));
        effects.Push(new CEffectGiveSpell(NobleOwnerOf(map, thief), m_spell));
        return true;
    }

private:
    CNorvastID m_spell;
};

class CNobleActionResultMisfit : public INobleActionResult {
public:
    explicit CNobleActionResultMisfit(const CNorvastID& target) : m_target(target) {}
    int32_t GetValue() const override { return 0; }
    CNorvastID GetResultId() const override { return m_target; }
    bool Apply(const INorvastObjectMap&, EffectList& effects, const CNorvastID&, const CNorvastID&) override {
        effects.Push(new CEffectMisfit(m_target));
        return true;
    }

private:
    CNorvastID m_target;
};

class CNobleActionResultDuel : public INobleActionResult {
public:
    explicit CNobleActionResultDuel(const CNorvastID& target) : m_target(target) {}
    int32_t GetValue() const override { return 0; }
    CNorvastID GetResultId() const override { return m_target; }
    bool Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& thief,
               const CNorvastID&) override {
        // The charge stands ahead of the battle in the list, so it does not wait on how the battle
        // ends. The builder leaves duels out of its own charge for this reason.
        effects.Push(new CEffectChangeAP(thief, GetHalfLeaderMovement(&map, thief)));
        effects.Push(new CEffectBattle(thief, m_target, false, true));
        return true;
    }

private:
    CNorvastID m_target;
};

// Kills one unit of a stack or garrison, the one worth the least experience, sparing the leader
// while another living unit remains. The choice falls in the constructor, as the victim's id is
// recorded before Apply.
class CNobleActionResultAssassinate : public INobleActionResult {
public:
    CNobleActionResultAssassinate(const INorvastObjectMap& map, const CNorvastID& target, bool netService)
        : m_netService(netService) {
        const CNorStack* stack = GetStack(&map, target);
        const CNorvastID leader = stack ? stack->GetLeader() : CNorvastID();
        const CNorUnitGroup* group = NobleGroupOf(map, target);
        int32_t living = 0;
        int32_t cheapest = 0;
        if (group)
            for (const CNorvastID& id : group->GetUnits()) {
                const CNorUnit* unit = GetUnit(&map, id);
                if (!unit || !unit->IsAlive()) continue;
                // Counted before the leader is skipped, so that 1 means a single survivor in the
                // whole group.
                ++living;
                if (id == leader) continue;
                const IUsSoldier* soldier = QueryIUsSoldier(unit->GetType());
                const int32_t xp = soldier ? soldier->GetXpKilled() : 0;
                // An empty victim marks the first candidate, which keeps the starting 0 in
                // `cheapest` from beating everyone. The strict comparison lets the first of equals
                // stand: values of 40, 25 and 25 pick the second unit. A type that is no soldier
                // counts as 0.
                if (m_victim.IsEmpty() || xp < cheapest) {
                    m_victim = id;
                    cheapest = xp;
                }
            }
        // No living unit besides the leader was found. A fortification has no leader here, so its
        // victim stays empty and Apply answers false.
        if (m_victim.IsEmpty()) m_victim = leader;
        m_wholeStack = stack && living == 1;
        m_lastInFortification = !stack && living == 1;
    }
    int32_t GetValue() const override { return 0; }
    CNorvastID GetResultId() const override { return m_victim; }
    bool Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& thief,
               const CNorvastID& target) override {
        const CNorvastID thiefOwner = NobleOwnerOf(map, thief);
        // Killing the last living unit removes the stack as such, so no hit point effect is
        // appended; the removal's answer decides whether the thief pays movement.
        if (m_wholeStack)
            return BuildStackRemovalEffects(map, effects, thief, thiefOwner, target, m_netService);
        const CNorUnit* victim = GetUnit(&map, m_victim);
        // A fortification without a living unit has nobody to kill.
        if (!victim) return false;
        effects.Push(new CEffectChangeHP(m_victim, victim->GetHitPoints(), true));
        const CNorStack* stack = GetStack(&map, thief);
        // With the garrison's last living unit killed, the fortification is captured for the
        // thief's owner. The capture takes its sub-race from the thief's stack, which must
        // therefore exist.
        if (m_lastInFortification && stack)
            BuildCaptureEffects(map, effects, target, thief, thiefOwner, stack->GetSubRace(), false,
                                m_netService);
        return true;
    }

private:
    CNorvastID m_victim;
    bool m_wholeStack = false;
    bool m_lastInFortification = false;
    bool m_netService;
};

// Buys a fortification: the visiting stack is removed, the garrison killed, the price charged and
// the place captured, in that order. The fortification and the thief's stack are both looked up
// before anything is appended, so a false answer leaves no half-built bribe.
class CNobleActionResultBribe : public INobleActionResult {
public:
    CNobleActionResultBribe(const CNorvastID& fortification, bool netService)
        : m_fortification(fortification), m_netService(netService) {}
    int32_t GetValue() const override { return 0; }
    CNorvastID GetResultId() const override { return m_fortification; }
    bool Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& thief,
               const CNorvastID&) override {
        const CFortification* fortification = GetFortification(&map, m_fortification);
        const CNorStack* stack = GetStack(&map, thief);
        if (!fortification || !stack) return false;
        const CNorvastID thiefOwner = stack->GetOwner();
        const int32_t price = GetBribeCost(&map, m_fortification);
        // The stack inside goes; the town is taken by the bribe's own capture below, never by the
        // removal's (an ungarrisoned town would otherwise be captured twice).
        if (!fortification->GetVisitingStack().IsEmpty())
            effects.Push(
                new CEffectKillStack(thief, thiefOwner, fortification->GetVisitingStack(), false, false));
        for (const CNorvastID& id : fortification->GetGroup().GetUnits()) {
            const CNorUnit* unit = GetUnit(&map, id);
            if (unit && unit->IsAlive()) effects.Push(new CEffectChangeHP(id, unit->GetHitPoints(), true));
        }
        // The capture below goes ahead whether or not an owner is charged.
        if (!NobleIsNeutral(map, thiefOwner))
            effects.Push(new CEffectGiveGold(CNorvastID(), thiefOwner, -price));
        BuildCaptureEffects(map, effects, m_fortification, thief, thiefOwner, stack->GetSubRace(), true,
                            m_netService);
        return true;
    }

private:
    CNorvastID m_fortification;
    bool m_netService;
};

// Keeps no state: the town and the turn are worked out only in Apply, so the outcome is recorded
// with an empty id and 0.
class CNobleActionResultRiot : public INobleActionResult {
public:
    int32_t GetValue() const override { return 0; }
    CNorvastID GetResultId() const override { return CNorvastID(); }
    bool Apply(const INorvastObjectMap& map, EffectList& effects, const CNorvastID&,
               const CNorvastID& target) override {
        CNorvastID town = target;
        // A stack as target stands for the town it is in; any other id is taken as the town
        // itself.
        if (const CNorStack* stack = GetStack(&map, target)) town = stack->GetInside();
        if (!GetFortification(&map, town)) return false;
        const GlobalVariables* variables = NobleVariables();
        const int32_t least = variables ? variables->RiotMin() : 0;
        const int32_t most = variables ? variables->RiotMax() : 0;
        const int32_t extra = int32_t(RandomModulo(uint32_t(std::max(most - least, 0))));
        // The effect takes a turn number, not a length: on turn 10 with limits of 2 and 5, a draw
        // of 1 gives 10 + 2 + 1 + 1 = 14.
        effects.Push(new CEffectRiot(town, EffectCurrentTurn(map) + least + extra + 1));
        return true;
    }
};

} // namespace

// The thefts of an item or a spell work from `extra`, the other actions from the target or its
// owner. Creating the gold theft already draws its random amount, so the builder calls this once
// per action and keeps the object. An unlisted category gives null, and the builder then appends
// nothing.
std::unique_ptr<INobleActionResult> CreateNobleActionResult(const INorvastObjectMap& map,
                                                            const LNobleActionCat& category,
                                                            const CNorvastID& target, const CNorvastID& extra,
                                                            bool netService) {
    const GlobalVariables* variables = NobleVariables();
    if (category == LNobleActionCat::L_SPY)
        return std::make_unique<CNobleActionResultSpy>(NobleOwnerOf(map, target));
    if (category == LNobleActionCat::L_SPY_RUIN) return std::make_unique<CNobleActionResultSpyRuin>(target);
    // Both poisons share one class; the last argument tells it whether to look the target up as a
    // stack or as a fortification. Without global variables the percentage is 0 and no unit loses
    // hit points.
    if (category == LNobleActionCat::L_POISON_STACK)
        return std::make_unique<CNobleActionResultPoison>(
            target, variables ? variables->PoisonStack() : CPercent(0), false);
    if (category == LNobleActionCat::L_POISON_CITY)
        return std::make_unique<CNobleActionResultPoison>(
            target, variables ? variables->PoisonCity() : CPercent(0), true);
    if (category == LNobleActionCat::L_STEAL_ITEM)
        return std::make_unique<CNobleActionResultStealItem>(extra);
    if (category == LNobleActionCat::L_STEAL_SPELL)
        return std::make_unique<CNobleActionResultStealSpell>(extra);
    if (category == LNobleActionCat::L_STEAL_GOLD)
        return std::make_unique<CNobleActionResultStealGold>(map, target);
    if (category == LNobleActionCat::L_STEAL_MERCHANT)
        return std::make_unique<CNobleActionResultStealMerchant>(extra);
    if (category == LNobleActionCat::L_STEAL_MAGE)
        return std::make_unique<CNobleActionResultStealMage>(extra);
    if (category == LNobleActionCat::L_MISFIT) return std::make_unique<CNobleActionResultMisfit>(target);
    if (category == LNobleActionCat::L_DUEL) return std::make_unique<CNobleActionResultDuel>(target);
    if (category == LNobleActionCat::L_ASSASSINATE)
        return std::make_unique<CNobleActionResultAssassinate>(map, target, netService);
    if (category == LNobleActionCat::L_BRIBE)
        return std::make_unique<CNobleActionResultBribe>(target, netService);
    if (category == LNobleActionCat::L_RIOT_CITY) return std::make_unique<CNobleActionResultRiot>();
    return nullptr;
}
