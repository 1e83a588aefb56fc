/*
 * Maps each spell category to a class that turns the spell into effects, and looks up an area
 * spell's strength at a distance. The builder asks the outcome for its cast point, then calls
 * ApplyToMap and lastly ApplyToTargets. The classes that act on stacks share one ApplyToTargets,
 * which gathers the stacks and hands them to the class's own ApplyToStack. Fog and unfog do their
 * work in ApplyToMap, a summon in ApplyToTargets. Effects are queued, not run, so each calculation
 * reads the map as it was before the cast.
 */
#include "Server/EventMgr/SpellResults.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/TStrategicSpell.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "Server/CEffectCapture.h"
#include "Server/CEffectCreateStack.h"
#include "Server/CEffectMove.h"
#include "Server/CEffectUnitChanges.h"
#include "Server/EffectSupport.h"
#include "Server/EventMgr/CEventRefreshInfo.h"
#include "Server/EventMgr/EffectList.h"
#include "Server/EventMgr/StackMoveBuilders.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int32_t kSingleTarget = 1;

// Without scenario info the size is 0, which puts a whole-map fog effect at (0, 0) with radius 0.
int32_t SpellMapSize(const INorvastObjectMap& map) {
    const CScenarioInfo* info = GetScenarioInfo(&map);
    return info ? info->GetMapSize() : 0;
}

// An empty id counts as neutral, so a summon for which no owner was found is handled like one of
// the neutral player.
bool SpellIsNeutral(const INorvastObjectMap& map, const CNorvastID& player) {
    return player.IsEmpty() || IsNeutralPlayer(player, &map);
}

// What every outcome keeps: the caster (may be empty), the spell and the cell aimed at.
class CSpellResultBase : public ISpellResult {
public:
    CSpellResultBase(const TStrategicSpell& spell, const CNorvastID& caster, const CKyPoint& cell)
        : m_spell(spell), m_caster(caster), m_cell(cell) {}
    // The defaults succeed and append nothing, so a class overrides just the step it needs while
    // the builder calls both on any outcome.
    bool ApplyToTargets(const INorvastObjectMap&, EffectList&) override { return true; }
    bool ApplyToMap(const INorvastObjectMap&, EffectList&) override { return true; }
    CKyPoint GetCastPoint(const CKyPoint& cell) const override { return cell; }

protected:
    // Held by reference, so the spell must outlive the outcome.
    const TStrategicSpell& m_spell;
    CNorvastID m_caster;
    CKyPoint m_cell;
};

// The spells that act on the stacks they hit: one stack, the stacks of a square around the cell
// that stand in no fortification, or stacks anywhere on the map.
class CSpellResultAreaBase : public CSpellResultBase {
public:
    using CSpellResultBase::CSpellResultBase;

    bool ApplyToTargets(const INorvastObjectMap& map, EffectList& effects) override {
        // Area 1 is tested before the whole-map flag. It takes the stack on the cell at distance
        // 0; an empty cell or a refusal by ApplyToStack makes the whole step false.
        if (m_spell.GetArea() == kSingleTarget) {
            const CNorvastPlan* plan = GetNorvastPlan(&map);
            const CNorvastID stack = plan ? plan->GetObjectAt(m_cell, kIdTypeStack) : CNorvastID();
            return GetStack(&map, stack) && ApplyToStack(map, effects, stack, 0);
        }
        // The two vectors run in parallel: `distances[i]` belongs to `hit[i]`, so every id added
        // needs its distance added too.
        KyVector<CNorvastID> hit;
        KyVector<int32_t> distances;
        if (m_spell.IsWholeMap()) {
            for (iterator_omap walk(&map, kIdTypeStack); !walk.IsEnd(); walk.Next()) {
                const auto* stack = dynamic_cast<const CNorStack*>(walk.GetObject());
                if (stack && WholeMapTakes(map, stack->GetOwner())) {
                    hit.push_back(*walk.GetId());
                    // Distance does not weaken a whole-map spell: each stack is treated as if it
                    // stood at the centre.
                    distances.push_back(0);
                }
            }
        } else {
            CollectStacksInSquare(&map, m_cell, m_spell.GetArea(), false, hit);
            for (const CNorvastID& id : hit) {
                const CKyPoint at = GetStackPosition(&map, id);
                // The larger of the two axis offsets: from cell (10, 10), a stack at (12, 11) has
                // offsets 2 and 1, hence distance 2.
                distances.push_back(std::max(std::abs(at.x - m_cell.x), std::abs(at.y - m_cell.y)));
            }
        }
        // Unlike the single-target case, the answers are ignored here, so a stack that refuses
        // does not keep the others from being handled.
        for (size_t i = 0; i < hit.size(); ++i)
            ApplyToStack(map, effects, hit[i], distances[i]);
        return true;
    }

protected:
    // The stacks a whole-map spell acts on: every stack without a caster; the caster's own stacks, or
    // for an attack the stacks of every player neither the caster nor allied with it, which the spell
    // rules name as its targets.
    bool WholeMapTakes(const INorvastObjectMap& map, const CNorvastID& owner) const {
        // With caster A allied to B but not to C, a whole-map heal takes A's stacks and a
        // whole-map attack takes C's.
        if (m_caster.IsEmpty()) return true;
        if (m_spell.GetCategory() != LSpellCategory::L_ATTACK) return owner == m_caster;
        return owner != m_caster && !ArePlayersAllied(&map, m_caster, owner);
    }
    virtual bool ApplyToStack(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& stack,
                              int32_t distance) = 0;
    // A whole-map spell of a caster leaves other players' stacks alone.
    bool SkipsStack(const CNorStack& stack) const {
        // For a spell on a square the first test is false, so there the owner makes no difference
        // and nothing is skipped.
        return m_spell.IsWholeMap() && !m_caster.IsEmpty() && stack.GetOwner() != m_caster;
    }
};

