/*
 * Builds unit types of higher levels on demand from loaded base types and encodes base type and
 * level in the identifier's counter. GenerateUnit decodes an identifier, checks that it encodes
 * back to itself, creates the levelled attacks and then the unit that refers to them.
 * CUpgradeSteps supplies the increases for both. The numbering depends on the unit table's count
 * and ordinals, so an identifier keeps its meaning only while these stay the same.
 */
#include "GlobalData/CUnitGenerator.h"

#include "GlobalData/AttackClassTraits.h"
#include "GlobalData/CAttackImpl.h"
#include "GlobalData/CAttackTable.h"
#include "GlobalData/CDynUpgrade.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/TUsRacialLeader.h"
#include "GlobalData/TUsRacialSoldier.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int kUnitType = NorvastIdType("UU");
constexpr int kMaxCounter = 0xFFFF;

int32_t ClampToInt(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Only the type part changes. A generated unit and its attacks therefore share one counter, and
// GenerateAttacks and GenerateUnit reach the same attack identifiers independently.
CNorvastID WithType(const CNorvastID& id, int type) {
    return CNorvastID::FromParts(id.GetCategory(), id.GetNumber(), type, id.GetCounter());
}

// How often each of the base type's two dynamic upgrades applies for a target level.
class CUpgradeSteps {
public:
    // Splits the levels gained at the switch level. Base 1, switch 5 and target 8 give 4 steps of
    // the first upgrade (levels 2 to 5) and 3 of the second (6 to 8); target 4 gives 3 and 0.
    CUpgradeSteps(const IUsSoldier& base, int level, const CDynUpgradeTable* upgrades) {
        const int b = base.GetLevel();
        const int u = base.GetDynUpgradeLevel();
        // Levels gained up to the switch level, and above it. The loader keeps the switch level at
        // or above the base level; a negative count would lower the values, so none is used.
        m_s1 = std::max(0, level - b - (u < level ? level - u : 0));
        m_s2 = level > u ? level - u : 0;
        if (upgrades) {
            if (!base.GetDynUpgrade1().IsEmpty()) m_u1 = upgrades->Find(base.GetDynUpgrade1());
            if (!base.GetDynUpgrade2().IsEmpty()) m_u2 = upgrades->Find(base.GetDynUpgrade2());
        }
    }

    // s1 * (v of U1) + s2 * (v of U2); a missing upgrade adds nothing.
    int32_t Increase(int32_t (CDynUpgrade::*value)() const) const {
        // The products are formed in 64 bits and the sum is limited to the 32-bit range instead of
        // wrapping.
        int64_t sum = 0;
        if (m_u1) sum += static_cast<int64_t>(m_s1) * (m_u1->*value)();
        if (m_u2) sum += static_cast<int64_t>(m_s2) * (m_u2->*value)();
        return ClampToInt(sum);
    }
    int32_t Add(int32_t base, int32_t (CDynUpgrade::*value)() const) const {
        return ClampToInt(static_cast<int64_t>(base) + Increase(value));
    }
    // cost += U1's amount * s1, then += U2's amount * s2, every part kept within 0..9999.
    void AddCost(CCurrency& cost, const CCurrency& (CDynUpgrade::*amount)() const) const {
        if (m_u1) {
            // Works on a copy, because scaling the amount in place would alter the upgrade record
            // that other units share.
            CCurrency step = (m_u1->*amount)();
            step *= m_s1;
            cost += step;
        }
        if (m_u2) {
            CCurrency step = (m_u2->*amount)();
            step *= m_s2;
            cost += step;
        }
    }

private:
    int m_s1 = 0;
    int m_s2 = 0;
    const CDynUpgrade* m_u1 = nullptr;
    const CDynUpgrade* m_u2 = nullptr;
};

// A percentage raised by an increase; a sum outside -100..100 leaves it as it was.
void RaisePercent(CPercent& value, int32_t increase) {
    // The increase is applied whole or not at all: 90 raised by 20 would be 110, so 90 stays
    // rather than becoming 100.
    value.Set(ClampToInt(static_cast<int64_t>(value.Get()) + increase));
}

} // namespace