// Damages a stack's units one by one, then queues the stack's removal. Which of the two removals
// is used depends on a forecast made from the present hit points, since the damage has not been
// dealt yet.
class CSpellResultAttack : public CSpellResultAreaBase {
public:
    CSpellResultAttack(const TStrategicSpell& spell, const CNorvastID& caster, const CKyPoint& cell,
                       bool netService)
        : CSpellResultAreaBase(spell, caster, cell), m_netService(netService) {}

protected:
    bool ApplyToStack(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& stackId,
                      int32_t distance) override {
        if (m_spell.GetCategory() != LSpellCategory::L_ATTACK) return false;
        const CNorStack* stack = GetStack(&map, stackId);
        if (!stack) return false;
        // An illusion succeeds without any effect: it is neither damaged nor removed.
        if (stack->IsLeaderIllusion(&map)) return true;
        // Scaled once for the whole stack: a base damage of 40 at a power of 50 percent queues 20
        // for each unit that is not immune.
        const int32_t damage = SpellPowerAt(distance).Of(m_spell.GetDamageQty());
        bool survivor = false;
        for (const CNorvastID& id : stack->GetGroup().GetUnits()) {
            const CNorUnit* unit = GetUnit(&map, id);
            if (!unit) continue;
            const IUsSoldier* soldier = QueryIUsSoldier(unit->GetType());
            const LAttackSource* source = m_spell.GetDamageSource();
            // Any degree other than L_NOTIMMUNE spares the unit completely. A unit without soldier
            // data, or a spell without a damage source, counts as not immune.
            const bool immune =
                soldier && source && !(soldier->GetImmunityBySource(*source) == LImmuneCat::L_NOTIMMUNE);
            if (immune) {
                // An immune unit counts as a survivor only while it is alive, so a dead one does
                // not alter the forecast.
                survivor = survivor || unit->IsAlive();
                continue;
            }
            effects.Push(new CEffectChangeHP(id, damage, false));
            // Strictly less: 30 damage against 30 hit points leaves no survivor, against 31 it
            // does.
            survivor = survivor || damage < unit->GetHitPoints();
        }
        // The removal follows the damage in the list. The killer id is empty because no stack did
        // the killing, so the removal captures no fortification; the caster is passed as the
        // killer's owner.
        if (survivor)
            BuildStackRemovalEffectsVerified(map, effects, CNorvastID(), m_caster, stackId, m_netService);
        else
            BuildStackRemovalEffects(map, effects, CNorvastID(), m_caster, stackId, m_netService);
        effects.Push(new CEventRefreshInfo());
        return true;
    }

private:
    bool m_netService;
};

class CSpellResultHeal : public CSpellResultAreaBase {
public:
    using CSpellResultAreaBase::CSpellResultAreaBase;

protected:
    bool ApplyToStack(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& stackId,
                      int32_t distance) override {
        if (m_spell.GetCategory() != LSpellCategory::L_HEAL) return false;
        const CNorStack* stack = GetStack(&map, stackId);
        if (!stack) return false;
        if (SkipsStack(*stack)) return true;
        const int32_t healing = SpellPowerAt(distance).Of(m_spell.GetHealQty());
        // Healing uses the same effect as damage with the sign turned round: 50 percent of 60 is
        // passed as -30. The unit ids are taken as they come, without looking the units up.
        for (const CNorvastID& id : stack->GetGroup().GetUnits())
            effects.Push(new CEffectChangeHP(id, -healing, true));
        return true;
    }
};