IUnitGenerator::~IUnitGenerator() = default;

CUnitGenerator::~CUnitGenerator() = default;

// Shares the counter range evenly among the types: with 200 types the answer is 65535 / 200 = 327.
// It is 0 with no types, or with more types than counters.
int CUnitGenerator::GetMaxLevel() const {
    const CUnitTypeTable* units = m_holder.GetUnits();
    const int count = units ? units->GetCount() : 0;
    return count > 0 ? kMaxCounter / count : 0;
}

int CUnitGenerator::CountersPerType() const {
    // Level 2 is the first to get a counter, so a type needs one fewer than the highest level: 326
    // for a highest level of 327.
    return std::max(0, GetMaxLevel() - 1);
}

bool CUnitGenerator::IsGenerated(const CNorvastID& id) const {
    // Looks at the type part alone; whether the counter decodes to a loaded type is for
    // GetBaseTypeId to find out.
    return id.GetType() == kGeneratedUnitType;
}

CNorvastID CUnitGenerator::GetBaseTypeId(const CNorvastID& id) const {
    if (id.GetType() == kUnitType) return id;
    if (id.GetType() != kGeneratedUnitType) return g_emptyNorvastId;
    const int perType = CountersPerType();
    const CUnitTypeTable* units = m_holder.GetUnits();
    if (perType <= 0 || !units) return g_emptyNorvastId;
    // Whole division recovers the ordinal: at 326 counters per type, counter 981 belongs to
    // ordinal 3.
    const IUsUnit* base = units->FindByIndex(id.GetCounter() / perType);
    return base ? base->GetId() : g_emptyNorvastId;
}

int CUnitGenerator::GetLevelOf(const CNorvastID& id) const {
    const CUnitTypeTable* units = m_holder.GetUnits();
    // A type already in the table answers with its own level. Only an identifier not found there
    // is decoded from its counter.
    if (const IUsSoldier* soldier =
            units ? QueryIUsSoldier(static_cast<const IUsUnit*>(units->Find(id))) : nullptr)
        return soldier->GetLevel();
    const int perType = CountersPerType();
    if (perType <= 0) return 0;
    const int counter = id.GetCounter();
    // The remainder plus 2 is the level: 981 - 3 * 326 + 2 = 5. The type part is not examined, so
    // the result means something only for a generated identifier.
    return counter - (counter / perType) * perType + 2;
}

CNorvastID CUnitGenerator::GetGeneratedUnitId(const CNorvastID& id, int level) const {
    // A generated identifier is first taken back to its base, so the caller can ask for another
    // level from any version of the type.
    const CNorvastID baseId = GetBaseTypeId(id);
    const CUnitTypeTable* units = m_holder.GetUnits();
    // Only loaded types have a base level and an ordinal to number their versions by.
    if (baseId.IsEmpty() || !units) return g_emptyNorvastId;
    const uint16_t ordinal = units->GetIndex(baseId);
    if (ordinal == CUnitTypeTable::kNoOrdinal) return g_emptyNorvastId;
    const int baseLevel = GetLevelOf(baseId);
    if (level == baseLevel) return baseId;
    const int perType = CountersPerType();
    if (level < baseLevel || level > GetMaxLevel() || perType <= 0) return g_emptyNorvastId;
    // The inverse of GetBaseTypeId and GetLevelOf: ordinal 3 and level 5 give 3 * 326 + 5 - 2 =
    // 981. A change to the formula has to be made in all three.
    const int64_t counter = static_cast<int64_t>(ordinal) * perType + level - 2;
    if (counter < 0 || counter > kMaxCounter) return g_emptyNorvastId;
    return CNorvastID::FromParts(0, 0, kGeneratedUnitType, static_cast<int>(counter));
}

// Expects a level for which GetGeneratedUnitId yields a generated identifier; GenerateUnit checks
// this beforehand.
bool CUnitGenerator::GenerateAttacks(const IUsUnit& base, int level) const {
    CAttackTable* attacks = m_holder.GetAttacks();
    const IUsSoldier* soldier = QueryIUsSoldier(&base);
    if (!attacks || !soldier) return false;
    const IAttack* first = soldier->GetAttack();
    // A type without a first attack gives nothing to build a generated type on.
    if (!first) return false;
    const IAttack* second = soldier->GetAttack2();

    const CUpgradeSteps steps(*soldier, level, m_holder.GetDynUpgrades());
    const CNorvastID generated = GetGeneratedUnitId(base.GetId(), level);

    // An alternative is used only for an attack class that changes shape and only if the attack
    // table has it; otherwise the levelled attack is left without one.
    auto alternativeOf = [&](const IAttack* attack) -> const IAttack* {
        if (!attack) return nullptr;
        if (!AttackClassChangesShape(attack->GetAttackClass()) || attack->GetAltAttackId().IsEmpty())
            return nullptr;
        return attacks->Find(attack->GetAltAttackId());
    };
    auto levelUp = [&](const IAttack& attack, int type, const CNorvastID& alternative) {
        CAttackData data;
        attack.GetData(data);
        data.id = WithType(generated, type);
        data.altAttack = alternative;
        data.initiative = steps.Add(data.initiative, &CDynUpgrade::GetInitiative);
        // Power, damage and heal grow only where the base attack has them, so an upgrade does not
        // give damage to an attack that deals none. Initiative is raised in every case.
        if (data.power > 0) data.power = steps.Add(data.power, &CDynUpgrade::GetPower);
        if (data.damage > 0) data.damage = steps.Add(data.damage, &CDynUpgrade::GetDamage);
        if (data.heal != 0) data.heal = steps.Add(data.heal, &CDynUpgrade::GetHeal);
        return std::make_unique<CAttackImpl>(data);
    };

    // Owns the new attacks until the table accepts them.
    std::vector<std::unique_ptr<IAttack>> built;
    const struct {
        const IAttack* attack;
        int type;
        int altType;
    } plan[] = {{first, kGeneratedAttack, kGeneratedAltAttack},
                {second, kGeneratedAttack2, kGeneratedAltAttack2}};
    for (const auto& entry : plan) {
        CNorvastID alternativeId;
        if (const IAttack* alternative = alternativeOf(entry.attack)) {
            // The alternative comes first because the main attack stores its identifier. It
            // receives an empty alternative itself, so the link is one step deep.
            built.push_back(levelUp(*alternative, entry.altType, g_emptyNorvastId));
            alternativeId = built.back()->GetId();
        }
        if (entry.attack) built.push_back(levelUp(*entry.attack, entry.type, alternativeId));
    }

    bool allAdded = true;
    for (std::unique_ptr<IAttack>& attack : built) {
        // Ownership passes to the table on success, hence the release. A refused attack is deleted
        // with `built` and turns the result false.
        if (attacks->Add(attack.get()))
            attack.release();
        else
            allAdded = false;
    }
    return allAdded;
}