class CSpellResultMove : public CSpellResultAreaBase {
public:
    using CSpellResultAreaBase::CSpellResultAreaBase;

protected:
    bool ApplyToStack(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& stackId,
                      int32_t) override {
        const CNorStack* stack = GetStack(&map, stackId);
        if (!stack) return false;
        if (SkipsStack(*stack)) return true;
        const CPercent* percent = m_spell.GetRestoreMove();
        if (!percent) return false;
        // A positive amount is movement spent, as the move builders use it, so a negative one
        // gives movement back: 50 percent with a leader value of 20 passes -10.
        effects.Push(new CEffectChangeAP(stackId, -percent->Of(stack->GetLeaderValue(&map))));
        return true;
    }
};

class CSpellResultInvisibility : public CSpellResultAreaBase {
public:
    using CSpellResultAreaBase::CSpellResultAreaBase;

protected:
    bool ApplyToStack(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& stackId,
                      int32_t) override {
        const CNorStack* stack = GetStack(&map, stackId);
        if (!stack) return false;
        if (SkipsStack(*stack)) return true;
        // The flag is the visibility to set: the move builders pass true to reveal a stack, false
        // here hides it.
        effects.Push(new CEffectShow(stackId, false));
        return true;
    }
};

class CSpellResultModifier : public CSpellResultAreaBase {
public:
    using CSpellResultAreaBase::CSpellResultAreaBase;

protected:
    bool ApplyToStack(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& stackId,
                      int32_t) override {
        const CNorStack* stack = GetStack(&map, stackId);
        if (!stack) return false;
        if (SkipsStack(*stack)) return true;
        // The modifier is given the turn after the cast as its last: cast on turn 7, it carries 8.
        // Each unit of the stack gets its own effect.
        const int32_t lastTurn = EffectCurrentTurn(map) + 1;
        for (const CNorvastID& id : stack->GetGroup().GetUnits())
            effects.Push(
                new CEffectModifier(m_caster, id, m_spell.GetModifierId(), m_spell.GetId(), lastTurn));
        return true;
    }
};

// Fixes the free cell once, at construction, so that the rule check, the cast effect, the new
// stack and the cleared fog all use the same cell.
class CSpellResultSummon : public CSpellResultBase {
public:
    CSpellResultSummon(const INorvastObjectMap& map, const TStrategicSpell& spell, const CNorvastID& caster,
                       const CKyPoint& cell, const SpellSummonOrder& order)
        : CSpellResultBase(spell, caster, cell), m_order(order) {
        // The search only reads the map.
        m_free = FindCellForNewStack(const_cast<INorvastObjectMap*>(&map), spell.GetUnitId(), cell);
    }
    CKyPoint GetCastPoint(const CKyPoint&) const override { return m_free; }
    bool ApplyToTargets(const INorvastObjectMap& map, EffectList& effects) override {
        const CNorvastID unitType = m_spell.GetUnitId();
        const IUsUnit* type = FindGlobalUnitType(unitType);
        const IUsSoldier* soldier = type ? QueryIUsSoldier(type) : nullptr;
        // The owner is settled in up to three steps: the caster, else the player of the summoned
        // unit's race, else the neutral player. A later step runs only while the id is still
        // empty.
        CNorvastID owner = m_caster;
        if (owner.IsEmpty() && soldier)
            if (const CNorPlayer* player = FindPlayerByRaceId(soldier->GetRaceId(), &map))
                owner = player->GetId();
        if (owner.IsEmpty())
            if (const CNorPlayer* neutral = FindPlayerByRace(LRaceCategory::L_NEUTRAL, &map))
                owner = neutral->GetId();
        // Judged on the owner just found, not on the caster: a summon without a caster may still
        // go to a player who is not neutral, and then gets L_NORMAL.
        const bool neutral = SpellIsNeutral(map, owner);
        LOrderCategory order = neutral ? LOrderCategory::L_BEZERK : LOrderCategory::L_NORMAL;
        CNorvastID target;
        // An order that was given replaces the default for neutral and other owners alike, and
        // brings its target with it.
        if (m_order.given) {
            order = m_order.order;
            target = m_order.target;
        }
        // The first subrace found is used; an owner without one leaves the stack's subrace id
        // empty.
        KyVector<CNorvastID> subRaces;
        GetSubRacesOfPlayer(&map, owner, subRaces);
        CEffectCreateStack::UnitTypes units{};
        // The array is value-initialised and just index 2 is filled, so the summoned unit is the
        // stack's only one.
        units[2] = unitType;
        effects.Push(new CEffectCreateStack(owner, subRaces.empty() ? CNorvastID() : subRaces[0], unitType,
                                            units, CNorvastID(), target, order, m_free, std::string(), 7,
                                            false));
        // The owner also sees the land around the new stack, out to the leader's scout range, or
        // radius 0 when the type has no leader data. A neutral owner gets no fog effect.
        if (!neutral) {
            const IUsStackLeader* leader = type ? QueryIUsStackLeader(type) : nullptr;
            effects.Push(
                new CEffectFog(owner, m_free, CNorvastID(), leader ? leader->GetScout() : 0, true, false));
        }
        return true;
    }

private:
    SpellSummonOrder m_order;
    CKyPoint m_free;
};

class CSpellResultUnfog : public CSpellResultBase {
public:
    using CSpellResultBase::CSpellResultBase;
    // Clears the fog for the caster alone, with a single effect. On a map of size 48 a whole-map
    // spell uses centre (24, 24) and radius 48; otherwise the area is taken as a width, so 5 gives
    // a radius of 2.
    bool ApplyToMap(const INorvastObjectMap& map, EffectList& effects) override {
        const int32_t size = SpellMapSize(map);
        if (m_spell.IsWholeMap())
            effects.Push(
                new CEffectFog(m_caster, CKyPoint(size / 2, size / 2), CNorvastID(), size, true, true));
        else
            effects.Push(new CEffectFog(m_caster, m_cell, CNorvastID(), m_spell.GetArea() / 2, true, true));
        return true;
    }
};

// The reverse of unfog: the effect's flag is false, and it goes to the players other than the
// caster, one effect each.
class CSpellResultFog : public CSpellResultBase {
public:
    using CSpellResultBase::CSpellResultBase;
    bool ApplyToMap(const INorvastObjectMap& map, EffectList& effects) override {
        const int32_t size = SpellMapSize(map);
        const bool wholeMap = m_spell.IsWholeMap();
        const CKyPoint centre = wholeMap ? CKyPoint(size / 2, size / 2) : m_cell;
        // A whole-map spell on a map of size 48 has radius 24; an area of 5 has radius 2, by
        // integer division.
        const int32_t radius = wholeMap ? size / 2 : m_spell.GetArea() / 2;
        for (iterator_omap walk(&map, kIdTypePlayer); !walk.IsEnd(); walk.Next()) {
            const CNorvastID player = *walk.GetId();
            // The caster is left out in both cases, but allies are spared by whole-map fog alone;
            // fog on a square covers them too. With an empty caster no player is skipped.
            if (player == m_caster) continue;
            if (wholeMap && !m_caster.IsEmpty() && ArePlayersAllied(&map, m_caster, player)) continue;
            effects.Push(new CEffectFog(player, centre, CNorvastID(), radius, false, true));
        }
        return true;
    }
};

} // namespace

// Without the global variables the power is 0 percent, so damage and healing come out as 0. The
// clamp also keeps a negative distance within the table.
CPercent SpellPowerAt(int32_t distance) {
    const CGlobalData* globals = GlobalDataGet();
    const GlobalVariables* variables = globals ? globals->GetGlobalVariables() : nullptr;
    return variables ? variables->SpellPower(std::clamp(distance, 0, 4)) : CPercent(0);
}

std::unique_ptr<ISpellResult> CreateSpellResult(const INorvastObjectMap& map, const TStrategicSpell& spell,
                                                const CNorvastID& caster, const CKyPoint& cell,
                                                const SpellSummonOrder& summonOrder, bool netService) {
    const LSpellCategory& category = spell.GetCategory();
    if (category == LSpellCategory::L_ATTACK)
        return std::make_unique<CSpellResultAttack>(spell, caster, cell, netService);
    if (category == LSpellCategory::L_HEAL) return std::make_unique<CSpellResultHeal>(spell, caster, cell);
    // The summon takes the map as well, because it searches for its free cell while being
    // constructed.
    if (category == LSpellCategory::L_SUMMON)
        return std::make_unique<CSpellResultSummon>(map, spell, caster, cell, summonOrder);
    if (category == LSpellCategory::L_RESTORE_MOVE)
        return std::make_unique<CSpellResultMove>(spell, caster, cell);
    if (category == LSpellCategory::L_UNFOG) return std::make_unique<CSpellResultUnfog>(spell, caster, cell);
    if (category == LSpellCategory::L_FOG) return std::make_unique<CSpellResultFog>(spell, caster, cell);
    if (category == LSpellCategory::L_INVISIBILITY)
        return std::make_unique<CSpellResultInvisibility>(spell, caster, cell);
    // Lowering and boosting share one class, since the difference lies in the modifier id the
    // spell carries.
    if (category == LSpellCategory::L_LOWER || category == LSpellCategory::L_BOOST)
        return std::make_unique<CSpellResultModifier>(spell, caster, cell);
    return nullptr;
}