bool CUnitGenerator::GenerateUnit(const CNorvastID& id) const {
    CUnitTypeTable* units = m_holder.GetUnits();
    if (!units) return false;
    // A type that is already loaded or generated counts as success, so repeated calls are
    // harmless.
    if (units->Find(id)) return true;
    if (id.IsEmpty()) return false;
    const IUsUnit* base = units->Find(GetBaseTypeId(id));
    if (!base) return false;
    const int level = GetLevelOf(id);
    // Only the identifiers GetGeneratedUnitId hands out are built: a counter that encodes a level
    // at or below the base level (or a loaded type that is missing) would make a type of lowered
    // values under an identifier nothing ever asks for.
    if (GetGeneratedUnitId(base->GetId(), level) != id) return false;

    // Checked and added in one step: a second thread asking for the same identifier waits and then
    // finds this type instead of building a second one (whose attacks would already be taken).
    IUsUnit* made = units->FindOrAdd(id, [&]() -> std::unique_ptr<IUsUnit> {
        // The attacks must be in the table before the unit data is filled, since raiseSoldier
        // refers only to attacks it can find there. The call also proves that the base has a
        // soldier view, which the next line relies on. The callback reads the unit table through
        // GetGeneratedUnitId, so FindOrAdd has to permit lookups while it runs.
        if (!GenerateAttacks(*base, level)) return nullptr;
        const IUsSoldier* baseSoldier = QueryIUsSoldier(base);
        const CUpgradeSteps steps(*baseSoldier, level, m_holder.GetDynUpgrades());
        const int baseLevel = baseSoldier->GetLevel();
        // Names the version one level lower without building it. For base level 1, level 2 points
        // to the base type and level 3 to the generated level 2.
        const CNorvastID previous =
            level == baseLevel + 1 ? base->GetId() : GetGeneratedUnitId(base->GetId(), level - 1);
        const CAttackTable* attacks = m_holder.GetAttacks();

        auto raiseSoldier = [&](TUsSoldierData& soldier) {
            soldier.id = id;
            soldier.level = level;
            soldier.hitPoints = steps.Add(soldier.hitPoints, &CDynUpgrade::GetHitPoints);
            RaisePercent(soldier.armor, steps.Increase(&CDynUpgrade::GetArmor));
            RaisePercent(soldier.regen, steps.Increase(&CDynUpgrade::GetRegen));
            soldier.xpKilled = steps.Add(soldier.xpKilled, &CDynUpgrade::GetXpKilled);
            soldier.xpNext = steps.Add(soldier.xpNext, &CDynUpgrade::GetXpNext);
            steps.AddCost(soldier.reviveCost, &CDynUpgrade::GetReviveCost);
            steps.AddCost(soldier.healCost, &CDynUpgrade::GetHealCost);
            steps.AddCost(soldier.enrollCost, &CDynUpgrade::GetEnrollCost);
            steps.AddCost(soldier.trainingCost, &CDynUpgrade::GetTrainingCost);
            const CNorvastID attack = WithType(id, kGeneratedAttack);
            const CNorvastID attack2 = WithType(id, kGeneratedAttack2);
            // A missing generated attack leaves the identifier copied from the base, so a unit
            // without a second attack stays without one.
            if (attacks && attacks->Find(attack)) soldier.attack = attack;
            if (attacks && attacks->Find(attack2)) soldier.attack2 = attack2;
        };

        const LUnitCategory& category = base->GetCategory();
        if (!category.IsResolved()) return nullptr;
        if (category == LUnitCategory::L_SOLDIER) {
            // The full data record can be copied only from this class; a soldier of another class
            // yields no generated type.
            const auto* racial = dynamic_cast<const TUsRacialSoldier*>(base);
            if (!racial) return nullptr;
            TUsRacialSoldierData data;
            racial->GetData(data);
            data.unit.id = id;
            // This record keeps its own experience value beside the one in the soldier part, and
            // both must rise by the same amount.
            data.xpNext = steps.Add(data.xpNext, &CDynUpgrade::GetXpNext);
            data.prevId = previous;
            data.upgradeBuilding = g_emptyNorvastId;
            data.enrollBuilding = g_emptyNorvastId;
            raiseSoldier(data.soldier);
            return std::make_unique<TUsRacialSoldier>(data);
        }
        if (category == LUnitCategory::L_LEADER) {
            const auto* racial = dynamic_cast<const TUsRacialLeader*>(base);
            if (!racial) return nullptr;
            TUsRacialLeaderData data;
            racial->GetData(data);
            // The identifier is stored in each part of the leader record, so all of them have to
            // be replaced, or a part would still name the base type.
            data.unit.id = id;
            raiseSoldier(data.soldier);
            data.leader.id = id;
            // The leader part holds an enrolment cost separate from the soldier's, which
            // raiseSoldier has already raised.
            steps.AddCost(data.leader.enrollCost, &CDynUpgrade::GetEnrollCost);
            data.leader.prevId = previous;
            data.stackLeader.id = id;
            data.stackLeader.movement = steps.Add(data.stackLeader.movement, &CDynUpgrade::GetMove);
            data.stackLeader.negotiate = steps.Add(data.stackLeader.negotiate, &CDynUpgrade::GetNegotiate);
            return std::make_unique<TUsRacialLeader>(data);
        }
        // Categories other than soldier and leader have no generated versions.
        return nullptr;
    });
    // Null means that the callback gave up or the table took nothing.
    return made != nullptr;
}
